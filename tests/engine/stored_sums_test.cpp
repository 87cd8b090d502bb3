// The sums a result stores when it is written, against the same sums from its samples: every
// grouped query answers the same from a result with stored sums and from its copy in the first
// format (which has none and is read from the samples); damaged stored sums are refused, never
// added; and integer sums stop at the largest value instead of wrapping.

#include "engine/both_formats.h"
#include "engine/tiny_result_test.h"
#include "support/damaged_table.h"
#include "support/first_format.h"
#include "support/sums_result.h"
#include "tarn/packed_sums.h"
#include "tarn/result_writer.h"
#include "tarn/schema.h"

using namespace tarn_1_18;
using namespace brisel_test;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// An end far beyond the offsets the tiny result uses (near 0x1000), so a range from 0 to it takes
// in every instruction of the module.
constexpr std::uint64_t kWholeModuleEnd = std::uint64_t(1) << 62;

} // namespace

TEST(StoredSums, EveryGroupedQueryOfTheTinyResultAnswersAsTheSamplesDo)
{
    TempDir dir;
    tiny::Ids ids;
    ASSERT_EQ(tiny::write(dir.path() / "written", ids), TN_OK);
    BothFormats formats;
    // open takes the written directory and the directory for its first-format copy; the two are
    // then reached as stored and scanned, and expectSame asks both the same query.
    formats.open(dir.path() / "written", dir.path() / "first");

    const CodeRange add{ids.module, tiny::kAddStart, tiny::kAddEnd};
    const CodeRange spin{ids.module, tiny::kSpinStart, tiny::kSpinEnd};
    const CodeRange whole{ids.module, 0, kWholeModuleEnd};
    // The sample at 0x1002 lies inside the 3-byte instruction at 0x1001, the one at 0x1009 inside
    // the 4-byte one at 0x1007, the one at 0x100e in a gap.
    const std::vector<std::vector<CodeRange>> rangeSets = {
        {add}, {spin}, {spin, add}, {whole}, {{ids.module, 0x1002, 0x1008}}};
    // The same two threads appear in both orders, so the order in which threads are named must not
    // change a sum; ids 0 and 999 are asked alone as well.
    const std::vector<std::vector<std::int64_t>> threadSets = {{},
                                                               {ids.mainThread},
                                                               {ids.workerThread},
                                                               {ids.mainThread, ids.workerThread},
                                                               {ids.workerThread, ids.mainThread},
                                                               {0},
                                                               {999}};
    const std::vector<std::vector<std::int64_t>> metricSets = {
        {}, {ids.cpuTime}, {ids.instructionsRetired, ids.effectiveTime}, {ids.spinTime}};
    // asked counts comparisons: for each of the 7 thread sets and 4 metric sets, 5 range sets
    // times two groupings plus three more queries, 13 in all, so 364; found is the sum of what
    // expectSame returns for each.
    int found = 0, asked = 0;
    for (std::size_t t = 0; t < threadSets.size(); ++t) {
        for (std::size_t m = 0; m < metricSets.size(); ++m) {
            const std::string what = "threads #" + std::to_string(t) + ", metrics #" + std::to_string(m);
            for (std::size_t r = 0; r < rangeSets.size(); ++r) {
                // Each range set is asked twice, grouped by address and by line, so both groupings
                // are checked over the same code.
                found += formats.expectSame({GB_ADDRESS, rangeSets[r], 0, threadSets[t], metricSets[m]},
                                            what + ", by address in ranges #" + std::to_string(r));
                found += formats.expectSame({GB_LINE, rangeSets[r], 0, threadSets[t], metricSets[m]},
                                            what + ", by line in ranges #" + std::to_string(r));
                asked += 2;
            }
            found += formats.expectSame({GB_LINE, {}, ids.sourceFile, threadSets[t], metricSets[m]},
                                        what + ", by line of the file");
            // An id 100 past the real source file stands for a file the result does not hold; both
            // formats must agree on that answer too.
            found += formats.expectSame({GB_LINE, {}, ids.sourceFile + 100, threadSets[t], metricSets[m]},
                                        what + ", by line of an unknown file");
            found += formats.expectSame({GB_MODULE, {}, 0, threadSets[t], metricSets[m]}, what + ", by module");
            asked += 3;
        }
    }
    // Most of them find something, so the comparison is not one of empty answers.
    EXPECT_GT(found, asked / 2);

    // And the stored answers are the sums the fixture lists.
    GroupedMetrics answer;
    // Asking for effective time before instructions retired checks that values come back in the
    // order the query lists the metrics, not the order the metrics were added.
    ASSERT_EQ(
        formats.stored->queryMetrics({GB_ADDRESS, {add}, 0, {}, {ids.effectiveTime, ids.instructionsRetired}}, answer),
        TN_OK);
    const std::string m = std::to_string(ids.module);
    // "-" marks a metric with no sample at that address, so 0x1000 has time but no retired
    // instructions, and 0x1007 the reverse.
    EXPECT_EQ(dump(answer), (Lines{m + "/0x1000: d0.5 -", m + "/0x1001: d0.25 -", m + "/0x1004: d1.75 u1000",
                                   m + "/0x1007: - u500"}));
    ASSERT_EQ(formats.stored->queryMetrics(
                  {GB_MODULE, {}, 0, {}, {ids.effectiveTime, ids.spinTime, ids.instructionsRetired}}, answer),
              TN_OK);
    // Module grouping yields one row per module with key 0, holding the module's sums over all
    // threads.
    EXPECT_EQ(dump(answer), (Lines{m + "/0x0: d6.75 d3.5 u1807"}));
}

