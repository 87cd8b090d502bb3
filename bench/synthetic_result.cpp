/*
 * Builds a synthetic profiling result with a large and a small function, their instructions,
 * source lines and samples, through the result writer. It caches the result in a folder named
 * after the shape, the result format's version and kGeneratorVersion, then opens it.
 * writeSynthetic first adds the metrics, module, source files and functions, then lays the
 * instructions out back to back, then places each sample inside some instruction's bytes.
 * SyntheticResults::create writes the result only when the cached database file is missing, then
 * opens it at least once and reads both functions' single code ranges.
 */
#include "synthetic_result.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "sova/strings.h"
#include "tarn/result_writer.h"
#include "tarn/schema.h"

namespace brisel_bench {

using namespace tarn_1_18;
namespace fs = std::filesystem;

namespace {

// Raise when the generated data change, so cached results of the old generator are not reused.
constexpr int kGeneratorVersion = 7;

// Only the commit's status decides the answer; on failure error receives the writer's own text.
bool writeSynthetic(const fs::path& directory, const SyntheticShape& shape, std::string& error)
{
    ResultWriter w;
    w.create(SOVA_2_9::strings::utf8_to_utf16(directory.string()), L"Synthetic benchmark result");
    // The two time metrics pass cpu's id where the count metrics pass 0.
    const std::int64_t cpu = w.addMetric({L"CPUTime", L"CPU Time", HT_TIME, VT_REAL, 0, std::nullopt});
    const std::int64_t metrics[4] = {
        w.addMetric({L"EffectiveTime", L"Effective Time", HT_TIME, VT_REAL, cpu, std::nullopt}),
        w.addMetric({L"SpinTime", L"Spin Time", HT_TIME, VT_REAL, cpu, std::nullopt}),
        w.addMetric({L"InstructionsRetired", L"Instructions Retired", HT_COUNT, VT_INTEGER, 0, std::nullopt}),
        w.addMetric({L"SampleCount", L"Sample Count", HT_COUNT, VT_INTEGER, 0, std::nullopt}),
    };
    const std::int64_t module = w.addModule(L"synthetic", L"/opt/synthetic/bin/synthetic");
    auto sourceText = [](int lines) {
        std::wstring text;
        for (int line = 1; line <= lines; ++line)
            text +=
                L"    value = compute(value, " + std::to_wstring(line) + L"); // line " + std::to_wstring(line) + L"\n";
        return text;
    };
    // perLine is at least 1, so the ceiling division below never divides by zero; 1001
    // instructions at 2 per line give 501 lines.
    const int perLine = std::max(1, shape.instructionsPerLine);
    const int lines = (shape.instructions + perLine - 1) / perLine;
    const std::int64_t file = w.addSourceFile(L"synthetic.cpp", L"/src/synthetic/synthetic.cpp", sourceText(lines));
    const std::int64_t smallFile =
        w.addSourceFile(L"small.cpp", L"/src/synthetic/small.cpp", sourceText(kSmallInstructions));
    const std::int64_t big = w.addFunctionInstance(w.addFunction(kFunctionName, file, 1, lines), module);
    const std::int64_t small =
        w.addFunctionInstance(w.addFunction(kSmallFunctionName, smallFile, 1, kSmallInstructions), module);

    // Instruction sizes 1 to 7 bytes; the shape's instructions per source line in the large
    // function, one per line of a file of its own in the small one.
    const int total = shape.instructions + kSmallInstructions;
    std::vector<std::uint64_t> starts;
    std::vector<std::uint32_t> sizes;
    starts.reserve(static_cast<std::size_t>(total));
    sizes.reserve(static_cast<std::size_t>(total));
    // Instructions are contiguous from kFunctionStart, and starts and sizes keep each one's bytes
    // for the sampling below.
    std::uint64_t address = kFunctionStart;
    std::uint64_t bigEnd = 0;
    for (int i = 0; i < total; ++i) {
        // bigEnd is taken just before the first small instruction, so the large range is
        // [kFunctionStart, bigEnd) and the small one runs from bigEnd to the final address.
        if (i == shape.instructions)
            bigEnd = address;
        // Sizes cycle through 1 to 7; i = 0 gives 1, i = 1 gives 7919 % 7 = 2, so 3, and i = 2
        // gives 5.
        const std::uint32_t size = 1 + static_cast<std::uint32_t>((i * 7919) % 7);
        Instruction insn;
        insn.moduleId = module;
        insn.rva = address;
        insn.size = size;
        insn.text = L"add rax,0x" + std::to_wstring(i % 4096);
        // Every sixteenth instruction gets a label: i = 0 gets .L1, i = 16 gets .L2.
        if (i % 16 == 0)
            insn.label = L".L" + std::to_wstring(i / 16 + 1);
        insn.sourceFileId = i < shape.instructions ? file : smallFile;
        insn.line = i < shape.instructions ? static_cast<std::uint64_t>(1 + i / perLine)
                                           : static_cast<std::uint64_t>(1 + (i - shape.instructions));
        w.addInstruction(insn);
        starts.push_back(address);
        sizes.push_back(size);
        address += size;
    }
    w.addCodeRange(big, {module, kFunctionStart, bigEnd});
    w.addCodeRange(small, {module, bigEnd, address});
    // Threads get ids 1000 to 1007 and names worker-1 to worker-8.
    std::int64_t threads[kThreads];
    for (int t = 0; t < kThreads; ++t)
        threads[t] = w.addThread(1000 + t, L"worker-" + std::to_wstring(t + 1));

    // Skewed towards a few hot spots, as a real profile is; addresses anywhere inside an
    // instruction's bytes. One sample in a hundred lands in the small function. Past the shape's
    // drawn samples the drawn ones come again, in the same order.
    std::mt19937_64 random(42);
    std::uniform_int_distribution<int> uniform(0, shape.instructions - 1);
    std::uniform_int_distribution<int> uniformSmall(shape.instructions, total - 1);
    // With 100000 instructions the hot spot centres on instruction 30000 with a spread of 2000,
    // and draws are clamped into the function.
    std::normal_distribution<double> hot(shape.instructions * 0.3, shape.instructions * 0.02);
    // A drawn value of 0 or less means every sample is drawn. For kLarge, 1M of its 10M samples
    // are drawn and the rest repeat them.
    const long drawn = shape.drawn > 0 ? std::min(shape.drawn, shape.samples) : shape.samples;
    std::vector<std::uint64_t> drawnAddresses;
    // Addresses are stored only when later samples must repeat them.
    if (drawn < shape.samples)
        drawnAddresses.reserve(static_cast<std::size_t>(drawn));
    for (long s = 0; s < shape.samples; ++s) {
        const long d = s % drawn;
        std::uint64_t rva;
        bool inSmall = false;
        if (s < drawn) {
            // In the sweep, sample s lands in instruction s of the large function and never in the
            // small one.
            const bool sweep = shape.everyInstruction && s < shape.instructions;
            // While drawing, d equals s. Each d ending in 99 goes to the small function; of the
            // rest, every third is uniform and the others come from the hot spot.
            inSmall = !sweep && d % 100 == 99;
            int i = sweep        ? static_cast<int>(s)
                    : inSmall    ? uniformSmall(random)
                    : d % 3 == 0 ? uniform(random)
                                 : std::clamp(static_cast<int>(hot(random)), 0, shape.instructions - 1);
            // The address is the instruction's start plus an offset below its size.
            rva = starts[static_cast<std::size_t>(i)] + random() % sizes[static_cast<std::size_t>(i)];
            if (drawn < shape.samples)
                drawnAddresses.push_back(rva);
        } else {
            rva = drawnAddresses[static_cast<std::size_t>(d)];
            // A repeated sample recomputes inSmall from its address. Since metric and thread both
            // come from d, it matches the sample it repeats.
            inSmall = rva >= bigEnd;
        }
        // d % 4 picks the metric: 0 and 1 are times of 0.001, 2 is 1000000 instructions, 3 is one
        // sample; d = 6 adds 1000000 to InstructionsRetired.
        const int metric = static_cast<int>(d % 4);
        const double value = metric < 2 ? 0.001 : metric == 2 ? 1000000.0 : 1.0;
        // With oneThread, only the large function's samples go to the first thread; the small
        // function's samples rotate over all eight threads.
        const std::int64_t thread = shape.oneThread && !inSmall ? threads[0] : threads[d % kThreads];
        w.addSample(thread, module, rva, metrics[metric], value);
    }
    if (w.commit() != TN_OK) {
        error = SOVA_2_9::strings::utf16_to_utf8(w.errorText());
        return false;
    }
    return true;
}

} // namespace

// Uses XDG_CACHE_HOME when it is set and not empty, else HOME/.cache, else the temporary
// directory. Filesystem errors go into ec, and the result is empty unless the folder exists as a
// directory afterwards.
fs::path benchCacheFolder()
{
    fs::path folder;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache)
        folder = fs::path(cache) / "brisel-bench";
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = fs::path(home) / ".cache" / "brisel-bench";
    else
        folder = fs::temp_directory_path() / "brisel-bench-cache";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec) ? folder : fs::path();
}

