// The tabular model's data side: context, column set, field binding, cell values, totals, row
// window, rows and the binding dump.
#include <gtest/gtest.h>

#include <climits>

#include "model/model_test_support.h"
#include "model/sample_results.h"
#include "support/fake_grid_control.h"
#include "vantri/storage_parser.h"

using namespace brisel_test;
using brisel_2_9::ModelContext;
using vantri_1_4::Column;
using vantri_1_4::ColumnHierarchy;

namespace {

// A context of one result (single) or two (difference); no grid control.
ModelContext contextOf(bool differenceMode)
{
    ModelContext context;
    context.firstResult = sampleResult(0);
    context.secondResult = differenceMode ? sampleResult(1) : nullptr;
    return context;
}

class ModelDataTest : public ::testing::Test {
protected:
    // Every test here reads the sample results, so a missing file stops the test at once instead
    // of producing confusing failures later.
    void SetUp() override { ASSERT_TRUE(sampleResult(0) && sampleResult(1)) << "sample results missing"; }

    // Index of the column with this plain internal name, or a negative value when no such column
    // exists.
    int column(const std::wstring& plainName) { return m_model.getColumnHierarchy().findColumn(plainName); }

    TestModel m_model;
};

struct PathCase {
    const wchar_t* path;
    bool differenceMode;
    const wchar_t* key; // the plain internal name of the column it finds
};

} // namespace

TEST_F(ModelDataTest, FieldPathsFindTheColumnsOfTheirKeys)
{
    // Single-result paths put the kind after the first part ("A:B:Total" finds "A:%TotalTime:B"),
    // turn -1 into %FormatterUnknown, and drop empty parts; in difference mode Self stays literal
    // and "-1" moves to the second place.
    const PathCase cases[] = {
        {L"A", false, L"A"},
        {L"A:Self", false, L"A:%SelfTime"},
        {L"A:B:Total", false, L"A:%TotalTime:B"},
        {L"-1:X", false, L"%FormatterUnknown:X"},
        {L"A:B:", false, L"A:B"},
        {L"Self", false, L"Self"},
        {L":S", false, L"S"},
        {L"A:Self", true, L"A:Self"},
        {L"A:B:C", true, L"A:B:C"},
        {L"A:B:C:-1", true, L"A:C:%FormatterUnknown:B"},
    };
    // One hierarchy holds every key; the findColumn check adds each key only once even when two
    // cases share it.
    ColumnHierarchy columns;
    for (const PathCase& c : cases)
        if (columns.findColumn(c.key) < 0)
            addPlain(columns, c.key, quor4_2::FT_TIME);
    // Each mode runs on its own model, with the context set before the columns, and only the cases
    // of that mode are checked.
    for (bool differenceMode : {false, true}) {
        TestModel model;
        model.setContext(contextOf(differenceMode));
        model.setColumnHierarchy(columns);
        for (const PathCase& c : cases) {
            if (c.differenceMode != differenceMode)
                continue;
            SCOPED_TRACE(testing::Message() << "path " << c.path);
            const int found = model.findColumnForFieldPath(c.path, quor4_2::FT_TIME);
            ASSERT_GE(found, 0);
            EXPECT_EQ(model.getColumnHierarchy().getPlainInternalName(found), c.key);
        }
    }
}

