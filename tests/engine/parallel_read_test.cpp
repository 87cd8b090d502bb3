// Queries large enough to be read in pieces side by side answer as the samples do. The pieces run
// on oneTBB's worker threads, so these tests stay out of the ThreadSanitizer run (Debian's oneTBB
// is not instrumented); the AddressSanitizer run covers them.

#include <sqlite3.h>

#include <atomic>

#include <oneapi/tbb/task_arena.h>

#include "engine/both_formats.h"
#include "tarn/result_writer.h"

using namespace tarn_1_18;
using namespace brisel_test;
namespace fs = std::filesystem;

namespace {

// A result of one function that stores enough (over a megabyte of instruction and of line sums),
// so that its queries are read in pieces side by side: 40960 instructions, each on a line of its
// own, with samples of two threads and two metrics on two of every three. Spread wide (200 bytes
// and 50 lines apart), the function spans thousands of blocks and is counted before it is read;
// packed (4 bytes and 1 line apart), it spans 160 whole blocks, each piece read into an answer of
// its own.
struct WideResult {
    static constexpr int kInstructions = 40960;
    static constexpr std::uint64_t kStart = 0x10000;
    std::uint64_t addressStride = 200, lineStride = 50;
    std::int64_t module = 0, file = 0, count = 0, time = 0, first = 0, second = 0;

    std::uint64_t end() const { return kStart + addressStride * kInstructions; }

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
            const std::uint64_t rva = kStart + addressStride * std::uint64_t(i);
            // Texts of several lengths, a label on every 100th and a jump on every 7th.
            w.addInstruction(
                {module, rva, 4, L"op " + std::to_wstring(i % 1000), i % 100 ? L"" : L".L" + std::to_wstring(i),
                 i % 7 ? std::nullopt : std::optional<std::uint64_t>(kStart), file, 1 + lineStride * std::uint64_t(i)});
            if (i % 3 == 0)
                continue;
            w.addSample(i % 2 ? first : second, module, rva + std::uint64_t(i % 4), count, double(i));
            w.addSample(i % 5 ? first : second, module, rva, time, 0.5 * i);
        }
        return w.commit();
    }
};

