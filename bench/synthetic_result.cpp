#include "synthetic_result.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "sova/strings.h"
#include "tarn/result_writer.h"

namespace brisel_bench {

using namespace tarn_1_18;
namespace fs = std::filesystem;

namespace {

bool writeSynthetic(const fs::path& directory, CodeRange& range, std::string& error)
{
    ResultWriter w;
    w.create(SOVA_2_9::strings::utf8_to_utf16(directory.string()), L"Synthetic benchmark result");
    const std::int64_t cpu = w.addMetric({L"CPUTime", L"CPU Time", HT_TIME, VT_REAL, 0, std::nullopt});
    const std::int64_t metrics[4] = {
        w.addMetric({L"EffectiveTime", L"Effective Time", HT_TIME, VT_REAL, cpu, std::nullopt}),
        w.addMetric({L"SpinTime", L"Spin Time", HT_TIME, VT_REAL, cpu, std::nullopt}),
        w.addMetric({L"InstructionsRetired", L"Instructions Retired", HT_COUNT, VT_INTEGER, 0, std::nullopt}),
        w.addMetric({L"SampleCount", L"Sample Count", HT_COUNT, VT_INTEGER, 0, std::nullopt}),
    };
    const std::int64_t module = w.addModule(L"synthetic", L"/opt/synthetic/bin/synthetic");
    std::wstring text;
    for (int line = 1; line <= kLines; ++line)
        text += L"    value = compute(value, " + std::to_wstring(line) + L"); // line " + std::to_wstring(line) + L"\n";
    const std::int64_t file = w.addSourceFile(L"synthetic.cpp", L"/src/synthetic/synthetic.cpp", text);
    const std::int64_t function = w.addFunction(kFunctionName, file, 1, kLines);
    const std::int64_t instance = w.addFunctionInstance(function, module);

    // Instruction sizes 1 to 7 bytes, two instructions per source line.
    std::vector<std::uint64_t> starts;
    std::vector<std::uint32_t> sizes;
    std::uint64_t address = kFunctionStart;
    for (int i = 0; i < kInstructions; ++i) {
        const std::uint32_t size = 1 + static_cast<std::uint32_t>((i * 7919) % 7);
        Instruction insn;
        insn.moduleId = module;
        insn.rva = address;
        insn.size = size;
        insn.text = L"add rax,0x" + std::to_wstring(i % 4096);
        if (i % 16 == 0)
            insn.label = L".L" + std::to_wstring(i / 16 + 1);
        insn.sourceFileId = file;
        insn.line = static_cast<std::uint64_t>(1 + i / 2);
        w.addInstruction(insn);
        starts.push_back(address);
        sizes.push_back(size);
        address += size;
    }
    range = {module, kFunctionStart, address};
    w.addCodeRange(instance, range);
    std::int64_t threads[kThreads];
    for (int t = 0; t < kThreads; ++t)
        threads[t] = w.addThread(1000 + t, L"worker-" + std::to_wstring(t + 1));

    // Skewed towards a few hot spots, as a real profile is; addresses anywhere inside an
    // instruction's bytes.
    std::mt19937_64 random(42);
    std::uniform_int_distribution<int> uniform(0, kInstructions - 1);
    std::normal_distribution<double> hot(kInstructions * 0.3, kInstructions * 0.02);
    for (int s = 0; s < kSamples; ++s) {
        int i = s % 3 == 0 ? uniform(random) : static_cast<int>(hot(random));
        i = std::clamp(i, 0, kInstructions - 1);
        const std::uint64_t rva = starts[i] + random() % sizes[i];
        const int metric = s % 4;
        const double value = metric < 2 ? 0.001 : metric == 2 ? 1000000.0 : 1.0;
        w.addSample(threads[s % kThreads], module, rva, metrics[metric], value);
    }
    if (w.commit() != TN_OK) {
        error = SOVA_2_9::strings::utf16_to_utf8(w.errorText());
        return false;
    }
    return true;
}

fs::path copyFolder(const fs::path& folder, std::size_t index)
{
    return folder / ("result-" + std::to_string(index + 1));
}

} // namespace

SyntheticResults::~SyntheticResults()
{
    m_results.clear();
    if (!m_folder.empty()) {
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
}

bool SyntheticResults::create(const char* program, std::size_t copies)
{
    copies = std::max<std::size_t>(copies, 1);
    std::string pattern = (fs::temp_directory_path() / (std::string(program) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "%s: cannot create a temporary folder\n", program);
        return false;
    }
    m_folder = pattern;

    const auto started = std::chrono::steady_clock::now();
    std::string error;
    if (!writeSynthetic(copyFolder(m_folder, 0), m_range, error)) {
        std::fprintf(stderr, "%s: cannot write the synthetic result: %s\n", program, error.c_str());
        return false;
    }
    // Copying the file costs far less than writing the samples again.
    for (std::size_t i = 1; i < copies; ++i) {
        std::error_code ec;
        fs::copy(copyFolder(m_folder, 0), copyFolder(m_folder, i), fs::copy_options::recursive, ec);
        if (ec) {
            std::fprintf(stderr, "%s: cannot copy the synthetic result: %s\n", program, ec.message().c_str());
            return false;
        }
    }
    for (std::size_t i = 0; i < copies; ++i) {
        std::unique_ptr<Result> opened;
        if (Result::open(SOVA_2_9::strings::utf8_to_utf16(copyFolder(m_folder, i).string()), opened) != TN_OK) {
            std::fprintf(stderr, "%s: cannot open the synthetic result\n", program);
            return false;
        }
        m_results.push_back(std::move(opened));
    }
    m_sourceFileId = m_results.front()->getSourceFiles().front().id;
    std::fprintf(stderr, "%s: wrote the synthetic result (%d instructions, %d samples) in %.1f s\n", program,
                 kInstructions, kSamples,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    return true;
}

fs::path SyntheticResults::databaseFile(std::size_t index) const
{
    return copyFolder(m_folder, index) / "result.db";
}

} // namespace brisel_bench