TEST_F(ModelDataTest, HeaderTypesMustFitAndTheLowerIndexWins)
{
    ColumnHierarchy& columns = m_model.getColumnHierarchy();
    addPlain(columns, L"Line", quor4_2::FT_INTEGER);
    addPlain(columns, L"Text", quor4_2::FT_TEXT);
    addPlain(columns, L"T", quor4_2::FT_TIME);
    // A second column of the same plain name.
    columns.insertColumn(columns.getColumnCount(), {L"T"}, {L"T again"}, quor4_2::FT_TIME, {L""}, Column::ADD_NEW, L"T",
                         true, {0});
    columns.prepareIndices(false);

    // Before a context the model counts as a difference view: 0 and 1 fit each other.
    EXPECT_EQ(m_model.findColumnForFieldPath(L"Line", quor4_2::FT_TEXT), 0);
    EXPECT_EQ(m_model.findColumnForFieldPath(L"Text", quor4_2::FT_INTEGER), 1);
    EXPECT_EQ(m_model.findColumnForFieldPath(L"T", quor4_2::FT_TIME), 2);
    // A time column never fits a count field, even while the model counts as a difference view.
    EXPECT_EQ(m_model.findColumnForFieldPath(L"T", quor4_2::FT_COUNT), -1);

    // With a single-result context the integer and text types no longer fit each other, so both
    // lookups across them return -1.
    m_model.setContext(contextOf(false));
    EXPECT_EQ(m_model.findColumnForFieldPath(L"Line", quor4_2::FT_TEXT), -1);
    EXPECT_EQ(m_model.findColumnForFieldPath(L"Line", quor4_2::FT_INTEGER), 0);
    EXPECT_EQ(m_model.findColumnForFieldPath(L"Text", quor4_2::FT_INTEGER), -1);
}

TEST_F(ModelDataTest, FieldsBindToTheirColumnsAndTheLastFieldWins)
{
    ColumnHierarchy columns;
    addMetric(columns, L"A", quor4_2::FT_TIME);
    addMetric(columns, L"B", quor4_2::FT_COUNT);
    addMetric(columns, L"C", quor4_2::FT_TIME);
    m_model.setContext(contextOf(false));
    m_model.setColumnHierarchy(columns);
    const int a = column(L"A:%SelfTime"), b = column(L"B:%SelfTime"), c = column(L"C:%SelfTime");

    MemoryRecordSet* three = new MemoryRecordSet;
    // Fields in order A, Nowhere, C: the map is indexed by column and gives the field index, so A
    // gets 0, C gets 2, B gets -1, and Nowhere binds to no column.
    three->add(L"A", quor4_2::FT_TIME, {}).add(L"Nowhere", quor4_2::FT_TIME, {}).add(L"C", quor4_2::FT_TIME, {});
    std::vector<int> expected(3, -1);
    expected[std::size_t(a)] = 0;
    expected[std::size_t(c)] = 2;
    EXPECT_EQ(m_model.fieldMapOf(share(three)), expected);

    MemoryRecordSet* twice = new MemoryRecordSet;
    // Two fields named B: the later index, 1, is the one kept.
    twice->add(L"B", quor4_2::FT_COUNT, {}).add(L"B", quor4_2::FT_COUNT, {});
    EXPECT_EQ(m_model.fieldMapOf(share(twice))[std::size_t(b)], 1);

    // A null or empty record set still gives one entry per column, all -1.
    EXPECT_EQ(m_model.fieldMapOf(nullptr), std::vector<int>(3, -1));
    EXPECT_EQ(m_model.fieldMapOf(share(new MemoryRecordSet)), std::vector<int>(3, -1));
}

TEST_F(ModelDataTest, MetricFieldsGainTheSelfTimePartWhereTheModeSaysOthersKeepTheirPath)
{
    ColumnHierarchy columns;
    addMetric(columns, L"Q", quor4_2::FT_TIME, L"", 0); // "Q:%SelfTime:Result 1"
    addPlain(columns, L"P:R:%SelfTime", quor4_2::FT_COUNT);
    addPlain(columns, L"P:%SelfTime", quor4_2::FT_QUANTITY);
    MemoryRecordSet* fields = new MemoryRecordSet;
    fields->add(L"Q:Result 1", quor4_2::FT_TIME, {})
        .add(L"P:R", quor4_2::FT_COUNT, {})
        .add(L"P", quor4_2::FT_QUANTITY, {})
        .add(L"Mark", quor4_2::FT_MARKER, {});
    const auto records = share(fields);

    // Difference view: the suffix goes before the last ":", or at the end without one.
    m_model.setContext(contextOf(true));
    m_model.setColumnHierarchy(columns);
    addPlain(m_model.getColumnHierarchy(), L"Mark", quor4_2::FT_MARKER); // a type the set would drop
    // Q:Result 1 binds to Q:%SelfTime:Result 1 and P binds to P:%SelfTime; Mark, not a metric,
    // keeps its path and binds at index 3.
    std::vector<int> map = m_model.fieldMapOf(records);
    EXPECT_EQ(map[std::size_t(column(quor4_2::naming::columnName(L"Q", 0)))], 0);
    EXPECT_EQ(map[std::size_t(column(L"P:%SelfTime"))], 2);
    EXPECT_EQ(map[std::size_t(column(L"P:R:%SelfTime"))], -1); // looked up as P:%SelfTime:R
    EXPECT_EQ(map[std::size_t(column(L"Mark"))], 3);

    // Single result: appended; "P:R" becomes P:R:%SelfTime, whose key is P:%SelfTime:R.
    TestModel single;
    single.setContext(contextOf(false));
    ColumnHierarchy singleColumns;
    addPlain(singleColumns, L"P:%SelfTime:R", quor4_2::FT_COUNT);
    single.setColumnHierarchy(singleColumns);
    EXPECT_EQ(single.fieldMapOf(records), std::vector<int>{1});
}

