// Results that were damaged or made by hand, as a copy from another machine may be: stored sums
// that are empty, cut or gone where samples lie, block numbers that no key gives, negative integer
// samples of the first format, and source texts not kept under their ids. Each is read right or
// refused as damaged, never answered as if it were whole.

#include <limits>

#include "engine/both_formats.h"
#include "engine/tiny_result_test.h"
#include "support/first_format.h"
#include "support/sums_result.h"
#include "tarn/result_writer.h"
#include "tarn/schema.h"

using namespace tarn_1_18;
using namespace brisel_test;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

class CraftedResult : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(tiny::write(written(), m_ids), TN_OK); }

    fs::path written() const { return m_dir.path() / "written"; }

    // A copy of the tiny result in that format (the writer's, the third or the first) changed by
    // sql, opened.
    std::unique_ptr<Result> changed(const std::string& sql, int format = tnb_1_18::schema::kFormatVersion)
    {
        const fs::path copy = m_dir.path() / ("copy" + std::to_string(++m_copies));
        if (format == tnb_1_18::schema::kFormatVersion) {
            EXPECT_EQ(changedCopy(written(), copy, sql.c_str()), "");
        } else {
            EXPECT_EQ(format == 1 ? copyAsFirstFormat(written(), copy) : copyAsThirdFormat(written(), copy), "");
            EXPECT_EQ(changeResultDatabase(copy, sql.c_str()), "");
        }
        auto result = openResult(copy);
        EXPECT_TRUE(result && result->get_database()->formatVersion() == format);
        return result;
    }

    CodeRange add() const { return {m_ids.module, tiny::kAddStart, tiny::kAddEnd}; }
    CodeRange spin() const { return {m_ids.module, tiny::kSpinStart, tiny::kSpinEnd}; }

    TempDir m_dir;
    tiny::Ids m_ids;
    int m_copies = 0;
};

} // namespace

