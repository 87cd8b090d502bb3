// AggregatedRS: metric records linked onto the view's records by key, empty where no sample;
// address keys inside multi-byte instructions; duplicates; cancellation; concurrent readers.
#include "provider_test_util.h"

#include <algorithm>
#include <thread>

#include "quor/table.h"

using namespace brisel_test;
using namespace quor4_2;
using Lines = std::vector<std::string>;

namespace {

class Aggregation : public ProviderCase {
protected:
    sptr_t<AggregatedRS> aggregate(const sptr_t<IRecordSet>& base, const sptr_t<IRecordSet>& metrics, bool byAddress,
                                   bool sum = true)
    {
        sptr_t<AggregatedRS> out(new AggregatedRS(base, 0, metrics, byAddress, sum));
        EXPECT_EQ(out->init(sptr_t<IProgress>(new TestProgress)), QR_OK);
        return out;
    }
    sptr_t<IRecordSet> addInstructions() { return view(target(*m_first, L"function:add"), kInstructionLevel); }
};

TEST_F(Aggregation, AssemblyRecordsLineUpWithTheirInstructions)
{
    const auto metrics = query(recordSets(), L"function:add", kInstructionLevel, L"rva",
                               {{kModuleLevel, olmix2::variant_t(std::int64_t(m_ids.module))}});
    const auto linked = aggregate(addInstructions(), metrics, true);
    EXPECT_EQ(fieldNames(linked),
              (Lines{"CPUTime", "CPUTime:EffectiveTime", "CPUTime:SpinTime", "InstructionsRetired"}));
    EXPECT_EQ(fieldType(linked, 0), FT_TIME);
    EXPECT_EQ(rows(linked),
              (Lines{"d0.5 d0.5 - -", "d0.25 d0.25 - -", "d1.75 d1.75 - u1000", "- - - u500", "- - - -", "- - - -"}));
}

TEST_F(Aggregation, SourceRecordsAreEmptyWhereALineHasNoSample)
{
    const auto base = view(target(*m_first, L"function:add"), kSourceLineLevel);
    const auto metrics = query(recordSets(), L"", kSourceLineLevel, L"line",
                               {{kSourceFileLevel, olmix2::variant_t(std::int64_t(m_ids.sourceFile))}});
    const auto linked = aggregate(base, metrics, false);
    ASSERT_EQ(linked->getRecordCount(), 10u);
    const Lines all = rows(linked);
    EXPECT_EQ(all[0], "- - - -");
    EXPECT_EQ(all[1], "d0.75 d0.75 - -");
    EXPECT_EQ(all[2], "d1.75 d1.75 - u1500");
    EXPECT_EQ(all[7], "d3.5 - d3.5 u300");
    EXPECT_EQ(all[9], "- - - -");
}

TEST_F(Aggregation, KeysInsideAnInstructionCountForItOnlyByAddressRange)
{
    // 4098 lies inside the 3-byte instruction at 4097, 4105 inside the 4-byte one at 4103,
    // 4200 in no instruction of the view.
    const auto metrics = keyed({{4098, 1}, {4099, 2}, {4105, 4}, {4200, 8}});
    EXPECT_EQ(rows(aggregate(addInstructions(), metrics, true, true)), (Lines{"-", "u3", "-", "u4", "-", "-"}));
    EXPECT_EQ(rows(aggregate(addInstructions(), metrics, true, false)), (Lines{"-", "u1", "-", "u4", "-", "-"}));
    EXPECT_EQ(rows(aggregate(addInstructions(), metrics, false)), (Lines{"-", "-", "-", "-", "-", "-"}));
}

TEST_F(Aggregation, InitRefusesMisuseAndStopsWhenCancelled)
{
    const auto base = addInstructions();
    sptr_t<AggregatedRS> noMetrics(new AggregatedRS(base, 0, nullptr, true, true));
    EXPECT_EQ(noMetrics->init(nullptr), QR_INVALID_ARGUMENT);
    EXPECT_EQ(noMetrics->getFieldCount(), 0u);
    sptr_t<AggregatedRS> badKey(new AggregatedRS(base, 9, keyed({}), true, true));
    EXPECT_EQ(badKey->init(nullptr), QR_INVALID_ARGUMENT);

    sptr_t<TestProgress> progress(new TestProgress);
    progress->cancel = true;
    sptr_t<AggregatedRS> cancelled(new AggregatedRS(base, 0, keyed({{4096, 1}}), true, true));
    EXPECT_EQ(cancelled->init(progress), QR_CANCELLED);
    EXPECT_EQ(cancelled->getFieldCount(), 0u);

    sptr_t<AggregatedRS> once(new AggregatedRS(base, 0, keyed({{4096, 1}}), true, true));
    EXPECT_EQ(once->init(nullptr), QR_OK);
    EXPECT_EQ(once->init(nullptr), QR_INVALID_ARGUMENT);
    EXPECT_EQ(rows(once).front(), "u1");
}

TEST_F(Aggregation, AFieldKeepsItsValuesAfterTheRecordSetIsGone)
{
    sptr_t<IField> field;
    {
        const auto linked = aggregate(addInstructions(), keyed({{4100, 5}}), true);
        field = linked->getField(0);
    }
    EXPECT_EQ(cell(field->getValue(2)), "u5");
    EXPECT_EQ(cell(field->getValue(99)), "-");
}

// Readers on several threads share one record set while another thread builds a new aggregation
// over the same base, as the grid reads while an update runs.
TEST_F(Aggregation, ConcurrentReadersOfOneRecordSet)
{
    const auto base = addInstructions();
    const auto metrics = query(recordSets(), L"function:add", kInstructionLevel, L"rva",
                               {{kModuleLevel, olmix2::variant_t(std::int64_t(m_ids.module))}});
    const auto shared = aggregate(base, metrics, true);
    const Lines expected = rows(shared);
    const Lines expectedBase = rows(base);
    std::vector<std::thread> threads;
    std::vector<int> mismatches(6, 0);
    for (int t = 0; t < 5; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                if (rows(shared) != expected || rows(base) != expectedBase)
                    ++mismatches[std::size_t(t)];
            }
        });
    threads.emplace_back([&] {
        for (int round = 0; round < 20; ++round) {
            sptr_t<AggregatedRS> next(new AggregatedRS(base, 0, metrics, true, true));
            if (next->init(nullptr) != QR_OK || rows(next) != expected)
                ++mismatches[5];
        }
    });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(6, 0));
}

} // namespace