TEST_F(ModelDataTest, AFieldWithoutNameOrTypeBindsToNothing)
{
    ColumnHierarchy columns;
    addMetric(columns, L"A", quor4_2::FT_TIME);
    addMetric(columns, L"B", quor4_2::FT_TIME);
    m_model.setContext(contextOf(false));
    m_model.setColumnHierarchy(columns);

    // Three bags: a name with no type, a narrow-string name with a type, and a type with no name;
    // none of them binds, so only B at field 0 appears in the map.
    olmix2::variant_bag_t noType, narrowName, noName;
    noType.put(quor4_2::kFieldNameProperty, olmix2::variant_t(L"A"));
    narrowName.put(quor4_2::kFieldNameProperty, olmix2::variant_t("A"));
    narrowName.put(quor4_2::kFieldTypeProperty, olmix2::variant_t(std::int32_t(quor4_2::FT_TIME)));
    noName.put(quor4_2::kFieldTypeProperty, olmix2::variant_t(std::int32_t(quor4_2::FT_TIME)));
    MemoryRecordSet* fields = new MemoryRecordSet;
    // The field after a typed one must not borrow its type.
    fields->add(L"B", quor4_2::FT_TIME, {}).add(noType, {}).add(narrowName, {}).add(noName, {});
    std::vector<int> expected(2, -1);
    expected[std::size_t(column(L"B:%SelfTime"))] = 0;
    EXPECT_EQ(m_model.fieldMapOf(share(fields)), expected);
}

TEST_F(ModelDataTest, ParentColumnsReadTheSumOfTheirChildren)
{
    ColumnHierarchy columns;
    addMetric(columns, L"CPU:Eff", quor4_2::FT_TIME);
    addMetric(columns, L"CPU:Spin", quor4_2::FT_TIME);
    m_model.setContext(contextOf(false));
    m_model.setColumnHierarchy(columns);
    const int cpu = column(L"CPU:%SelfTime"), eff = column(L"CPU:%SelfTime:Eff"), spin = column(L"CPU:%SelfTime:Spin");
    ASSERT_GE(cpu, 0);

    MemoryRecordSet* data = new MemoryRecordSet;
    data->add(L"CPU:Eff", quor4_2::FT_TIME, ints({3, 5, 0}))
        .add(L"CPU:Spin", quor4_2::FT_TIME, {olmix2::variant_t(4ll), olmix2::variant_t(), olmix2::variant_t()});
    data->add(L"CPU:Eff", quor4_2::FT_COUNT, {}); // a field that binds nowhere
    // The row count is set before loading, so row indexes 0 to 2 are valid for the cell reads
    // below.
    m_model.m_rows = 3;
    m_model.loadData(share(data), nullptr);

    // The parent reads the sum of its children: row 0 gives 3 + 4 = 7, row 1 gives 5 with Spin
    // empty, and row 2 gives 0, not empty, even though Spin alone is empty there.
    EXPECT_EQ(m_model.getCellValue(0, cpu), olmix2::variant_t(7ll));
    EXPECT_EQ(m_model.getCellValue(1, cpu), olmix2::variant_t(5ll)); // one child empty
    EXPECT_EQ(m_model.getCellValue(2, spin), olmix2::variant_t());
    EXPECT_EQ(m_model.getCellValue(2, cpu), olmix2::variant_t(0ll));
    EXPECT_EQ(m_model.getCellValue(0, eff), olmix2::variant_t(3ll));
    EXPECT_TRUE(m_model.getCellValue(7, eff).isEmpty()); // past the last record
    EXPECT_TRUE(m_model.getCellValue(0, 99).isEmpty());  // past the field map
    EXPECT_TRUE(m_model.getCellValue(0, -1).isEmpty());
    EXPECT_TRUE(m_model.getCellExtraValue(0, eff).isEmpty());

    // Another record set read through its own map (the hottest-row search does this).
    MemoryRecordSet* other = new MemoryRecordSet;
    other->add(L"CPU:Spin", quor4_2::FT_TIME, ints({9}));
    const auto otherRecords = share(other);
    // readCellValue works on any record set together with its own map: here the parent reads 9
    // from its only bound child.
    EXPECT_EQ(m_model.readCellValue(otherRecords, m_model.fieldMapOf(otherRecords), 0, unsigned(cpu)),
              olmix2::variant_t(9ll));
    EXPECT_TRUE(m_model.readCellValue(nullptr, {}, 0, unsigned(cpu)).isEmpty());

    TestModel empty;
    EXPECT_TRUE(empty.getCellValue(0, 0).isEmpty());
}

