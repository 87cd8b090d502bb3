// Hotspot navigation over the DOI column and the column extremes with the bars' scale.
#include <gtest/gtest.h>

#include <functional>

#include "model/model_test_support.h"

using namespace brisel_test;
using vantri_1_4::ColumnHierarchy;

namespace {

// One count column "A" holding the given values, row per value, A the DOI column; hotspot
// records computed for the given window (all rows by default).
class HotspotTest : public ::testing::Test {
protected:
    // Fills the model with one row per value and computes the hotspot records for the rows from
    // first on, count of them. A count of 0 takes every row, as the window-less cases show by
    // walking all six rows.
    void build(std::vector<olmix2::variant_t> values, int first = 0, int count = 0)
    {
        ColumnHierarchy columns;
        addMetric(columns, L"A", quor4_2::FT_COUNT);
        m_model.setColumnHierarchy(columns);
        m_model.m_rows = int(values.size());
        MemoryRecordSet* data = new MemoryRecordSet;
        data->add(L"A", quor4_2::FT_COUNT, std::move(values));
        // share yields the olmix2::sptr_t that loadData takes, so the raw pointer from new is not
        // deleted here.
        m_model.loadData(share(data), nullptr);
        m_model.setRowWindow(first, count);
        // The records are computed before the DOI column is chosen. Choosing a column that has no
        // records answers no row, as the "before the first computation" situation below shows.
        m_model.computeHotspotRows();
        m_model.selectDoiColumn(0);
    }

    TestModel m_model;
};

} // namespace

TEST_F(HotspotTest, NextAndPreviousWalkTheHotspotOrderBothWays)
{
    // Row 0 holds zero and does not count. The other rows rank 5, 5, 3, 3, 1, at rows 1, 3, 2, 4
    // and 5.
    build(ints({0, 5, 3, 5, 3, 1}));
    // The largest is the first row of the greatest value (row 1, not row 3), and the smallest is
    // the row of the least value 1.
    EXPECT_EQ(m_model.getLargestHotspot(), 1);
    EXPECT_EQ(m_model.getSmallestHotspot(), 5);

    std::vector<int> forward{m_model.getLargestHotspot()};
    // The cap of 10 ends the walk should the moves ever cycle. With five counting rows, the walk
    // stops at -1 after four moves.
    while (forward.size() < 10 && m_model.findNextHotspot(forward.back()) != -1)
        forward.push_back(m_model.findNextHotspot(forward.back()));
    // Values go in descending order, and equal values by ascending row: 5 at rows 1 then 3, 3 at
    // rows 2 then 4, then 1 at row 5.
    EXPECT_EQ(forward, (std::vector<int>{1, 3, 2, 4, 5}));
    std::vector<int> backward{m_model.getSmallestHotspot()};
    while (backward.size() < 10 && m_model.findPreviousHotspot(backward.back()) != -1)
        backward.push_back(m_model.findPreviousHotspot(backward.back()));
    // Previous walks the exact reverse, so equal values come by descending row.
    EXPECT_EQ(backward, (std::vector<int>{5, 4, 2, 3, 1}));

    // From a row whose value does not count, or from no row, there is no move.
    for (int row : {0, -1, 6}) {
        // Row 0 holds a value that does not count, while -1 and 6 lie outside the six rows.
        EXPECT_EQ(m_model.findNextHotspot(row), -1) << row;
        EXPECT_EQ(m_model.findPreviousHotspot(row), -1) << row;
    }
}