// Same comparison on the sums fixture, whose samples span two threads and several binaries, with
// integer metrics among them.
TEST(StoredSums, IntegerSumsOfSeveralThreadsAndBinariesAnswerAsTheSamplesDo)
{
    TempDir dir;
    sums::Ids ids;
    ASSERT_EQ(sums::write(dir.path() / "written", ids), TN_OK);
    BothFormats formats;
    formats.open(dir.path() / "written", dir.path() / "first");
    // Ranges cover a whole binary, a part of one (0x14 up to 0x20), and two binaries in one query.
    const std::vector<std::vector<CodeRange>> rangeSets = {
        {{ids.one, 0, 0x100}}, {{ids.one, 0x14, 0x20}}, {{ids.two, 0, 0x100}, {ids.otherOne, 0, 0x100}}};
    const std::vector<std::vector<std::int64_t>> threadSets = {{}, {ids.first}, {ids.second}, {ids.first, ids.second}};
    const std::vector<std::vector<std::int64_t>> metricSets = {{}, {ids.events}, {ids.stores, ids.time}};
    for (const auto& threads : threadSets)
        for (const auto& metrics : metricSets) {
            // Every range set, thread set and metric set meets every other, so no combination is
            // left to one format alone.
            for (const auto& ranges : rangeSets)
                formats.expectSame({GB_ADDRESS, ranges, 0, threads, metrics}, "by address");
            formats.expectSame({GB_MODULE, {}, 0, threads, metrics}, "by module");
        }
}

namespace {

// A result whose integer samples are each close to the largest 64-bit integer: two at one place
// of binary "m", one in another binary of that name.
struct HugeSamples {
    // Ids returned by the writer, kept so the test can name the metric and both modules in its
    // queries and expected rows.
    std::int64_t count = 0, first = 0, second = 0;
    status_t write(const fs::path& directory)
    {
        ResultWriter w;
        w.create(directory.wstring(), L"Huge");
        // VT_INTEGER makes Count an integer metric, so its sums are printed with "u" and must stop
        // at the largest 64-bit value.
        count = w.addMetric({L"Count", L"Count", HT_COUNT, VT_INTEGER, 0, std::nullopt});
        first = w.addModule(L"m", L"/bin/m");
        // Both modules share the name "m" but not the path, so their sums must stay in separate
        // rows.
        second = w.addModule(L"m", L"/opt/m");
        for (std::int64_t module : {first, second})
            w.addInstruction({module, 0x10, 4, L"nop", L"", std::nullopt, 0, 0});
        const std::int64_t thread = w.addThread(1, L"main");
        // 0x10 and 0x12 both fall in the 4-byte instruction at 0x10, so their 9e18 values meet in
        // one address row: 9e18 + 9e18 = 1.8e19, past the largest value of about 9.22e18.
        w.addSample(thread, first, 0x10, count, 9e18);
        w.addSample(thread, first, 0x12, count, 9e18);
        // The second module's single 9e18 fits, so its row shows the value unchanged; only the
        // first module is pushed to the limit.
        w.addSample(thread, second, 0x10, count, 9e18);
        return w.commit();
    }
};

} // namespace

