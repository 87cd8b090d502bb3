// Queries large enough to be read in pieces side by side answer as the samples do. The pieces run
// on oneTBB's worker threads, so these tests stay out of the ThreadSanitizer run (Debian's oneTBB
// is not instrumented); the AddressSanitizer run covers them.

#include "engine/both_formats.h"
#include "tarn/result_writer.h"

using namespace tarn_1_18;
using namespace brisel_test;
namespace fs = std::filesystem;

namespace {

// A result whose one function spans many blocks of addresses and of lines, so that its queries
// are read in pieces side by side: 3000 instructions 200 bytes apart, each on a line of its own
// 50 lines apart, with samples of two threads and two metrics on two of every three.
struct WideResult {
    static constexpr int kInstructions = 3000;
    static constexpr std::uint64_t kStart = 0x10000, kStride = 200;
    std::int64_t module = 0, file = 0, count = 0, time = 0, first = 0, second = 0;

    status_t write(const fs::path& directory)
    {
        ResultWriter w;
        w.create(directory.wstring(), L"Wide");
        count = w.addMetric({L"Count", L"Count", HT_COUNT, VT_INTEGER, 0, std::nullopt});
        time = w.addMetric({L"Time", L"Time", HT_TIME, VT_REAL, 0, std::nullopt});
        module = w.addModule(L"wide", L"/bin/wide");
        file = w.addSourceFile(L"wide.c", L"/src/wide.c");
        first = w.addThread(1, L"first");
        second = w.addThread(2, L"second");
        for (int i = 0; i < kInstructions; ++i) {
            const std::uint64_t rva = kStart + kStride * std::uint64_t(i);
            w.addInstruction({module, rva, 4, L"nop", L"", std::nullopt, file, 1 + 50 * std::uint64_t(i)});
            if (i % 3 == 0)
                continue;
            w.addSample(i % 2 ? first : second, module, rva + std::uint64_t(i % 4), count, double(i));
            w.addSample(i % 5 ? first : second, module, rva, time, 0.5 * i);
        }
        return w.commit();
    }
};

} // namespace

TEST(StoredSums, QueriesReadInPiecesAnswerAsTheSamplesDo)
{
    TempDir dir;
    WideResult wide;
    ASSERT_EQ(wide.write(dir.path() / "written"), TN_OK);
    BothFormats formats;
    formats.open(dir.path() / "written", dir.path() / "first");
    const std::uint64_t end = WideResult::kStart + WideResult::kStride * WideResult::kInstructions;
    // The whole function, a part that starts and ends inside blocks, and two ranges with a gap.
    const std::vector<std::vector<CodeRange>> rangeSets = {
        {{wide.module, WideResult::kStart, end}},
        {{wide.module, WideResult::kStart + 1234, end - 4321}},
        {{wide.module, WideResult::kStart, WideResult::kStart + 30000},
         {wide.module, WideResult::kStart + 50000, end}}};
    const std::vector<std::vector<std::int64_t>> threadSets = {{}, {wide.first}, {wide.second, wide.first}};
    for (const auto& threads : threadSets) {
        for (const auto& ranges : rangeSets) {
            EXPECT_TRUE(formats.expectSame({GB_ADDRESS, ranges, 0, threads, {}}, "by address"));
            EXPECT_TRUE(formats.expectSame({GB_LINE, ranges, 0, threads, {wide.time}}, "by line in ranges"));
        }
        EXPECT_TRUE(formats.expectSame({GB_LINE, {}, wide.file, threads, {}}, "by line of the file"));
    }
    GroupedMetrics answer;
    ASSERT_EQ(formats.stored->queryMetrics({GB_ADDRESS, rangeSets[0], 0, {}, {}}, answer), TN_OK);
    EXPECT_EQ(answer.rows.size(), std::size_t(2000));
}