TEST_F(HotspotTest, TheToolsAreEnabledWhereAMoveLeadsElsewhere)
{
    build(ints({0, 5, 3, 5, 3, 1}));
    struct CanGo {
        int row;
        bool largest, smallest, next, previous;
    };
    // Largest is off only at row 1, which already is the largest, and smallest only at row 5. Next
    // is off at the end of the order (row 5) and previous at its start (row 1). Rows -1, 0 and 6
    // can jump to either extreme but cannot step.
    const CanGo cases[] = {
        {-1, true, true, false, false}, {0, true, true, false, false}, {1, false, true, true, false},
        {2, true, true, true, true},    {3, true, true, true, true},   {4, true, true, true, true},
        {5, true, false, false, true},  {6, true, true, false, false},
    };
    for (const CanGo& c : cases) {
        EXPECT_EQ(m_model.canGoToLargestHotspot(c.row), c.largest) << c.row;
        EXPECT_EQ(m_model.canGoToSmallestHotspot(c.row), c.smallest) << c.row;
        EXPECT_EQ(m_model.canGoToNextHotspot(c.row), c.next) << c.row;
        EXPECT_EQ(m_model.canGoToPreviousHotspot(c.row), c.previous) << c.row;
    }
}

TEST_F(HotspotTest, OnlyTheRowsOfTheWindowAreWalked)
{
    // The window holds rows 2, 3 and 4, with values 3, 5 and 3.
    build(ints({0, 5, 3, 5, 3, 1}), 2, 3);
    // Row 3 has the only 5 inside the window. Of the two 3s, the later row, 4, is the smallest.
    EXPECT_EQ(m_model.getLargestHotspot(), 3);
    EXPECT_EQ(m_model.getSmallestHotspot(), 4);
    // The start may lie outside the window; the rows searched may not.
    EXPECT_EQ(m_model.findNextHotspot(1), 3);
    // Row 1 holds 5 like row 3 but lies before it, so the next row is 3. From 3 the walk goes to
    // 2, then 4, and past 4 there is none.
    EXPECT_EQ(m_model.findNextHotspot(3), 2);
    EXPECT_EQ(m_model.findNextHotspot(4), -1);
    EXPECT_EQ(m_model.findPreviousHotspot(2), 3);
    // Though findNextHotspot(1) finds row 3, the can-go checks answer false for rows 1 and 5,
    // which lie outside the window.
    EXPECT_FALSE(m_model.canGoToNextHotspot(1));
    EXPECT_FALSE(m_model.canGoToPreviousHotspot(5));
}

TEST_F(HotspotTest, EqualValuesGoByRowAndMixedTagsFollowTheValueOrder)
{
    // 2.5 (double) ranks below the integer 3 and above the integer 2; empty values do not count.
    build({olmix2::variant_t(std::int32_t(2)), olmix2::variant_t(), olmix2::variant_t(2.5),
           olmix2::variant_t(std::int32_t(3)), olmix2::variant_t(std::int32_t(2)), olmix2::variant_t(0.0)});
    // The values rank 3 (row 3), 2.5 (row 2), then 2 (rows 0 and 4). Row 1 is empty and row 5 is a
    // zero double, so neither counts. The largest is row 3, and the smallest is the later 2, row
    // 4.
    EXPECT_EQ(m_model.getLargestHotspot(), 3);
    EXPECT_EQ(m_model.getSmallestHotspot(), 4);
    // Next walks 3 → 2 → 0 → 4, and previous from 4 goes back 0 → 2, so equal values of mixed tags
    // still go by row.
    EXPECT_EQ(m_model.findNextHotspot(3), 2);
    EXPECT_EQ(m_model.findNextHotspot(2), 0);
    EXPECT_EQ(m_model.findNextHotspot(0), 4);
    EXPECT_EQ(m_model.findPreviousHotspot(4), 0);
    EXPECT_EQ(m_model.findPreviousHotspot(0), 2);
}