TEST(StoredSums, IntegerSumsStopAtTheLargestValueInsteadOfWrapping)
{
    TempDir dir;
    HugeSamples huge;
    ASSERT_EQ(huge.write(dir.path() / "written"), TN_OK);
    BothFormats formats;
    formats.open(dir.path() / "written", dir.path() / "first");
    const std::string largest = std::to_string(std::numeric_limits<std::int64_t>::max());
    const std::string first = std::to_string(huge.first), second = std::to_string(huge.second);
    // Stored sums and sums read from the samples must both stop at the largest value, and at the
    // same row.
    for (const Result* result : {formats.stored.get(), formats.scanned.get()}) {
        GroupedMetrics answer;
        ASSERT_EQ(result->queryMetrics({GB_ADDRESS, {{huge.first, 0, 0x100}}, 0, {}, {}}, answer), TN_OK);
        EXPECT_EQ(dump(answer), Lines{first + "/0x10: u" + largest});
        ASSERT_EQ(result->queryMetrics({GB_MODULE, {}, 0, {}, {}}, answer), TN_OK);
        // The first module's row is the clamped sum of its two samples, the second's the
        // 9000000000000000000 it was given.
        EXPECT_EQ(dump(answer), (Lines{first + "/0x0: u" + largest, second + "/0x0: u9000000000000000000"}));
    }
}

TEST(StoredSums, IntegerSumsOfSeveralThreadsStopAtTheLargestValue)
{
    // Each thread's sum fits; only their sum, which the query adds up, passes the largest value.
    TempDir dir;
    ResultWriter w;
    w.create((dir.path() / "written").wstring(), L"Two threads");
    const std::int64_t count = w.addMetric({L"Count", L"Count", HT_COUNT, VT_INTEGER, 0, std::nullopt});
    const std::int64_t module = w.addModule(L"m", L"/bin/m");
    const std::int64_t file = w.addSourceFile(L"m.c", L"/src/m.c");
    w.addInstruction({module, 0x10, 4, L"nop", L"", std::nullopt, file, 3});
    const std::int64_t first = w.addThread(1, L"first"), second = w.addThread(2, L"second");
    w.addSample(first, module, 0x10, count, 5e18);
    // 0x11 lies inside the 4-byte instruction at 0x10, so both samples land in one address; each
    // thread's 5e18 fits, but together 1e19 passes the largest value.
    w.addSample(second, module, 0x11, count, 5e18);
    ASSERT_EQ(w.commit(), TN_OK);
    BothFormats formats;
    formats.open(dir.path() / "written", dir.path() / "first");
    const std::string largest = std::to_string(std::numeric_limits<std::int64_t>::max());
    const std::string m = std::to_string(module), f = std::to_string(file);
    // Both threads named and no thread named must clamp alike; the empty list takes in every
    // thread.
    for (const auto& threads : {std::vector<std::int64_t>{first, second}, std::vector<std::int64_t>{}}) {
        SCOPED_TRACE(threads.empty() ? "every thread" : "both threads named");
        for (const Result* result : {formats.stored.get(), formats.scanned.get()}) {
            GroupedMetrics answer;
            ASSERT_EQ(result->queryMetrics({GB_ADDRESS, {{module, 0, 0x100}}, 0, threads, {}}, answer), TN_OK);
            EXPECT_EQ(dump(answer), Lines{m + "/0x10: u" + largest});
            ASSERT_EQ(result->queryMetrics({GB_LINE, {}, file, threads, {}}, answer), TN_OK);
            // Line keys are printed in decimal, so the row reads "file/3".
            EXPECT_EQ(dump(answer, false), Lines{f + "/3: u" + largest});
            ASSERT_EQ(result->queryMetrics({GB_MODULE, {}, 0, threads, {}}, answer), TN_OK);
            EXPECT_EQ(dump(answer), Lines{m + "/0x0: u" + largest});
        }
    }
}

