// The instruction view of a function long enough to be read in pieces on oneTBB's worker threads:
// the records of the instructions as they were written, in address order, wherever the pieces meet.
#include <oneapi/tbb/task_arena.h>

#include "provider_test_util.h"
#include "tarn/result_writer.h"

using namespace brisel_test;
using namespace quor4_2;

namespace {

constexpr std::uint64_t kNoJump = UINT64_MAX;

class LongFunctionView : public ProviderCase {};

} // namespace

TEST_F(LongFunctionView, HasTheRecordsOfTheInstructionsWrittenWhereverThePiecesMeet)
{
    // A hot range of 2 MiB with an instruction every 256 bytes (the engine reads a range in pieces
    // from 1 MiB on, so four workers cut it where an instruction starts) and a cold range of a
    // few instructions after a gap; texts of several lengths and scripts, labels and jumps.
    constexpr std::uint64_t kHot = 0x100000, kHotBytes = 2 << 20, kStride = 256, kCold = 0x400000;
    tarn_1_18::ResultWriter w;
    const std::filesystem::path directory = m_dir.path() / "long";
    w.create(directory.wstring(), L"Long");
    w.addMetric({L"Count", L"Count", tarn_1_18::HT_COUNT, tarn_1_18::VT_INTEGER, 0, std::nullopt});
    const std::int64_t module = w.addModule(L"long", L"/bin/long");
    const std::int64_t file = w.addSourceFile(L"long.c", L"/src/long.c");
    const std::int64_t instance = w.addFunctionInstance(w.addFunction(L"wide", file, 1, 100), module);
    w.addCodeRange(instance, {module, kHot, kHot + kHotBytes});
    w.addCodeRange(instance, {module, kCold, kCold + 64});
    std::vector<std::string> expected;
    auto add = [&](std::uint64_t rva, std::size_t i) {
        const std::wstring text =
            i % 3 ? L"mov rax, " + std::to_wstring(i) : L"call \u00e9t\u00e9_" + std::to_wstring(i);
        const std::wstring label = i % 50 ? L"" : L".L\u00e9" + std::to_wstring(i);
        const std::optional<std::uint64_t> jump = i % 7 ? std::nullopt : std::optional<std::uint64_t>(kHot + 16 * i);
        const std::uint64_t line = i % 5 ? 1 + i / 10 : 0;
        w.addInstruction({module, rva, 4, text, label, jump, line ? file : 0, line});
        expected.push_back("u" + std::to_string(rva) + " u4 u" + std::to_string(line) + " u" +
                           std::to_string(jump.value_or(kNoJump)) + " s" + utf8(label) + " s" + utf8(text));
    };
    std::size_t i = 0;
    for (std::uint64_t rva = kHot; rva < kHot + kHotBytes; rva += kStride)
        add(rva, i++);
    for (std::uint64_t rva = kCold; rva < kCold + 64; rva += 16)
        add(rva, i++);
    ASSERT_EQ(w.commit(), tarn_1_18::TN_OK);
    std::unique_ptr<tarn_1_18::Result> result;
    ASSERT_EQ(tarn_1_18::Result::open(directory.wstring(), result), tarn_1_18::TN_OK);

    tbb::task_arena arena(4);
    arena.execute([&] {
        const auto records = view(target(*result, L"function:wide"), kInstructionLevel);
        ASSERT_TRUE(records);
        EXPECT_EQ(rows(records), expected);
    });
}