TEST_F(Aggregation, TypedColumnsLinkAsVariantsDo)
{
    // The provider's typed tables are linked by a walk over both key arrays; the answers must be
    // those of the general linking, whatever the order of the keys.
    const std::vector<std::vector<std::pair<std::uint64_t, std::uint64_t>>> metricSets = {
        {{4096, 1}, {4098, 2}, {4099, 4}, {4105, 8}, {4200, 16}},
        {{4000, 1}, {4097, 2}, {4097, 4}, {4103, 8}},
        {{4105, 1}, {4098, 2}, {4096, 4}},
        {{4096, 18446744073709551615ull}, {4096, 5}},
        {{4096, 1}, {4097, 2}, {4103, 4}, {4200, 8}},
        {{4097, 1}, {4098, 2}},
        {},
    };
    const auto base = addInstructions();
    for (std::size_t m = 0; m < metricSets.size(); ++m)
        for (bool byAddress : {true, false})
            for (bool sum : {true, false}) {
                SCOPED_TRACE("metrics #" + std::to_string(m) + (byAddress ? " by address" : " exact") +
                             (sum ? " summed" : " first"));
                EXPECT_EQ(rows(aggregate(base, keyedTyped(metricSets[m]), byAddress, sum)),
                          rows(aggregate(base, keyed(metricSets[m]), byAddress, sum)));
            }
}

namespace {

// An answer of times keyed by address, typed as the provider builds it or in variants.
sptr_t<IRecordSet> realAnswer(const std::vector<std::pair<std::uint64_t, double>>& rows, bool typed)
{
    auto table = std::make_shared<detail::Table>();
    table->columns = {{L"rva", FT_INTEGER, {}}, {L"Time", FT_TIME, {}}};
    for (const auto& [key, value] : rows) {
        if (typed) {
            table->columns[0].integers.push_back(key);
            table->columns[1].reals.push_back(value);
        } else {
            table->columns[0].values.emplace_back(key);
            table->columns[1].values.emplace_back(value);
        }
    }
    if (typed) {
        table->columns[0].storage = detail::ST_INTEGERS;
        table->columns[1].storage = detail::ST_REALS;
    }
    table->recordCount = rows.size();
    return detail::makeRecordSet(table);
}

} // namespace

TEST_F(Aggregation, ARealMinusZeroLinksAsInTheGeneralWay)
{
    // A typed answer whose real column holds -0 somewhere, linked with and without summing: the
    // typed linking must show what the general linking shows, wherever the -0 stands.
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> instructions = {{16, 2}, {18, 2}, {20, 4}, {24, 1}};
    const std::vector<std::vector<std::pair<std::uint64_t, double>>> answers = {
        {{16, -0.0}, {18, 1.5}, {24, 2.0}},
        {{16, 1.0}, {18, 2.0}, {20, 0.0}, {24, -0.0}},
        {{16, 0.0}, {17, -0.0}, {20, -0.0}, {21, 3.0}},
    };
    const auto typedView = instructionsAt(instructions, true);
    for (std::size_t a = 0; a < answers.size(); ++a)
        for (bool sum : {true, false}) {
            SCOPED_TRACE("answer #" + std::to_string(a) + (sum ? " summed" : " first"));
            EXPECT_EQ(rows(aggregate(typedView, realAnswer(answers[a], true), true, sum)),
                      rows(aggregate(typedView, realAnswer(answers[a], false), true, sum)));
        }
}