TEST(StoredSums, DamagedStoredSumsAreRefusedNeverAdded)
{
    TempDir dir;
    tiny::Ids ids;
    const fs::path written = dir.path() / "written";
    ASSERT_EQ(tiny::write(written, ids), TN_OK);
    const CodeRange add{ids.module, tiny::kAddStart, tiny::kAddEnd};
    // Each query below reads a different stored table: places for an address, places of one thread
    // for a line in a range, line sums for a whole file, module sums for modules.
    const MetricQuery byAddress{GB_ADDRESS, {add}, 0, {}, {}};
    const MetricQuery byLine{GB_LINE, {add}, 0, {ids.mainThread}, {}};
    const MetricQuery byFile{GB_LINE, {}, ids.sourceFile, {}, {}};
    const MetricQuery byModule{GB_MODULE, {}, 0, {}, {}};
    struct Case {
        const char* what;
        std::string sql;
        MetricQuery query;
    };
    using tnb_1_18::packed::Entry;
    using tnb_1_18::packed::kInteger;
    using tnb_1_18::packed::kReal;
    // Turns raw bytes into an SQL blob literal, two uppercase hex digits per byte with the high
    // half first, so a byte 0x3A becomes "3A".
    auto hex = [](const std::string& bytes) {
        std::string literal = "x'";
        for (unsigned char byte : bytes) {
            const char* digits = "0123456789ABCDEF";
            literal += digits[byte >> 4];
            literal += digits[byte & 15];
        }
        return literal + "'";
    };
    // A block of places as an SQL blob literal: each place's key and its entries, then their number.
    auto block = [&hex](const std::vector<std::pair<std::uint64_t, std::vector<Entry>>>& places) {
        std::string bytes;
        for (const auto& [key, entries] : places) {
            // Each place records how many entries follow it, and the block ends with the number of
            // places, so a reader can check both counts.
            tnb_1_18::packed::appendPlace(bytes, key, entries.size());
            for (const Entry& entry : entries)
                tnb_1_18::packed::append(bytes, entry);
        }
        tnb_1_18::packed::appendBlockEnd(bytes, places.size());
        return hex(bytes);
    };
    // Fields are set one by one so a case can pair any kind with any value, such as kind 9 or a
    // negative integer.
    auto entry = [](std::int64_t metric, unsigned char kind, std::int64_t integer, double real) {
        Entry e;
        e.metricId = metric;
        e.kind = kind;
        e.integer = integer;
        e.real = real;
        return e;
    };
    // A place inside the add range, so a block holding it is read by the address query.
    const std::uint64_t place = tiny::kAddStart + 4;
    // The block number is the place shifted right by kPlaceBlockBits; the damage goes to the row
    // with thread_id 0 of that block, and the queries that name no thread are still expected to
    // fail on it.
    const std::string firstBlock =
        " WHERE thread_id = 0 AND block = " + std::to_string(place >> tnb_1_18::schema::kPlaceBlockBits);
    const Entry count = entry(ids.instructionsRetired, kInteger, 5, 0);
    const std::uint64_t lastPlace = 0x102c;
    // A valid real entry, used twice for one place so that only the repetition is wrong.
    const Entry time = entry(ids.effectiveTime, kReal, 0, 0.25);
    const Case cases[] = {
        {"text instead of the packed places", "UPDATE place_sums SET places = 'x'" + firstBlock, byAddress},
        {"a cut place", "UPDATE place_sums SET places = substr(places, 1, 16)" + firstBlock, byAddress},
        {"an unknown kind",
         "UPDATE place_sums SET places = " + block({{place, {entry(ids.instructionsRetired, 9, 5, 0)}}}) +
             firstBlock,
         byAddress},
        {"a fraction for an integer metric",
         "UPDATE place_sums SET places = " + block({{place, {entry(ids.instructionsRetired, kReal, 0, 2.5)}}}) +
             firstBlock,
         byAddress},
        {"a negative count",
         "UPDATE place_sums SET places = " + block({{place, {entry(ids.instructionsRetired, kInteger, -5, 0)}}}) +
             firstBlock,
         byAddress},
        {"places out of order",
         "UPDATE place_sums SET places = " + block({{place, {count}}, {place - 1, {count}}}) + firstBlock, byAddress},
        // The block's last sampled place (nothing sampled follows it in the block), twice.
        {"a place named twice",
         "UPDATE place_sums SET places = " + block({{lastPlace, {time}}, {lastPlace, {time}}}) + firstBlock,
         {GB_ADDRESS, {{ids.module, tiny::kSpinStart, tiny::kSpinEnd}}, 0, {}, {}}},
        {"a place in another block",
         "UPDATE place_sums SET places = " +
             block({{place + (std::uint64_t(1) << tnb_1_18::schema::kPlaceBlockBits), {count}}}) + firstBlock,
         byAddress},
        {"an infinite time",
         "UPDATE place_sums SET places = " + block({{place, {entry(ids.effectiveTime, kReal, 0, 1e308 * 10)}}}) +
             " WHERE thread_id = " + std::to_string(ids.mainThread),
         byLine},
        {"text in the line sums", "UPDATE line_sums SET places = 'x'", byFile},
        {"a cut entry in the module sums", "UPDATE module_sums SET sums = substr(sums, 2)", byModule},
    };
    // Each case damages a fresh copy of the intact result, so one case's damage never hides or
    // causes another's failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.path() / "damaged");
        // An empty string from changedCopy means the copy was made and the statement ran.
        ASSERT_EQ(changedCopy(written, dir.path() / "damaged", c.sql.c_str()), "");
        const auto result = openResult(dir.path() / "damaged");
        ASSERT_TRUE(result);
        GroupedMetrics answer;
        // TN_INVALID_DATA, not an answer, and no rows at all: a damaged block must not give a
        // partial or wrong sum.
        EXPECT_EQ(result->queryMetrics(c.query, answer), TN_INVALID_DATA);
        EXPECT_TRUE(answer.rows.empty());
    }
}

