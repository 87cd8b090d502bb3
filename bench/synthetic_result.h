// The results the benchmarks measure: one large function ("bigFunction", two instructions per
// source line unless the shape says otherwise) and a small one of 147 instructions after it, in a
// source file of its own, with samples of 4 metrics over 8 threads (unless the shape says
// otherwise), in several shapes (instructions x samples). Each shape is written once through the
// engine's result writer into a cache folder outside the repository ($XDG_CACHE_HOME/brisel-bench,
// else ~/.cache/brisel-bench) and reused by later runs; the folder's name carries the result
// format's version and the generator's, so a stale result is never measured.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tarn/records.h"
#include "tarn/result.h"

namespace brisel_bench {

struct SyntheticShape {
    const char* name; // in the cache folder's name and in reports
    int instructions; // of the large function
    long samples;
    // The samples whose places are drawn; the later ones repeat them in turn (same address, metric
    // and thread), so two shapes that differ in samples only can share their places. 0: every sample.
    long drawn = 0;
    int instructionsPerLine = 2; // of the large function's source lines
    // The first samples visit every instruction of the large function once, in order, so that
    // every one of its places is sampled; the rest fall as usual.
    bool everyInstruction = false;
    // The large function's samples are all of the first thread; the small function's fall on
    // every thread as usual, so the other threads are sampled elsewhere.
    bool oneThread = false;
};

inline constexpr SyntheticShape kRealistic{"realistic", 1000, 10000};
inline constexpr SyntheticShape kSparse{"sparse", 100000, 10000};
inline constexpr SyntheticShape kDense{"dense", 100000, 1000000};
inline constexpr SyntheticShape kLargeSparse{"large-1M-samples", 1000000, 1000000};
// The 1M-sample shape's samples ten times over: the same sampled places, ten times the samples.
inline constexpr SyntheticShape kLarge{"large", 1000000, 10000000, kLargeSparse.samples};
// A sampled place at every instruction of the 1M-instruction function (the shapes above sample
// about a third of them), and all its samples of one thread: an answer of about a million places,
// and a thread whose query of the function answers nothing although millions of samples lie there.
inline constexpr SyntheticShape kEveryPlace{.name = "large-every-place",
                                            .instructions = 1000000,
                                            .samples = 3000000,
                                            .everyInstruction = true,
                                            .oneThread = true};
// For the grid: one instruction per source line, so that the source and the assembly view of the
// large function have about as many rows as it has instructions.
inline constexpr SyntheticShape kGrid100{
    .name = "grid-100", .instructions = 100, .samples = 100, .instructionsPerLine = 1};
inline constexpr SyntheticShape kGrid100k{
    .name = "grid-100k", .instructions = 100000, .samples = 100000, .instructionsPerLine = 1};
inline constexpr SyntheticShape kGrid1M{
    .name = "grid-1M", .instructions = 1000000, .samples = 1000000, .instructionsPerLine = 1};

inline constexpr int kThreads = 8;
inline constexpr std::uint64_t kFunctionStart = 0x400000;
inline constexpr const wchar_t* kFunctionName = L"bigFunction";
inline constexpr const wchar_t* kSmallFunctionName = L"smallFunction";
inline constexpr int kSmallInstructions = 147;

class SyntheticResults {
public:
    SyntheticResults() = default;
    SyntheticResults(const SyntheticResults&) = delete;
    SyntheticResults& operator=(const SyntheticResults&) = delete;
    ~SyntheticResults();

    // Writes the shape's result unless the cache holds it, and opens it `opens` times (the second
    // serves as the other result of difference mode). On failure it says why on stderr, prefixed
    // with the program's name, and answers false.
    bool create(const char* program, std::size_t opens, const SyntheticShape& shape = kDense);

    const SyntheticShape& shape() const { return m_shape; }
    std::size_t count() const { return m_results.size(); }
    const tarn_1_18::Result& result(std::size_t index) const { return *m_results[index]; }
    const std::filesystem::path& directory() const { return m_directory; }
    std::filesystem::path databaseFile(std::size_t index = 0) const;
    // The code range of the large function's only instance.
    const tarn_1_18::CodeRange& range() const { return m_range; }
    const tarn_1_18::CodeRange& smallRange() const { return m_smallRange; }
    // The large function's source file.
    std::int64_t sourceFileId() const { return m_sourceFileId; }

private:
    SyntheticShape m_shape{kDense};
    std::filesystem::path m_directory;
    std::vector<std::unique_ptr<tarn_1_18::Result>> m_results;
    tarn_1_18::CodeRange m_range;
    tarn_1_18::CodeRange m_smallRange;
    std::int64_t m_sourceFileId = 0;
};

// The benchmarks' cache folder, created when missing; empty when it cannot be.
std::filesystem::path benchCacheFolder();

} // namespace brisel_bench