TEST_F(ModelDataTest, TotalsAddUpTheTotalsRecordSet)
{
    ColumnHierarchy columns;
    addMetric(columns, L"CPU:Eff", quor4_2::FT_TIME);
    addMetric(columns, L"Count", quor4_2::FT_COUNT);
    m_model.setContext(contextOf(false));
    m_model.setColumnHierarchy(columns);
    const int cpu = column(L"CPU:%SelfTime"), count = column(L"Count:%SelfTime");

    MemoryRecordSet* totals = new MemoryRecordSet;
    totals->add(L"CPU:Eff", quor4_2::FT_TIME, {olmix2::variant_t(0.5), olmix2::variant_t(0.25), olmix2::variant_t()})
        .add(L"Count", quor4_2::FT_COUNT, ints({1, 2, 3}));
    // Only totals are loaded; computeColumnExtremes adds each total field's records: Count gives 1
    // + 2 + 3 = 6 as long long, and CPU gives 0.5 + 0.25 = 0.75, the empty value adding nothing.
    m_model.loadData(share(new MemoryRecordSet), share(totals));
    m_model.computeColumnExtremes();
    EXPECT_EQ(m_model.getColumnHierarchy().get(count)->m_total, olmix2::variant_t(6ll));
    EXPECT_EQ(m_model.getColumnHierarchy().get(cpu)->m_total, olmix2::variant_t(0.75));

    // Without totals every column's total is empty.
    m_model.loadData(share(new MemoryRecordSet), nullptr);
    m_model.computeColumnExtremes();
    for (int c = 0; c < m_model.GetColumnCount(); ++c)
        EXPECT_TRUE(m_model.getColumnHierarchy().get(c)->m_total.isEmpty()) << c;
}

// Loading binds totals for the one-column set; after B arrives, column 0 still receives its total
// of 4, and column 1's own value of 9 stays untouched, with its int32 type kept.
TEST_F(ModelDataTest, ExtremesWithFewerTotalsThanColumnsCopyWhatExists)
{
    ColumnHierarchy columns;
    addMetric(columns, L"A", quor4_2::FT_COUNT);
    m_model.setColumnHierarchy(columns);
    MemoryRecordSet* totals = new MemoryRecordSet;
    totals->add(L"A", quor4_2::FT_COUNT, ints({4}));
    m_model.loadData(nullptr, share(totals));
    // A larger column set arrives without a new load.
    addMetric(columns, L"B", quor4_2::FT_COUNT);
    m_model.setColumnHierarchy(columns);
    m_model.getColumnHierarchy().get(1)->m_total = olmix2::variant_t(std::int32_t(9));
    m_model.computeColumnExtremes();
    EXPECT_EQ(m_model.getColumnHierarchy().get(0)->m_total, olmix2::variant_t(4ll));
    EXPECT_EQ(m_model.getColumnHierarchy().get(1)->m_total, olmix2::variant_t(std::int32_t(9)));
}