TEST(StoredSums, ADamagedPageOfTheStoredSumsGivesTheCorruptCode)
{
    TempDir dir;
    tiny::Ids ids;
    const fs::path written = dir.path() / "written";
    ASSERT_EQ(tiny::write(written, ids), TN_OK);
    // Here the file itself is damaged at a page of place_sums rather than its contents being
    // rewritten, so the query is expected to give TN_CORRUPT instead of TN_INVALID_DATA.
    damageTable(written / "result.db", "place_sums");
    const auto result = openResult(written);
    ASSERT_TRUE(result);
    GroupedMetrics answer;
    EXPECT_EQ(result->queryMetrics({GB_ADDRESS, {{ids.module, tiny::kAddStart, tiny::kAddEnd}}, 0, {}, {}}, answer),
              TN_CORRUPT);
    EXPECT_TRUE(answer.rows.empty());
}

TEST(StoredSums, BlocksKeptInTheTreeOfTheirKeyAnswerAsBlocksKeptByRowid)
{
    // Results of this format written before the blocks were kept by rowid hold them in the tree
    // of their primary key (WITHOUT ROWID); the same statements read both.
    TempDir dir;
    tiny::Ids ids;
    const fs::path written = dir.path() / "written";
    ASSERT_EQ(tiny::write(written, ids), TN_OK);
    // Each table is rebuilt with the same columns but WITHOUT ROWID, filled by copying every row,
    // and renamed back, so only the way rows are kept differs.
    ASSERT_EQ(changedCopy(
                  written, dir.path() / "keyed",
                  "CREATE TABLE keyed_places (thread_id INTEGER NOT NULL, module_id INTEGER NOT NULL, block INTEGER "
                  "NOT NULL, places BLOB NOT NULL, PRIMARY KEY (thread_id, module_id, block)) WITHOUT ROWID;"
                  "INSERT INTO keyed_places SELECT * FROM place_sums; DROP TABLE place_sums;"
                  "ALTER TABLE keyed_places RENAME TO place_sums;"
                  "CREATE TABLE keyed_lines (thread_id INTEGER NOT NULL, source_file_id INTEGER NOT NULL, block "
                  "INTEGER NOT NULL, places BLOB NOT NULL, PRIMARY KEY (thread_id, source_file_id, block)) WITHOUT "
                  "ROWID;"
                  "INSERT INTO keyed_lines SELECT * FROM line_sums; DROP TABLE line_sums;"
                  "ALTER TABLE keyed_lines RENAME TO line_sums;"),
              "");
    const auto byRowid = openResult(written);
    const auto keyed = openResult(dir.path() / "keyed");
    ASSERT_TRUE(byRowid && keyed);
    // The copy must still read as the current format, or it would be answered from its samples and
    // the comparison would not test reading keyed blocks.
    ASSERT_EQ(keyed->get_database()->formatVersion(), tnb_1_18::schema::kFormatVersion);
    const CodeRange add{ids.module, tiny::kAddStart, tiny::kAddEnd};
    const CodeRange whole{ids.module, 0, kWholeModuleEnd};
    const MetricQuery queries[] = {{GB_ADDRESS, {add}, 0, {}, {}},
                                   {GB_ADDRESS, {whole}, 0, {ids.workerThread}, {}},
                                   {GB_LINE, {add}, 0, {ids.mainThread}, {}},
                                   {GB_LINE, {}, ids.sourceFile, {}, {}},
                                   {GB_LINE, {}, ids.sourceFile, {ids.workerThread}, {ids.cpuTime}},
                                   {GB_MODULE, {}, 0, {}, {}}};
    for (const MetricQuery& query : queries) {
        GroupedMetrics fromKeyed, fromRowid;
        ASSERT_EQ(keyed->queryMetrics(query, fromKeyed), TN_OK);
        ASSERT_EQ(byRowid->queryMetrics(query, fromRowid), TN_OK);
        // The answer must hold rows, so two empty answers cannot pass as equal.
        EXPECT_FALSE(fromRowid.rows.empty());
        EXPECT_EQ(dump(fromKeyed), dump(fromRowid));
    }
}