TEST_F(Aggregation, ALoneMinusZeroKeepsItsSignWhetherTheLinkBorrowsOrCopies)
{
    // With one answer record per instruction the linked records borrow the answer's columns; with
    // two on the instruction at 20 (added up) every value is copied into the view's own columns.
    // Either way the lone -0 at 16 reads -0, as the result gave it.
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> instructions = {{16, 2}, {18, 2}, {20, 4}, {24, 1}};
    const struct {
        std::vector<std::pair<std::uint64_t, double>> answer;
        Lines linked;
    } cases[] = {
        {{{16, -0.0}, {20, 1.0}}, {"d-0", "-", "d1", "-"}},
        {{{16, -0.0}, {20, 1.0}, {21, 2.0}}, {"d-0", "-", "d3", "-"}},
    };
    for (const auto& c : cases)
        for (bool typed : {true, false}) {
            SCOPED_TRACE(std::to_string(c.answer.size()) + " answer records" + (typed ? ", typed" : ", variants"));
            EXPECT_EQ(rows(aggregate(instructionsAt(instructions, true), realAnswer(c.answer, typed), true)), c.linked);
        }
}

TEST_F(Aggregation, AKeyAtAnInstructionsEndCountsForTheNextInstructionOnly)
{
    // Keys in variants take the general linking. An instruction's end address is where the next
    // one starts when they touch (18, 20, 24); after the one at 24 a gap follows (26), and the
    // one at 30 is the last (31).
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> instructions = {{16, 2}, {18, 2}, {20, 4}, {24, 2}, {30, 1}};
    const struct {
        std::uint64_t key;
        Lines linked;
    } cases[] = {
        {18, {"-", "u1", "-", "-", "-"}}, {20, {"-", "-", "u1", "-", "-"}}, {24, {"-", "-", "-", "u1", "-"}},
        {26, {"-", "-", "-", "-", "-"}},  {31, {"-", "-", "-", "-", "-"}},
    };
    for (const auto& c : cases)
        for (bool typedView : {false, true}) {
            SCOPED_TRACE("key " + std::to_string(c.key) + (typedView ? ", typed view" : ", view in variants"));
            EXPECT_EQ(rows(aggregate(instructionsAt(instructions, typedView), keyed({{c.key, 1}}), true)), c.linked);
        }
}

TEST_F(Aggregation, LongViewsLinkAsTheGeneralWayDoes)
{
    // 300 instructions of 1 to 4 bytes with a gap now and then: long enough for the walk to
    // count its way through windows and to gallop over long stretches without a key.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> instructions;
    std::uint64_t at = 16;
    for (std::uint64_t i = 0; i < 300; ++i) {
        const std::uint64_t size = 1 + i % 4;
        instructions.push_back({at, size});
        at += size + (i % 37 == 5 ? 8 : 0);
    }
    // Answers keyed at every n-th instruction start, one byte inside it, or both.
    auto every = [&](std::size_t step, std::uint64_t inside) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> keys;
        for (std::size_t i = 0; i < instructions.size(); i += step)
            keys.push_back({instructions[i].first + inside, i + 1});
        return keys;
    };
    std::vector<std::vector<std::pair<std::uint64_t, std::uint64_t>>> answers = {
        every(1, 0),
        every(2, 0),
        every(7, 1),
        every(16, 0),
        every(17, 0),
        every(18, 1),
        every(40, 0),
        every(150, 1),
        every(299, 0),
        // Before the first instruction, key 0, in a gap, past the last, and a sum at one place.
        {{0, 1}, {3, 2}, {instructions[5].first + 7, 4}, {instructions[299].first, 8}, {at + 100, 16}},
        {{instructions[100].first, 1}, {instructions[100].first, 2}, {instructions[101].first + 1, 4}},
    };
    const auto typedView = instructionsAt(instructions, true);
    const auto variantView = instructionsAt(instructions, false);
    for (std::size_t a = 0; a < answers.size(); ++a)
        for (bool byAddress : {true, false}) {
            SCOPED_TRACE("answer #" + std::to_string(a) + (byAddress ? " by address" : " exact"));
            const Lines linked = rows(aggregate(typedView, keyedTyped(answers[a]), byAddress));
            EXPECT_EQ(linked, rows(aggregate(variantView, keyed(answers[a]), byAddress)));
            // By address, every answer lands somewhere.
            if (byAddress) {
                EXPECT_NE(std::count(linked.begin(), linked.end(), "-"), std::ptrdiff_t(linked.size()));
            }
        }
}