// The bytes of every thread's stored places in a sums table.
double storedBytes(const fs::path& directory, const std::string& table)
{
    sqlite3* db = nullptr;
    double bytes = -1;
    if (sqlite3_open_v2((directory / "result.db").string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        const std::string sql = "SELECT total(length(places)) FROM " + table + " WHERE thread_id = 0";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            bytes = sqlite3_column_double(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return bytes;
}

} // namespace

// One test per spacing of the instructions, per thread filter and per grouping, each on a result
// of its own: every query is also answered by a scan of the samples, and more of them in one test
// took too long on a busy machine.
enum Grouping { BY_ADDRESS, BY_LINE };

class QueriesReadInPieces : public ::testing::TestWithParam<std::tuple<int, int, Grouping>> {};

TEST_P(QueriesReadInPieces, AnswerAsTheSamplesDo)
{
    const auto [spacing, threadSet, grouping] = GetParam();
    // Spread wide, or packed.
    const std::uint64_t addressStride = spacing == 0 ? 200 : 4, lineStride = spacing == 0 ? 50 : 1;
    TempDir dir;
    WideResult wide;
    wide.addressStride = addressStride;
    wide.lineStride = lineStride;
    ASSERT_EQ(wide.write(dir.path() / "written"), TN_OK);
    BothFormats formats;
    formats.open(dir.path() / "written", dir.path() / "first");
    const std::uint64_t start = WideResult::kStart, end = wide.end(), span = end - start;
    // The whole function, a part that starts and ends inside blocks, and two ranges with a gap.
    const std::vector<std::vector<CodeRange>> rangeSets = {
        {{wide.module, start, end}},
        {{wide.module, start + span / 61, end - span / 37}},
        {{wide.module, start, start + span * 3 / 8}, {wide.module, start + span * 5 / 8, end}}};
    const std::vector<std::vector<std::int64_t>> threadSets = {{}, {wide.first}, {wide.second, wide.first}};
    const std::vector<std::int64_t>& threads = threadSets[std::size_t(threadSet)];
    if (grouping == BY_LINE) {
        for (const auto& ranges : rangeSets)
            EXPECT_TRUE(formats.expectSame({GB_LINE, ranges, 0, threads, {wide.time}}, "by line in ranges"));
        EXPECT_TRUE(formats.expectSame({GB_LINE, {}, wide.file, threads, {}}, "by line of the file"));
        return;
    }
    for (const auto& ranges : rangeSets)
        EXPECT_TRUE(formats.expectSame({GB_ADDRESS, ranges, 0, threads, {}}, "by address"));
    if (threadSet != 0)
        return;
    GroupedMetrics answer;
    ASSERT_EQ(formats.stored->queryMetrics({GB_ADDRESS, rangeSets[0], 0, {}, {}}, answer), TN_OK);
    // Two of every three instructions have samples.
    EXPECT_EQ(answer.rows.size(), std::size_t(WideResult::kInstructions - (WideResult::kInstructions + 2) / 3));
    // Enough stored to be read in pieces (the engine does so from half a megabyte on).
    for (const char* table : {"place_sums", "line_sums"})
        EXPECT_GT(storedBytes(dir.path() / "written", table), 1024 * 1024) << table;
}

std::string piecesCaseName(const ::testing::TestParamInfo<std::tuple<int, int, Grouping>>& info)
{
    static const char* const spacings[] = {"Spread", "Packed"};
    static const char* const threads[] = {"AllThreads", "OneThread", "TwoThreads"};
    static const char* const groupings[] = {"ByAddress", "ByLine"};
    return std::string(spacings[std::get<0>(info.param)]) + threads[std::get<1>(info.param)] +
           groupings[std::get<2>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(StoredSums, QueriesReadInPieces,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::Values(0, 1, 2),
                                            ::testing::Values(BY_ADDRESS, BY_LINE)),
                         piecesCaseName);

namespace {

std::string rowText(const Result::InstructionRow& row)
{
    return std::to_string(row.rva) + " " + std::to_string(row.size) + " " + std::string(row.text) + " " +
           std::string(row.label) + " " + (row.jumpTarget ? std::to_string(*row.jumpTarget) : "-") + " " +
           std::to_string(row.sourceFileId) + ":" + std::to_string(row.line);
}

} // namespace

// A long range is cut into pieces that follow one another without a gap, counted and read side by
// side, and read together they are the instructions of one read of the range; a short range is
// one piece.
TEST(InstructionPieces, ALongRangeReadInPiecesHoldsTheInstructionsOfOneRead)
{
    TempDir dir;
    WideResult wide;
    ASSERT_EQ(wide.write(dir.path() / "written"), TN_OK);
    const std::unique_ptr<Result> result = openResult(dir.path() / "written");
    ASSERT_TRUE(result);
    const std::uint64_t start = WideResult::kStart, end = wide.end(), span = end - start;
    // The whole function (8 MB, cut where an instruction starts), a part that starts and ends
    // between instructions, and a range too short to cut.
    const std::vector<CodeRange> ranges = {
        {wide.module, start, end}, {wide.module, start + 3, end - span / 37}, {wide.module, start, start + 65536}};
    // Four workers, whatever the machine has.
    tbb::task_arena arena(4);
    arena.execute([&] {
        for (const CodeRange& range : ranges) {
            SCOPED_TRACE(std::to_string(range.start) + ".." + std::to_string(range.end));
            std::vector<std::string> once;
            ASSERT_EQ(result->visitInstructions(
                          range, [&](const Result::InstructionRow& row) { once.push_back(rowText(row)); }),
                      TN_OK);
            std::vector<Result::InstructionPiece> pieces;
            ASSERT_EQ(result->splitInstructions(range, pieces), TN_OK);
            const bool cut = range.end - range.start >= 1024 * 1024;
            ASSERT_EQ(pieces.size(), cut ? 4u : 1u);
            EXPECT_EQ(pieces.front().range.start, range.start);
            EXPECT_EQ(pieces.back().range.end, range.end);
            std::size_t counted = 0;
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                EXPECT_EQ(pieces[i].range.moduleId, range.moduleId);
                if (i > 0) {
                    EXPECT_EQ(pieces[i].range.start, pieces[i - 1].range.end);
                }
                counted += pieces[i].count;
            }
            EXPECT_EQ(counted, once.size());

            std::vector<std::vector<std::string>> read(pieces.size());
            ASSERT_EQ(
                result->visitInstructionPieces(
                    pieces, [&](std::size_t i, const Result::InstructionRow& row) { read[i].push_back(rowText(row)); }),
                TN_OK);
            std::vector<std::string> joined;
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                EXPECT_EQ(read[i].size(), pieces[i].count) << "piece " << i;
                joined.insert(joined.end(), read[i].begin(), read[i].end());
            }
            EXPECT_EQ(joined, once);
        }

        // A cancelled split or read stops with that answer.
        std::vector<Result::InstructionPiece> pieces;
        ASSERT_EQ(result->splitInstructions(ranges.front(), pieces), TN_OK);
        const cancel_check_t cancelled = [] { return true; };
        std::vector<Result::InstructionPiece> none;
        EXPECT_EQ(result->splitInstructions(ranges.front(), none, cancelled), TN_CANCELLED);
        EXPECT_EQ(result->visitInstructionPieces(
                      pieces, [](std::size_t, const Result::InstructionRow&) {}, cancelled),
                  TN_CANCELLED);
    });
}

// Any tool that wrote to a result may have left it in write-ahead-log mode: it opens, and its
// queries and instructions are read on the worker threads as those of any other result.
TEST(WriteAheadLog, AResultLeftInThatModeIsReadSideBySideAsAnyOther)
{
    TempDir dir;
    WideResult wide;
    wide.addressStride = 4;
    wide.lineStride = 1;
    ASSERT_EQ(wide.write(dir.path() / "written"), TN_OK);
    ASSERT_EQ(changedCopy(dir.path() / "written", dir.path() / "wal", "PRAGMA journal_mode = WAL"), "");
    const std::unique_ptr<Result> written = openResult(dir.path() / "written");
    const std::unique_ptr<Result> wal = openResult(dir.path() / "wal");
    ASSERT_TRUE(written && wal);
    const CodeRange whole{wide.module, WideResult::kStart, wide.end()};
    tbb::task_arena arena(4);
    arena.execute([&] {
        for (const MetricQuery& query :
             {MetricQuery{GB_ADDRESS, {whole}, 0, {}, {}}, MetricQuery{GB_LINE, {}, wide.file, {}, {}},
              MetricQuery{GB_LINE, {whole}, 0, {wide.first}, {wide.time}}}) {
            GroupedMetrics fromWal, fromWritten;
            ASSERT_EQ(wal->queryMetrics(query, fromWal), TN_OK);
            ASSERT_EQ(written->queryMetrics(query, fromWritten), TN_OK);
            EXPECT_FALSE(fromWal.rows.empty());
            EXPECT_EQ(dump(fromWal), dump(fromWritten));
        }
        std::vector<Result::InstructionPiece> pieces;
        ASSERT_EQ(wal->splitInstructions({wide.module, 0, std::uint64_t(1) << 40}, pieces), TN_OK);
        EXPECT_EQ(pieces.size(), 4u);
        std::size_t counted = 0;
        std::atomic<std::size_t> read = 0;
        for (const Result::InstructionPiece& piece : pieces)
            counted += piece.count;
        EXPECT_EQ(counted, std::size_t(WideResult::kInstructions));
        ASSERT_EQ(wal->visitInstructionPieces(pieces, [&](std::size_t, const Result::InstructionRow&) { ++read; }),
                  TN_OK);
        EXPECT_EQ(read.load(), counted);
    });
}