// The writer stores no empty block (nor one of only its count of places), never cuts one, and
// stores the sums of every sampled place: anything else is damage, also where the blob itself
// reads as well formed. (Halving these blocks cuts each inside a place; every block the queries
// read holds more than one place.) A block of the third format, which did not end with its number
// of places, cut where a place ends reads as a shorter block, as it always did.
TEST_F(CraftedResult, StoredSumsThatAreEmptyCutOrGoneWhereSamplesLieAreRefused)
{
    const MetricQuery byAddress{GB_ADDRESS, {add()}, 0, {}, {}};
    const MetricQuery byAddressOfThreads{GB_ADDRESS, {add()}, 0, {m_ids.mainThread, m_ids.workerThread}, {}};
    const MetricQuery byLineOfRanges{GB_LINE, {add()}, 0, {}, {}};
    const MetricQuery byFile{GB_LINE, {}, m_ids.sourceFile, {}, {}};
    const MetricQuery byModule{GB_MODULE, {}, 0, {}, {}};
    // Where a block's first place ends: its record and entries (the tiny result has fewer than 256
    // metrics at a place, so the count's first byte is all of it; instr() in the bytes 1 to 255
    // gives its value).
    std::string byteValues = "x'";
    for (int value = 1; value < 256; ++value) {
        byteValues += "0123456789ABCDEF"[value >> 4];
        byteValues += "0123456789ABCDEF"[value & 15];
    }
    const std::string firstPlaceEnd = std::to_string(tnb_1_18::packed::kPlaceHeaderBytes) + " + " +
                                      std::to_string(tnb_1_18::packed::kEntryBytes) + " * instr(" + byteValues +
                                      "', substr(places, 9, 1))";
    // A block with the number of places at its end moved by delta (the count's first byte is all
    // of it), kept a blob (|| gives text).
    const std::string end = std::to_string(tnb_1_18::packed::kBlockEndBytes);
    auto otherCount = [&](int delta) {
        return "CAST(substr(places, 1, length(places) - " + end + ") || substr(x'00" + byteValues.substr(2) +
               "', instr(" + byteValues + "', substr(places, -" + end + ", 1)) + 1 + (" + std::to_string(delta) +
               "), 1) || x'00000000000000' AS BLOB)";
    };
    const struct {
        const char* what;
        std::string sql;
        std::vector<MetricQuery> queries;
        // What the third format answers: as damaged, or as whole (it cannot tell).
        status_t third = TN_INVALID_DATA;
    } cases[] = {
        {"empty blocks of instructions",
         "UPDATE place_sums SET places = x''",
         {byAddress, byAddressOfThreads, byLineOfRanges}},
        {"empty blocks of lines", "UPDATE line_sums SET places = x''", {byFile}},
        {"blocks of instructions cut in half",
         "UPDATE place_sums SET places = substr(places, 1, length(places) / 2)",
         {byAddress, byAddressOfThreads, byLineOfRanges}},
        {"blocks of lines cut in half", "UPDATE line_sums SET places = substr(places, 1, length(places) / 2)", {byFile}},
        {"rows of instructions gone", "DELETE FROM place_sums", {byAddress, byAddressOfThreads, byLineOfRanges}},
        {"rows of lines gone", "DELETE FROM line_sums", {byFile}},
        {"empty sums of a binary", "UPDATE module_sums SET sums = x''", {byModule}},
        {"blocks of instructions cut where their first place ends",
         "UPDATE place_sums SET places = substr(places, 1, " + firstPlaceEnd + ")",
         {byAddress, byAddressOfThreads, byLineOfRanges},
         TN_OK},
        {"blocks of lines cut where their first place ends",
         "UPDATE line_sums SET places = substr(places, 1, " + firstPlaceEnd + ")",
         {byFile},
         TN_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = changed(c.sql);
        ASSERT_TRUE(result);
        for (std::size_t q = 0; q < c.queries.size(); ++q) {
            GroupedMetrics answer;
            EXPECT_EQ(result->queryMetrics(c.queries[q], answer), TN_INVALID_DATA) << "query #" << q;
            EXPECT_TRUE(answer.rows.empty()) << "query #" << q;
        }
        const auto third = changed(c.sql, 3);
        ASSERT_TRUE(third);
        for (std::size_t q = 0; q < c.queries.size(); ++q) {
            GroupedMetrics answer;
            EXPECT_EQ(third->queryMetrics(c.queries[q], answer), c.third) << "third format, query #" << q;
            EXPECT_EQ(answer.rows.empty(), c.third != TN_OK) << "third format, query #" << q;
        }
    }

    // A block whose end gives another number of places than it holds: one place too few, or one
    // too many. (The same change by nothing reads as the written block.)
    for (const auto& [table, query] : {std::pair{"place_sums", byAddress}, std::pair{"line_sums", byFile}})
        for (const int delta : {1, -1, 0}) {
            SCOPED_TRACE(std::string(table) + ": the end states " +
                         (delta > 0   ? "one place more"
                          : delta < 0 ? "one place fewer"
                                      : "as many places") +
                         " than the block holds");
            const auto result = changed(std::string("UPDATE ") + table + " SET places = " + otherCount(delta));
            ASSERT_TRUE(result);
            GroupedMetrics answer;
            EXPECT_EQ(result->queryMetrics(query, answer), delta == 0 ? TN_OK : TN_INVALID_DATA);
            EXPECT_EQ(answer.rows.empty(), delta != 0);
        }

    // A block of only its count of places (none), among whole blocks: the answer holds the places
    // of the others, so only the block itself can tell.
    const int bits = tnb_1_18::schema::kPlaceBlockBits;
    const std::uint64_t addBlock = tiny::kAddStart >> bits;
    const MetricQuery byTwoBlocks{GB_ADDRESS, {{m_ids.module, tiny::kAddStart, (addBlock + 2) << bits}}, 0, {}, {}};
    const std::string countOnly = ", x'0000000000000000')";
    const std::string besideAdd =
        "INSERT INTO place_sums VALUES (0, " + std::to_string(m_ids.module) + ", " + std::to_string(addBlock + 1);
    const std::string besideLines = "INSERT INTO line_sums VALUES (0, " + std::to_string(m_ids.sourceFile) + ", 1";
    for (const auto& [sql, query] :
         {std::pair{besideAdd + countOnly, byTwoBlocks}, std::pair{besideLines + countOnly, byFile}}) {
        SCOPED_TRACE(sql);
        const auto result = changed(sql);
        ASSERT_TRUE(result);
        GroupedMetrics answer;
        EXPECT_EQ(result->queryMetrics(query, answer), TN_INVALID_DATA);
        EXPECT_TRUE(answer.rows.empty());
    }

    // Whole blocks of the third format read as the writer's own.
    const auto whole = openResult(written());
    const auto third = changed("", 3);
    ASSERT_TRUE(whole && third);
    for (const MetricQuery& query : {byAddress, byAddressOfThreads, byLineOfRanges, byFile, byModule}) {
        GroupedMetrics fromWhole, fromThird;
        EXPECT_EQ(whole->queryMetrics(query, fromWhole), TN_OK);
        EXPECT_EQ(third->queryMetrics(query, fromThird), TN_OK);
        EXPECT_FALSE(fromWhole.rows.empty());
        EXPECT_EQ(dump(fromThird), dump(fromWhole));
    }

    // Where nothing the query adds up was sampled, an empty answer is the right one, rows or not:
    // another metric, another thread, or samples at an instruction without a line.
    const MetricQuery empties[] = {
        {GB_ADDRESS, {add()}, 0, {}, {m_ids.spinTime}},
        {GB_ADDRESS, {spin()}, 0, {m_ids.mainThread}, {}},
        {GB_LINE, {{m_ids.module, 0x102c, tiny::kSpinEnd}}, 0, {}, {}},
        {GB_LINE, {}, m_ids.sourceFile, {m_ids.mainThread}, {m_ids.spinTime}},
    };
    const auto gone = changed("DELETE FROM place_sums; DELETE FROM line_sums");
    ASSERT_TRUE(gone);
    for (const Result* result : {whole.get(), gone.get()})
        for (std::size_t q = 0; q < std::size(empties); ++q) {
            GroupedMetrics answer;
            EXPECT_EQ(result->queryMetrics(empties[q], answer), TN_OK) << "query #" << q;
            EXPECT_TRUE(answer.rows.empty()) << "query #" << q;
        }
}

// Lines and addresses are SQLite integers from 0, so no block of theirs lies near 2^63; a row
// that says otherwise is refused before its number is reckoned with.
TEST_F(CraftedResult, BlocksThatNoKeyGivesAreRefused)
{
    const std::string largest = std::to_string(std::numeric_limits<std::int64_t>::max());
    for (const std::string& block : {largest, std::to_string(std::numeric_limits<std::int64_t>::max() - 5),
                                     std::to_string(std::int64_t(1) << 62)}) {
        SCOPED_TRACE("block " + block);
        const auto result = changed("INSERT INTO line_sums SELECT thread_id, source_file_id, " + block +
                                    ", places FROM line_sums WHERE block = 0");
        ASSERT_TRUE(result);
        for (const std::vector<std::int64_t>& threads : {std::vector<std::int64_t>{},
                                                         std::vector<std::int64_t>{m_ids.workerThread},
                                                         std::vector<std::int64_t>{m_ids.mainThread, m_ids.workerThread}}) {
            GroupedMetrics answer;
            EXPECT_EQ(result->queryMetrics({GB_LINE, {}, m_ids.sourceFile, threads, {}}, answer), TN_INVALID_DATA);
            EXPECT_TRUE(answer.rows.empty());
        }
    }
}

// A result of the first format is read from its samples: a sum that a stored sum could not be
// (a negative count, a fraction of a count) is refused there as it is in stored sums, where the
// metrics asked for add it up.
TEST_F(CraftedResult, IntegerSamplesThatNoCountCanBeAreRefusedInTheFirstFormat)
{
    const MetricQuery queries[] = {{GB_ADDRESS, {add()}, 0, {}, {}},
                                   {GB_ADDRESS, {add()}, 0, {m_ids.mainThread}, {m_ids.instructionsRetired}},
                                   {GB_LINE, {add()}, 0, {}, {}},
                                   {GB_LINE, {}, m_ids.sourceFile, {}, {}},
                                   {GB_MODULE, {}, 0, {}, {}}};
    // -5000 makes every sum of that count negative: the instruction's, its line's, the binary's.
    for (const char* value : {"-5000", "2.5"}) {
        SCOPED_TRACE(std::string("the sample of 500 made ") + value);
        const auto result =
            changed(std::string("UPDATE samples SET value = ") + value + " WHERE value = 500", 1);
        ASSERT_TRUE(result);
        ASSERT_EQ(result->get_database()->formatVersion(), 1);
        for (std::size_t q = 0; q < std::size(queries); ++q) {
            GroupedMetrics answer;
            EXPECT_EQ(result->queryMetrics(queries[q], answer), TN_INVALID_DATA) << "query #" << q;
            EXPECT_TRUE(answer.rows.empty()) << "query #" << q;
        }
        // The other metrics are read as ever.
        GroupedMetrics answer;
        ASSERT_EQ(result->queryMetrics({GB_ADDRESS, {add()}, 0, {}, {m_ids.effectiveTime}}, answer), TN_OK);
        const std::string m = std::to_string(m_ids.module);
        EXPECT_EQ(dump(answer), (Lines{m + "/0x1000: d0.5", m + "/0x1001: d0.25", m + "/0x1004: d1.75"}));
    }
}

// The writer keeps a source file's row under its id; a table made otherwise must still give each
// file its own text, never the text of the file whose row number the id happens to be.
TEST_F(CraftedResult, ASourceTextIsReadByTheFilesIdWhateverItsRowIs)
{
    const std::string recreated = "CREATE TABLE files (id INT PRIMARY KEY, name TEXT NOT NULL, path TEXT NOT NULL, "
                                  "text TEXT);"
                                  "INSERT INTO files (rowid, id, name, path, text) SELECT id + 1, id, name, path, text "
                                  "FROM source_files;"
                                  "INSERT INTO files (rowid, id, name, path, text) "
                                  "SELECT id, id + 100, 'other.c', '/src/other.c', 'int other;' FROM source_files;"
                                  "DROP TABLE source_files; ALTER TABLE files RENAME TO source_files;";
    const std::string withoutRowid = "CREATE TABLE files (id INTEGER PRIMARY KEY, name TEXT NOT NULL, path TEXT NOT "
                                     "NULL, text TEXT) WITHOUT ROWID;"
                                     "INSERT INTO files SELECT * FROM source_files;"
                                     "DROP TABLE source_files; ALTER TABLE files RENAME TO source_files;";
    for (const std::string& sql : {recreated, withoutRowid}) {
        const auto result = changed(sql);
        ASSERT_TRUE(result);
        std::wstring text;
        ASSERT_EQ(result->getSourceText(m_ids.sourceFile, text), TN_OK);
        EXPECT_EQ(text, tiny::kSourceText);
        Array<char> bytes;
        ASSERT_EQ(result->getSourceText(m_ids.sourceFile, bytes), TN_OK);
        EXPECT_EQ(std::string(bytes.data(), bytes.size()), utf8(tiny::kSourceText));
    }
    const auto result = changed(recreated);
    ASSERT_TRUE(result);
    std::wstring text;
    ASSERT_EQ(result->getSourceText(m_ids.sourceFile + 100, text), TN_OK);
    EXPECT_EQ(text, L"int other;");
}

// With the rows of the stored sums gone, a query that finds nothing tells damage (samples lie where
// it looks: refused) from a place without samples of its metrics and threads (an empty answer).
// The samples of binary "one": at 0x10 Loads of both threads, Stores of the first, Time of both;
// at 0x24 Stores of the second; at 0x14, past the end of an instruction, Loads of the first. A
// range holds its start address and not its end.
TEST(CraftedSums, AQueryThatFindsNothingIsRefusedOnlyWhereItsSamplesLie)
{
    TempDir dir;
    sums::Ids ids;
    ASSERT_EQ(sums::write(dir.path() / "written", ids), TN_OK);
    ASSERT_EQ(changedCopy(dir.path() / "written", dir.path() / "gone", "DELETE FROM place_sums; DELETE FROM line_sums"),
              "");
    const auto gone = openResult(dir.path() / "gone");
    ASSERT_TRUE(gone);
    const std::vector<std::int64_t> all, first{ids.first}, second{ids.second}, both{ids.first, ids.second},
        nobody{99};
    const struct {
        const char* what;
        std::uint64_t start, end;
        std::vector<std::int64_t> threads, metrics;
        bool sampled;
    } cases[] = {
        {"the range's start", 0x24, 0x25, all, {}, true},
        {"the range's end", 0x20, 0x24, all, {}, false},
        {"past the start, up to the end", 0x11, 0x24, all, {}, false},
        {"the thread sampled there", 0x24, 0x26, second, {}, true},
        {"another thread", 0x24, 0x26, first, {}, false},
        {"a thread that sampled nothing", 0x10, 0x30, nobody, {}, false},
        {"two threads, one sampled there", 0x24, 0x26, both, {}, true},
        {"the metric sampled there", 0x24, 0x26, all, {ids.stores}, true},
        {"a parent of the metric sampled there", 0x24, 0x26, all, {ids.events}, true},
        {"another metric", 0x24, 0x26, all, {ids.loads, ids.time}, false},
        {"a metric the thread did not sample there", 0x10, 0x11, second, {ids.stores}, false},
        {"a metric the thread sampled there", 0x10, 0x11, second, {ids.time}, true},
        {"two metrics the thread sampled there", 0x10, 0x12, first, {ids.time, ids.stores}, true},
        {"past the end of an instruction", 0x14, 0x20, first, {ids.loads}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const MetricQuery& query : {MetricQuery{GB_ADDRESS, {{ids.one, c.start, c.end}}, 0, c.threads, c.metrics},
                                         // The instructions have no line: nothing the lines add up.
                                         MetricQuery{GB_LINE, {{ids.one, c.start, c.end}}, 0, c.threads, c.metrics}}) {
            GroupedMetrics answer;
            const bool sampled = c.sampled && query.groupBy == GB_ADDRESS;
            EXPECT_EQ(gone->queryMetrics(query, answer), sampled ? TN_INVALID_DATA : TN_OK) << query.groupBy;
            EXPECT_TRUE(answer.rows.empty());
        }
    }
}

// The same question where the span is sampled at thousands of places by another thread: past a
// few thousand seeks the check walks the samples instead, and still finds a sample of the thread
// asked for at the span's last place (and not one at its end), by address, by the lines of the
// function and by the lines of the file.
TEST(CraftedSums, AQueryOverManySampledPlacesFindsTheOneSampleThatCounts)
{
    TempDir dir;
    constexpr std::uint64_t kPlaces = 6000, kStart = 0x1000, kEnd = kStart + 4 * kPlaces;
    ResultWriter w;
    ASSERT_EQ(w.create((dir.path() / "written").wstring(), L"Many places"), TN_OK);
    const std::int64_t time = w.addMetric({L"CPUTime", L"CPU Time", HT_TIME, VT_REAL, 0, std::nullopt});
    const std::int64_t module = w.addModule(L"wide", L"/opt/wide/bin/wide");
    const std::int64_t file = w.addSourceFile(L"wide.c", L"/src/wide/wide.c", std::nullopt);
    const std::int64_t function = w.addFunction(L"wide", file, 1, static_cast<std::int64_t>(kPlaces) + 1);
    w.addCodeRange(w.addFunctionInstance(function, module), {module, kStart, kEnd + 4});
    const std::int64_t busy = w.addThread(1, L"busy"), rare = w.addThread(2, L"rare"), idle = w.addThread(3, L"idle");
    for (std::uint64_t i = 0; i <= kPlaces; ++i) {
        const std::uint64_t rva = kStart + 4 * i;
        w.addInstruction({module, rva, 4, L"nop", L"", std::nullopt, file, i + 1});
        if (i < kPlaces)
            w.addSample(busy, module, rva, time, 1.0);
    }
    w.addSample(rare, module, kEnd - 4, time, 1.0); // the span's last place
    w.addSample(idle, module, kEnd, time, 1.0);     // its end
    ASSERT_EQ(w.commit(), TN_OK);
    ASSERT_EQ(changedCopy(dir.path() / "written", dir.path() / "gone", "DELETE FROM place_sums; DELETE FROM line_sums"),
              "");
    const auto gone = openResult(dir.path() / "gone");
    ASSERT_TRUE(gone);
    const struct {
        std::int64_t thread;
        bool sampled;
    } cases[] = {{rare, true}, {idle, false}, {99, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.thread);
        for (const MetricQuery& query : {MetricQuery{GB_ADDRESS, {{module, kStart, kEnd}}, 0, {c.thread}, {}},
                                         MetricQuery{GB_LINE, {{module, kStart, kEnd}}, 0, {c.thread}, {}}}) {
            GroupedMetrics answer;
            EXPECT_EQ(gone->queryMetrics(query, answer), c.sampled ? TN_INVALID_DATA : TN_OK) << query.groupBy;
            EXPECT_TRUE(answer.rows.empty());
        }
    }
    // By the file's lines: its every instruction has a line, so the thread that sampled the end
    // counts there too.
    for (std::int64_t thread : {rare, idle}) {
        GroupedMetrics answer;
        EXPECT_EQ(gone->queryMetrics(MetricQuery{GB_LINE, {}, file, {thread}, {}}, answer), TN_INVALID_DATA) << thread;
    }
    GroupedMetrics answer;
    EXPECT_EQ(gone->queryMetrics(MetricQuery{GB_LINE, {}, file, {99}, {}}, answer), TN_OK);
}