TEST_F(HotspotTest, ADoiColumnWithoutHotspotRecordAnswersNoRow)
{
    struct Situation {
        const char* what;
        std::function<void(TestModel&)> make;
    };
    // Sets column A alone, or A and B, as the hierarchy. This lets a situation compute records for
    // one column count and then select a column under another.
    const auto columnsAB = [](TestModel& m, bool withB) {
        ColumnHierarchy columns;
        addMetric(columns, L"A", quor4_2::FT_COUNT);
        if (withB)
            addMetric(columns, L"B", quor4_2::FT_COUNT);
        m.setColumnHierarchy(columns);
    };
    const Situation situations[] = {
        {"no DOI column", [](TestModel&) {}},
        {"a DOI column set on no columns", [](TestModel& m) { m.setDoi(vantri_1_4::DoiDescriptor()); }},
        {"before the first computation",
         [&](TestModel& m) {
             columnsAB(m, false);
             m.selectDoiColumn(0);
         }},
        {"DOI column past the records after a column change",
         [&](TestModel& m) {
             columnsAB(m, false);
             m.computeHotspotRows();
             columnsAB(m, true);
             m.selectDoiColumn(1);
         }},
        {"an empty record set",
         [&](TestModel& m) {
             // An empty record set gives no row to record, so even a computed, selected column has
             // no hotspot.
             columnsAB(m, false);
             m.loadData(share(new MemoryRecordSet), nullptr);
             m.setRowWindow(0, 0);
             m.computeHotspotRows();
             m.selectDoiColumn(0);
         }},
    };
    for (const Situation& s : situations) {
        SCOPED_TRACE(s.what);
        TestModel model;
        s.make(model);
        EXPECT_EQ(model.getLargestHotspot(), -1);
        EXPECT_EQ(model.getSmallestHotspot(), -1);
        // Rows -1, 0 and 1 cover no row, the first row and a later row, and no start may find a
        // move.
        for (int row : {-1, 0, 1}) {
            EXPECT_EQ(model.findNextHotspot(row), -1);
            EXPECT_EQ(model.findPreviousHotspot(row), -1);
            EXPECT_FALSE(model.canGoToLargestHotspot(row));
            EXPECT_FALSE(model.canGoToSmallestHotspot(row));
            EXPECT_FALSE(model.canGoToNextHotspot(row));
            EXPECT_FALSE(model.canGoToPreviousHotspot(row));
        }
    }
}

TEST(ColumnExtremes, AGroupSharesTheExtremesOfItsSums)
{
    TestModel model;
    // m_addTextColumn adds the view's own "Source" column. Its preset m_greatest must survive
    // computeColumnExtremes.
    model.m_addTextColumn = true;
    ColumnHierarchy columns;
    addMetric(columns, L"G:X", quor4_2::FT_COUNT);
    addMetric(columns, L"G:Y", quor4_2::FT_COUNT);
    addMetric(columns, L"G:Z", quor4_2::FT_COUNT); // never a value
    addMetric(columns, L"Nothing", quor4_2::FT_COUNT);
    model.setColumnHierarchy(columns);
    MemoryRecordSet* data = new MemoryRecordSet;
    // Group G sums X and Y per row: 3+4=7, 0+0=0 and 4+0=4. Z never gets a value.
    data->add(L"G:X", quor4_2::FT_COUNT, ints({3, 0, 4})).add(L"G:Y", quor4_2::FT_COUNT, ints({4, 0, 0}));
    data->add(L"Nothing", quor4_2::FT_COUNT, ints({0, 0, 0}));
    model.m_rows = 3;
    model.loadData(share(data), nullptr);
    ColumnHierarchy& tree = model.getColumnHierarchy();
    const int text = tree.findColumn(L"Source");
    tree.get(text)->m_greatest = olmix2::variant_t(L"kept");
    model.computeColumnExtremes();

    const int group = tree.findColumn(L"G:%SelfTime");
    for (int c : {group, tree.findColumn(L"G:%SelfTime:X"), tree.findColumn(L"G:%SelfTime:Y"),
                  tree.findColumn(L"G:%SelfTime:Z")}) {
        // The zero row does not count, so the group's greatest is 7 and its least is 4. Each
        // member, Z included, carries the group's extremes rather than its own, as 64-bit
        // integers.
        EXPECT_EQ(tree.get(c)->m_greatest, olmix2::variant_t(7ll)) << c;
        EXPECT_EQ(tree.get(c)->m_least, olmix2::variant_t(4ll)) << c;
    }
    const int nothing = tree.findColumn(L"Nothing:%SelfTime");
    // A column whose every value is zero gets no extremes at all; they are left empty rather than
    // set to 0.
    EXPECT_TRUE(tree.get(nothing)->m_greatest.isEmpty());
    EXPECT_TRUE(tree.get(nothing)->m_least.isEmpty());
    EXPECT_EQ(tree.get(text)->m_greatest, olmix2::variant_t(L"kept")); // the view's own column
}

