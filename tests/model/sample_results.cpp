/*
 * Opens each sample result on its first request and keeps it in a static array, so later calls get
 * the same pointer; indices outside 0 and 1 give null.
 */
#include "model/sample_results.h"

#include <filesystem>
#include <memory>

namespace brisel_test {

tarn_1_18::Result* sampleResult(int index)
{
    static std::unique_ptr<tarn_1_18::Result> results[2];
    if (index < 0 || index > 1)
        return nullptr;
    if (!results[index]) {
        const std::filesystem::path directory =
            std::filesystem::path(BRISEL_SAMPLE_RESULTS_DIR) / (index == 0 ? "hotspots-a" : "hotspots-b");
        tarn_1_18::Result::open(directory.wstring(), results[index]);
    }
    return results[index].get();
}

} // namespace brisel_test
