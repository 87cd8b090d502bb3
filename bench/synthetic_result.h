// The large result the benchmarks measure: one function of 100,000 instructions over a 50,000-line
// source file and 1,000,000 samples spread over 4 metrics and 8 threads, written once per process
// through the engine's result writer into a temporary folder that goes away with the process.
// Extra copies of the same database serve as the second result of difference mode.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tarn/records.h"
#include "tarn/result.h"

namespace brisel_bench {

inline constexpr int kInstructions = 100000;
inline constexpr int kSamples = 1000000;
inline constexpr int kLines = 50000;
inline constexpr int kThreads = 8;
inline constexpr std::uint64_t kFunctionStart = 0x400000;
inline constexpr const wchar_t* kFunctionName = L"bigFunction";

class SyntheticResults {
public:
    SyntheticResults() = default;
    SyntheticResults(const SyntheticResults&) = delete;
    SyntheticResults& operator=(const SyntheticResults&) = delete;
    // Closes the results before their folder is removed.
    ~SyntheticResults();

    // Writes the result and opens it `copies` times, each from a folder of its own. On failure
    // it says why on stderr, prefixed with the program's name, and answers false.
    bool create(const char* program, std::size_t copies);

    std::size_t count() const { return m_results.size(); }
    const tarn_1_18::Result& result(std::size_t index) const { return *m_results[index]; }
    std::filesystem::path databaseFile(std::size_t index) const;
    // The code range of the function's only instance (the same in every copy).
    const tarn_1_18::CodeRange& range() const { return m_range; }
    std::int64_t sourceFileId() const { return m_sourceFileId; }

private:
    std::filesystem::path m_folder;
    std::vector<std::unique_ptr<tarn_1_18::Result>> m_results;
    tarn_1_18::CodeRange m_range;
    std::int64_t m_sourceFileId = 0;
};

} // namespace brisel_bench