SyntheticResults::~SyntheticResults() = default;

bool SyntheticResults::create(const char* program, std::size_t opens, const SyntheticShape& shape)
{
    m_shape = shape;
    const fs::path cache = benchCacheFolder();
    if (cache.empty()) {
        std::fprintf(stderr, "%s: no cache folder for the benchmark results\n", program);
        return false;
    }
    // For the dense shape the name reads dense-format<F>-gen7, where F is the schema's format
    // version.
    m_directory = cache / (std::string(shape.name) + "-format" + std::to_string(tnb_1_18::schema::kFormatVersion) +
                           "-gen" + std::to_string(kGeneratorVersion));
    std::error_code ec;
    // The database file's presence marks a finished result, because it appears only after the
    // rename below.
    if (!fs::exists(m_directory / tnb_1_18::schema::kDatabaseFileName, ec)) {
        // Written beside the final folder and renamed, so a run that stops half-way leaves nothing
        // a later run would take for a finished result.
        const fs::path partial = m_directory.string() + ".partial-" + std::to_string(getpid());
        fs::remove_all(partial, ec);
        std::fprintf(stderr, "%s: writing the %s result (%d instructions, %ld samples) into %s once...\n", program,
                     shape.name, shape.instructions, shape.samples, m_directory.string().c_str());
        const auto started = std::chrono::steady_clock::now();
        std::string error;
        if (!writeSynthetic(partial, shape, error)) {
            fs::remove_all(partial, ec);
            std::fprintf(stderr, "%s: cannot write the synthetic result: %s\n", program, error.c_str());
            return false;
        }
        // Whatever stands in the final folder without a database file is removed so that the
        // rename can take its place.
        fs::remove_all(m_directory, ec);
        fs::rename(partial, m_directory, ec);
        if (ec) {
            std::fprintf(stderr, "%s: cannot move the synthetic result into place: %s\n", program,
                         ec.message().c_str());
            return false;
        }
        std::fprintf(stderr, "%s: wrote it in %.1f s\n", program,
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    m_results.clear();
    // At least one result is opened, so m_results.front() below exists even when opens is 0.
    for (std::size_t i = 0; i < std::max<std::size_t>(opens, 1); ++i) {
        std::unique_ptr<Result> opened;
        if (Result::open(SOVA_2_9::strings::utf8_to_utf16(m_directory.string()), opened) != TN_OK) {
            std::fprintf(stderr, "%s: cannot open the synthetic result in %s\n", program, m_directory.string().c_str());
            return false;
        }
        m_results.push_back(std::move(opened));
    }
    const Result& first = *m_results.front();
    // Takes the id of the first source file the result lists.
    m_sourceFileId = first.getSourceFiles().front().id;
    std::vector<FunctionInstance> instances;
    // Each function must have exactly one instance with exactly one range, otherwise create fails.
    if (first.findFunctionInstances(kFunctionName, instances) != TN_OK || instances.size() != 1 ||
        instances.front().ranges.size() != 1) {
        std::fprintf(stderr, "%s: the synthetic result has no %ls\n", program, kFunctionName);
        return false;
    }
    m_range = instances.front().ranges.front();
    if (first.findFunctionInstances(kSmallFunctionName, instances) != TN_OK || instances.size() != 1 ||
        instances.front().ranges.size() != 1) {
        std::fprintf(stderr, "%s: the synthetic result has no %ls\n", program, kSmallFunctionName);
        return false;
    }
    m_smallRange = instances.front().ranges.front();
    return true;
}

// The index is ignored, since every opened result reads the same database file.
fs::path SyntheticResults::databaseFile(std::size_t) const
{
    return m_directory / tnb_1_18::schema::kDatabaseFileName;
}

} // namespace brisel_bench