TEST_F(ModelDataTest, TheColumnSetLosesDroppedAndNonMetricColumns)
{
    ColumnHierarchy columns;
    addPlain(columns, L"c0", quor4_2::FT_TIME);
    addPlain(columns, L"c1", quor4_2::FT_COUNT);
    addPlain(columns, L"c2", quor4_2::FT_TIME, Column::KIND_DROPPED);
    addPlain(columns, L"c3", quor4_2::FT_QUANTITY);
    addPlain(columns, L"c4", quor4_2::FT_TIME_RATIO);
    addPlain(columns, L"c5", quor4_2::FT_UNKNOWN);
    addPlain(columns, L"c6", quor4_2::FT_TEXT);
    addPlain(columns, L"c7", quor4_2::FT_COUNT, Column::KIND_DROPPED | Column::KIND_SELF_TIME);
    addPlain(columns, L"c8", quor4_2::FT_COUNT);
    // The dropped columns c2 and c7 and the non-metric c5 (unknown) and c6 (text) are removed, and
    // the rest keep their order.
    m_model.setColumnHierarchy(columns);
    std::vector<std::wstring> kept;
    for (int c = 0; c < m_model.GetColumnCount(); ++c)
        kept.push_back(m_model.getColumnHierarchy().getPlainInternalName(c));
    EXPECT_EQ(kept, (std::vector<std::wstring>{L"c0", L"c1", L"c3", L"c4", L"c8"}));
    // setColumnHierarchy runs the view's column hook exactly once.
    EXPECT_EQ(m_model.m_addViewColumnsCalls, 1);

    // The view's own columns come after the pruning.
    TestModel withText;
    // The view's Source column is added after pruning, so 5 kept plus 1 gives 6, and it counts as
    // non-metric.
    withText.m_addTextColumn = true;
    withText.setColumnHierarchy(columns);
    EXPECT_EQ(withText.GetColumnCount(), 6);
    EXPECT_TRUE(withText.isNonMetricColumn(withText.getColumnHierarchy().findColumn(L"Source")));
}

TEST_F(ModelDataTest, TheContextDecidesTheModeAndHandsOverTheGridControl)
{
    // Set by the grid control's destructor; it must turn true when the model that took the control
    // from its context is destroyed.
    bool destroyed = false;
    {
        TestModel model;
        const vantri_1_4::StorageParser parser;
        ModelContext context = contextOf(true);
        context.owner = new FakeGridControl(&destroyed);
        context.storageParser = &parser;
        model.setContext(context);
        EXPECT_EQ(model.GetResult(), sampleResult(0));
        EXPECT_EQ(model.GetStorageParser(), &parser);
    }
    EXPECT_TRUE(destroyed);

    TestModel single;
    single.setContext(contextOf(false));
    EXPECT_EQ(single.GetResult(), sampleResult(0));
    // The single-result context sets no storage parser, so the model reports null.
    EXPECT_EQ(single.GetStorageParser(), nullptr);
}