TEST(StoredSums, ASecondFormatResultIsReadFromItsSamples)
{
    // Version 2 stored one place per row under other column names; a reader of version 3 must
    // not take those rows for its own, whatever they hold.
    TempDir dir;
    tiny::Ids ids;
    const fs::path written = dir.path() / "written";
    ASSERT_EQ(tiny::write(written, ids), TN_OK);
    BothFormats formats;
    formats.open(written, dir.path() / "first");
    // The current sum tables are swapped for version-2 ones holding one-byte rows, and the version
    // in meta is set to 2.
    ASSERT_EQ(changedCopy(
                  written, dir.path() / "second",
                  "DROP TABLE place_sums; DROP TABLE line_sums; DROP TABLE module_sums;"
                  "CREATE TABLE place_sums (thread_id, module_id, insn_rva, sums, PRIMARY KEY (thread_id, module_id, "
                  "insn_rva)) WITHOUT ROWID;"
                  "CREATE TABLE line_sums (thread_id, source_file_id, line, sums, PRIMARY KEY (thread_id, "
                  "source_file_id, line)) WITHOUT ROWID;"
                  "CREATE TABLE module_sums (thread_id, module_id, sums, PRIMARY KEY (thread_id, module_id)) "
                  "WITHOUT ROWID;"
                  "INSERT INTO place_sums VALUES (0, 1, 4096, x'00');"
                  "INSERT INTO module_sums VALUES (0, 1, x'00');"
                  "UPDATE meta SET value = '2' WHERE key = 'format_version'"),
              "");
    const auto second = openResult(dir.path() / "second");
    ASSERT_TRUE(second);
    // The reader must see version 2, which is what makes it answer from the samples.
    EXPECT_EQ(second->get_database()->formatVersion(), 2);
    const CodeRange add{ids.module, tiny::kAddStart, tiny::kAddEnd};
    const MetricQuery queries[] = {{GB_ADDRESS, {add}, 0, {}, {}},
                                   {GB_LINE, {add}, 0, {ids.mainThread}, {}},
                                   {GB_LINE, {}, ids.sourceFile, {}, {}},
                                   {GB_MODULE, {}, 0, {}, {}}};
    for (const MetricQuery& query : queries) {
        GroupedMetrics fromSecond, fromFirst;
        ASSERT_EQ(second->queryMetrics(query, fromSecond), TN_OK);
        // The first-format copy is read from its samples, so it is the reference for what a
        // version-2 result must answer.
        ASSERT_EQ(formats.scanned->queryMetrics(query, fromFirst), TN_OK);
        EXPECT_FALSE(fromFirst.rows.empty());
        // Equal answers show the version-2 rows were ignored, since their one-byte sums could not
        // give these rows.
        EXPECT_EQ(dump(fromSecond), dump(fromFirst));
    }
}