namespace {

// Top-level metric columns of one value each; answers the model with extremes computed.
struct ScaleCase {
    const char* what;
    std::vector<std::pair<std::wstring, int>> columns; // path, header type
    std::vector<olmix2::variant_t> values;             // one per column, one row
    std::wstring measured;                             // the column whose bar is measured
    olmix2::variant_t value;
    // The expected barFraction: the value divided by the greatest of the scale that the measured
    // column uses.
    double fraction;
};

} // namespace

TEST(ColumnExtremes, TimeColumnsShareTheScaleOthersMeasureAgainstTheirOwn)
{
    // T2's 5.0 over the greatest time, 10.0, gives 0.5, ignoring the count's 100. C's 50 over its
    // own 100 gives 0.5. Q's 0.5 over its own 0.5 gives 1.0, not a fraction of T1's 10. The
    // integer -1 time leaves the scale at T1's 2.0, so 2.0 gives 1.0. With only negative times
    // there is no scale and the fraction is 0.
    const ScaleCase cases[] = {
        {"a time column against the greatest time value, not the count's",
         {{L"T1", quor4_2::FT_TIME}, {L"T2", quor4_2::FT_TIME}, {L"C", quor4_2::FT_COUNT}},
         {olmix2::variant_t(10.0), olmix2::variant_t(5.0), olmix2::variant_t(100ll)},
         L"T2",
         olmix2::variant_t(5.0),
         0.5},
        {"a count against its own greatest",
         {{L"T1", quor4_2::FT_TIME}, {L"C", quor4_2::FT_COUNT}},
         {olmix2::variant_t(10.0), olmix2::variant_t(100ll)},
         L"C",
         olmix2::variant_t(50ll),
         0.5},
        {"a quantity against its own greatest",
         {{L"T1", quor4_2::FT_TIME}, {L"Q", quor4_2::FT_QUANTITY}},
         {olmix2::variant_t(10.0), olmix2::variant_t(0.5)},
         L"Q",
         olmix2::variant_t(0.5),
         1.0},
        {"a negative integer time does not raise the shared scale",
         {{L"T1", quor4_2::FT_TIME}, {L"N", quor4_2::FT_TIME}},
         {olmix2::variant_t(2.0), olmix2::variant_t(-1ll)},
         L"T1",
         olmix2::variant_t(2.0),
         1.0},
        {"only negative times: no shared scale, and no bar",
         {{L"N1", quor4_2::FT_TIME}, {L"N2", quor4_2::FT_TIME}},
         {olmix2::variant_t(-2.0), olmix2::variant_t(-1.0)},
         L"N1",
         olmix2::variant_t(-2.0),
         0.0},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestModel model;
        ColumnHierarchy columns;
        MemoryRecordSet* data = new MemoryRecordSet;
        for (std::size_t i = 0; i < c.columns.size(); ++i) {
            // Every column is top-level under its own path, and the record set gets one row
            // holding that column's value.
            addMetric(columns, c.columns[i].first, c.columns[i].second, L"Bar");
            data->add(c.columns[i].first, c.columns[i].second, {c.values[i]});
        }
        model.setColumnHierarchy(columns);
        model.m_rows = 1;
        model.loadData(share(data), nullptr);
        model.computeColumnExtremes();
        // The model lists each metric under its path plus ":%SelfTime". The ASSERT ends the case
        // before a missing column's -1 reaches makeFormatter.
        const int measured = model.getColumnHierarchy().findColumn(c.measured + L":%SelfTime");
        ASSERT_GE(measured, 0);
        EXPECT_DOUBLE_EQ(model.makeFormatter(measured, nullptr).barFraction(c.value), c.fraction);
    }
}