TEST(ModelRows, TheRowWindowStaysInsideTheRows)
{
    struct WindowCase {
        int rows, first, count, expectedFirst, expectedCount;
    };
    // The window is clipped to the rows: first 100 with count 50 in 120 rows gives 100 and 20; a
    // first outside the rows or a count of zero or less gives the whole 0 and 120; an empty model
    // always gives 0 and 0.
    const WindowCase cases[] = {
        {120, 0, 0, 0, 120},
        {120, 100, 50, 100, 20},
        {120, 120, 5, 0, 120},
        {120, -1, 5, 0, 120},
        {120, 10, -3, 0, 120},
        {120, 119, 1, 119, 1},
        {120, 5, 10, 5, 10},
        {0, 0, 0, 0, 0},
        {0, 0, 5, 0, 0},
        {0, -1, 5, 0, 0},
        // first + count past INT_MAX still ends at the last row.
        {120, 100, INT_MAX, 100, 20},
    };
    for (const WindowCase& c : cases) {
        TestModel model;
        model.m_rows = c.rows;
        model.setRowWindow(c.first, c.count);
        EXPECT_EQ(model.getRowWindowFirst(), c.expectedFirst) << c.rows << " " << c.first << " " << c.count;
        EXPECT_EQ(model.getRowWindowCount(), c.expectedCount) << c.rows << " " << c.first << " " << c.count;
    }
    TestModel fresh;
    EXPECT_EQ(fresh.getRowWindowFirst(), 0);
    EXPECT_EQ(fresh.getRowWindowCount(), 0);
    // -1 means no row is marked until setTargetRow is called.
    EXPECT_EQ(fresh.getTargetRow(), -1);
    fresh.setTargetRow(4);
    EXPECT_EQ(fresh.getTargetRow(), 4);
}

TEST(ModelRows, RebuildingMakesOneLeafRowPerDataRow)
{
    TestModel model;
    // rebuildRows returns the new row count; rebuilding after the data shrinks from 5 to 3 leaves
    // exactly 3 rows, each a leaf at level 0.
    EXPECT_EQ(model.rebuildRows(), 0);
    EXPECT_EQ(model.GetRowCount(), 0);
    model.m_rows = 5;
    EXPECT_EQ(model.rebuildRows(), 5);
    EXPECT_EQ(model.GetRowCount(), 5);
    EXPECT_EQ(model.GetRowState(4), zindelfrw_61::ROW_LEAF);
    EXPECT_EQ(model.GetRowLevel(4), 0);
    model.m_rows = 3;
    EXPECT_EQ(model.rebuildRows(), 3);
    EXPECT_EQ(model.GetRowCount(), 3);
    int root = 0;
    EXPECT_TRUE(model.getRootItem(root));
    // The root item is reported as -1, and sorting keeps the row count as it was.
    EXPECT_EQ(root, -1);
    model.SortByColumn(0, false);
    EXPECT_EQ(model.GetRowCount(), 3);
}

TEST_F(ModelDataTest, TheDumpShowsColumnsFieldsMappingAndCells)
{
    TestModel bare;
    // Without a record set the dump stops after the column line; with an empty one each section
    // appears with nothing after it.
    EXPECT_EQ(bare.dumpColumnHierarchy(), L"column hierarchy:\nno recordSet");
    bare.loadData(share(new MemoryRecordSet), nullptr);
    EXPECT_EQ(bare.dumpColumnHierarchy(), L"column hierarchy:\nrecordSet:\nmapping:\ntable:");

    ColumnHierarchy columns;
    addMetric(columns, L"A", quor4_2::FT_TIME);
    addMetric(columns, L"B", quor4_2::FT_COUNT);
    m_model.setContext(contextOf(false));
    m_model.setColumnHierarchy(columns);
    olmix2::variant_bag_t unnamed;
    unnamed.put(quor4_2::kFieldTypeProperty, olmix2::variant_t(std::int32_t(quor4_2::FT_COUNT)));
    MemoryRecordSet* data = new MemoryRecordSet;
    data->add(L"A", quor4_2::FT_TIME, {olmix2::variant_t(1ll), olmix2::variant_t(0.5)}).add(unnamed, ints({7, 8}));
    m_model.m_rows = 2;
    m_model.loadData(share(data), nullptr);
    // Every entry shows its index, its name and a number after the comma; the unnamed field
    // appears as "[1],3" and binds nowhere, so B maps to -1 and each table row shows A's cell
    // followed by an empty cell for B.
    EXPECT_EQ(m_model.dumpColumnHierarchy(), L"column hierarchy: [0]A:%SelfTime,2 [1]B:%SelfTime,3"
                                             L"\nrecordSet: [0]A,2 [1],3"
                                             L"\nmapping: 0->0 1->-1"
                                             L"\ntable:\n\t1\t\n\t0.5\t");
}
