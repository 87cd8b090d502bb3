// Results for the data-view provider's tests beside the tiny result: a second run of the tiny
// program for difference mode (same names and paths, other ids and sums) and a result of edge
// cases for every "no data for this view" answer; a progress object a test can cancel; and a base
// fixture that writes and opens them.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "olmix/ref_counter.h"
#include "quor/progress.h"
#include "support/result_fixture.h"
#include "support/test_files.h"
#include "tarn/result.h"

namespace brisel_test {

namespace second {

// The tiny program run again: an extra module and source file are written first and the metrics
// in another order, so no id matches the tiny result's. Samples (thread, address, metric, value):
//   main   0x1000 (line 2)   EffectiveTime 1.0
//   main   0x1004 (line 3)   InstructionsRetired 200
//   worker 0x1025 (line 8)   SpinTime 0.5
//   worker 0x0010 (other)    InstructionsRetired 9
tarn_1_18::status_t write(const std::filesystem::path& directory, std::wstring* errorText = nullptr);

} // namespace second

namespace edges {

// One binary "edges" and four functions, one per way a view can have no data:
//   "noranges"  an instance without code ranges                      (no assembly view)
//   "nosource"  code at 0x100 without a source file                  (no source file)
//   "lost"      code at 0x200 in "lost.c": no stored text, not on disk (source unavailable)
//   "nolines"   code at 0x300 in "nolines.c" (stored), no instruction with a line
tarn_1_18::status_t write(const std::filesystem::path& directory, std::wstring* errorText = nullptr);

} // namespace edges

// A progress object whose cancel answer the test sets; it counts the provider's polls.
class TestProgress : public olmix2::ref_counter_t<quor4_2::IProgress> {
public:
    void onProgressStart(std::uint32_t) override {}
    void onProgressStep(std::uint32_t) override {}
    void onProgressEnd() override {}
    bool isCanceled() override
    {
        ++polls;
        return cancel.load();
    }

    std::atomic<bool> cancel{false};
    std::atomic<int> polls{0};
};

class ProviderTest : public ::testing::Test {
protected:
    void SetUp() override;

    // A file of the given bytes in the test's folder; answers its path.
    std::wstring writeFile(const std::string& name, const std::string& bytes) const;

    TempDir m_dir;
    tiny::Ids m_ids;
    std::unique_ptr<tarn_1_18::Result> m_first;  // the tiny result
    std::unique_ptr<tarn_1_18::Result> m_second; // its second run
    std::unique_ptr<tarn_1_18::Result> m_edges;
};

} // namespace brisel_test
