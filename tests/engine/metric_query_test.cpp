#include "engine/tiny_result_test.h"

using namespace tarn_1_18;
using namespace brisel_test;
using Lines = std::vector<std::string>;

class MetricQueryTest : public TinyResultTest {
protected:
    GroupedMetrics run(MetricQuery query)
    {
        GroupedMetrics out;
        EXPECT_EQ(m_result->queryMetrics(query, out), TN_OK);
        return out;
    }
    CodeRange addRange() const { return {m_ids.module, tiny::kAddStart, tiny::kAddEnd}; }
    CodeRange spinRange() const { return {m_ids.module, tiny::kSpinStart, tiny::kSpinEnd}; }
    std::string m() const { return group(m_ids.module); }
    std::string f() const { return group(m_ids.sourceFile); }
};

// Leaf columns in tree order: EffectiveTime, SpinTime, InstructionsRetired.
TEST_F(MetricQueryTest, SumsPerInstructionOfAFunctionInstance)
{
    const GroupedMetrics add = run({GB_ADDRESS, {addRange()}, 0, {}, {}});
    EXPECT_EQ(add.metricIds,
              (std::vector<std::int64_t>{m_ids.effectiveTime, m_ids.spinTime, m_ids.instructionsRetired}));
    EXPECT_EQ(dump(add), (Lines{m() + "/0x1000: d0.5 - -", m() + "/0x1001: d0.25 - -", m() + "/0x1004: d1.75 - u1000",
                                m() + "/0x1007: - - u500"}));

    const GroupedMetrics spin = run({GB_ADDRESS, {spinRange()}, 0, {}, {}});
    EXPECT_EQ(dump(spin), (Lines{m() + "/0x1024: - d2 -", m() + "/0x1029: - d1.5 u300", m() + "/0x102c: d0.25 - -"}));
}

TEST_F(MetricQueryTest, SampleInsideAMultiByteInstructionCountsForThatInstruction)
{
    // 0x1002 lies in the 3-byte instruction at 0x1001, 0x1009 in the 4-byte one at 0x1007,
    // 0x102e in the 8-byte one at 0x102c; 0x100e lies in no instruction and counts for none.
    const GroupedMetrics both = run({GB_ADDRESS, {addRange(), spinRange()}, 0, {}, {}});
    EXPECT_NE(both.find(m_ids.module, 0x1001), nullptr);
    EXPECT_NE(both.find(m_ids.module, 0x1007), nullptr);
    EXPECT_NE(both.find(m_ids.module, 0x102c), nullptr);
    for (std::uint64_t inside : {0x1002, 0x1009, 0x100e, 0x102e})
        EXPECT_EQ(both.find(m_ids.module, inside), nullptr) << std::hex << inside;
    EXPECT_EQ(both.rows.size(), 7u);
}

TEST_F(MetricQueryTest, SumsPerSourceLine)
{
    // Over a function's code: the lines of its instructions only.
    EXPECT_EQ(dump(run({GB_LINE, {addRange()}, 0, {}, {}}), false),
              (Lines{f() + "/2: d0.75 - -", f() + "/3: d1.75 - u1500"}));
    // Over a whole file: every function's lines; the instruction without a line counts nowhere.
    EXPECT_EQ(dump(run({GB_LINE, {}, m_ids.sourceFile, {}, {}}), false),
              (Lines{f() + "/2: d0.75 - -", f() + "/3: d1.75 - u1500", f() + "/8: - d3.5 u300"}));
}

TEST_F(MetricQueryTest, ModuleTotalsCountEverySampleAndParentsSumTheirLeaves)
{
    const GroupedMetrics totals =
        run({GB_MODULE, {}, 0, {}, {m_ids.cpuTime, m_ids.instructionsRetired, m_ids.effectiveTime}});
    ASSERT_EQ(totals.rows.size(), 1u);
    const auto& values = totals.rows[0].values;
    EXPECT_EQ(values[0], olmix2::variant_t(tiny::kTotalEffective + tiny::kTotalSpin));
    EXPECT_EQ(values[1], olmix2::variant_t(static_cast<unsigned long long>(tiny::kTotalInstructions)));
    EXPECT_EQ(values[2], olmix2::variant_t(tiny::kTotalEffective));
    EXPECT_EQ(totals.rows[0].group, m_ids.module);
}

TEST_F(MetricQueryTest, ThreadFilterKeepsOnlyThoseThreads)
{
    EXPECT_EQ(dump(run({GB_ADDRESS, {addRange()}, 0, {m_ids.workerThread}, {}})), (Lines{m() + "/0x1004: d0.75 - -"}));
    EXPECT_EQ(dump(run({GB_LINE, {addRange()}, 0, {m_ids.mainThread}, {}}), false),
              (Lines{f() + "/2: d0.75 - -", f() + "/3: d1 - u1500"}));
    EXPECT_EQ(dump(run({GB_ADDRESS, {addRange()}, 0, {m_ids.mainThread, m_ids.workerThread}, {}})),
              dump(run({GB_ADDRESS, {addRange()}, 0, {}, {}})));
}

TEST_F(MetricQueryTest, OverlappingRangesCountSamplesOnce)
{
    const CodeRange firstHalf{m_ids.module, 0x1000, 0x1008};
    EXPECT_EQ(dump(run({GB_ADDRESS, {addRange(), firstHalf, addRange()}, 0, {}, {}})),
              dump(run({GB_ADDRESS, {addRange()}, 0, {}, {}})));
}

TEST_F(MetricQueryTest, QueriesThatCannotBeAnsweredSaySo)
{
    struct Case {
        const char* what;
        MetricQuery query;
        status_t expected;
    };
    const Case cases[] = {
        {"by address without code", {GB_ADDRESS, {}, 0, {}, {}}, TN_INVALID_ARGUMENT},
        {"by line without code or file", {GB_LINE, {}, 0, {}, {}}, TN_INVALID_ARGUMENT},
        {"unknown grouping", {static_cast<group_by_t>(9), {addRange()}, 0, {}, {}}, TN_INVALID_ARGUMENT},
        {"unknown metric", {GB_ADDRESS, {addRange()}, 0, {}, {12345}}, TN_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GroupedMetrics out;
        out.rows.resize(3);
        EXPECT_EQ(m_result->queryMetrics(c.query, out), c.expected);
        EXPECT_TRUE(out.rows.empty());
    }
}

TEST_F(MetricQueryTest, PlacesArrivingOutOfOrderAcrossThreadsAndRangesSumAsOne)
{
    // The worker's samples come first and lie after some of main's, and the ranges are given in
    // descending order: places arrive out of order and must still sum into one ascending answer.
    const GroupedMetrics all = run({GB_ADDRESS, {addRange(), spinRange()}, 0, {}, {}});
    const GroupedMetrics mixed =
        run({GB_ADDRESS, {spinRange(), addRange()}, 0, {m_ids.workerThread, m_ids.mainThread}, {}});
    EXPECT_EQ(dump(mixed), dump(all));
    const GroupedMetrics lines =
        run({GB_LINE, {spinRange(), addRange()}, 0, {m_ids.workerThread, m_ids.mainThread}, {}});
    EXPECT_EQ(dump(lines), dump(run({GB_LINE, {addRange(), spinRange()}, 0, {}, {}})));
}
