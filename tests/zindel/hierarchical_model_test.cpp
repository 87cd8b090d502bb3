#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "zindel/hierarchical_model.h"

namespace {

using zindelfrw_61::ROW_COLLAPSED;
using zindelfrw_61::ROW_EXPANDED;
using zindelfrw_61::ROW_LEAF;
using zindelfrw_61::RowState;

// A tree of int items: children[item] lists the item's children; an item listed as a key may have
// children. FillChildren counts its calls per item. Sorting compares the items' keys.
class TreeModel : public zindelgrid_61::CHierarchicalModel<int> {
public:
    std::map<int, std::vector<int>> m_children;
    std::map<int, int> m_keys;
    std::map<int, int> m_fillCalls;

    int GetColumnCount() const override { return 1; }
    std::wstring GetColumnCaption(int) const override { return L"c"; }
    int GetColumnImage(int) const override { return -1; }
    int GetColumnAlignment(int) const override { return 0; }
    std::wstring GetCellText(int, int) const override { return {}; }
    int GetCellImage(int, int) const override { return -1; }
    int GetCellAlignment(int, int) const override { return 0; }

    int FillChildren(const int& parent) override
    {
        ++m_fillCalls[parent];
        const auto it = m_children.find(parent);
        if (it == m_children.end())
            return 0;
        for (int child : it->second)
            AddChildItem(child, m_children.count(child) > 0);
        return int(it->second.size());
    }
    bool CompareItemsByColumn(const int& a, const int& b, int, bool ascending) const override
    {
        return ascending ? key(a) < key(b) : key(b) < key(a);
    }

    int fill() { return fillRoot(-1); }
    using CColumnSortingImp::sortRange;

    // The rows as (item, level, state).
    struct Row {
        int item, level;
        RowState state;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> rows() const
    {
        std::vector<Row> out;
        for (int r = 0; r < GetRowCount(); ++r)
            out.push_back({GetRowNode(r)->item, GetRowLevel(r), GetRowState(r)});
        return out;
    }
    std::vector<int> items() const
    {
        std::vector<int> out;
        for (int r = 0; r < GetRowCount(); ++r)
            out.push_back(GetRowNode(r)->item);
        return out;
    }

private:
    int key(int item) const
    {
        const auto it = m_keys.find(item);
        return it == m_keys.end() ? item : it->second;
    }
};

std::ostream& operator<<(std::ostream& out, const TreeModel::Row& r)
{
    return out << '{' << r.item << ',' << r.level << ',' << r.state << '}';
}

// Records, during each rows-changed emission, what the translator says.
class Observer : public olmix2::subscriber_base_t {
public:
    explicit Observer(TreeModel& model, std::vector<int> probes = {}) : m_model(model), m_probes(std::move(probes))
    {
        model.m_rowsChanged.connect(this, &Observer::onRows);
    }
    void onRows()
    {
        ++m_emissions;
        m_rowCount = m_model.GetRowCount();
        m_answers.clear();
        m_removed.clear();
        for (int probe : m_probes) {
            bool removed = false;
            m_answers.push_back(m_model.TranslateIndex(probe, &removed));
            m_removed.push_back(removed);
        }
        if (auto* t = dynamic_cast<const zindelfrw_61::CAddRemoveTranslator*>(m_model.GetCurrentTranslator())) {
            m_position = t->GetPosition();
            m_count = t->GetCount();
        }
    }

    TreeModel& m_model;
    std::vector<int> m_probes;
    int m_emissions = 0;
    int m_rowCount = -1;
    int m_position = -99, m_count = -99;
    std::vector<int> m_answers;
    std::vector<bool> m_removed;
};

TEST(HierarchicalModel, EmptyModelAnswersItsFallbacks)
{
    TreeModel model;
    Observer observer(model);
    EXPECT_TRUE(model.IsValid());
    EXPECT_EQ(model.GetRowCount(), 0);
    EXPECT_EQ(model.GetRowState(0), ROW_LEAF);
    EXPECT_EQ(model.GetRowLevel(-1), 0);
    EXPECT_EQ(model.GetRowNode(0), nullptr);
    model.ExpandRow(0, true);
    EXPECT_EQ(observer.m_emissions, 0);
    EXPECT_EQ(model.TranslateIndex(5), 5);
    EXPECT_FALSE(model.IsSorted());
    EXPECT_EQ(model.GetSortColumn(), -1);
    EXPECT_TRUE(model.IsSortAscending());
    EXPECT_EQ(model.GetColumnTooltip(0), L"");
}

TEST(HierarchicalModel, FillingTheRootGivesLeafRowsInItemOrder)
{
    TreeModel model;
    model.m_children[-1] = {5, 3, 9};
    EXPECT_EQ(model.fill(), 3);
    EXPECT_EQ(model.rows(), (std::vector<TreeModel::Row>{{5, 0, ROW_LEAF}, {3, 0, ROW_LEAF}, {9, 0, ROW_LEAF}}));
    EXPECT_EQ(model.m_fillCalls[-1], 1);
    EXPECT_TRUE(model.GetRoot().expanded);
    EXPECT_TRUE(model.GetRoot().hasChildren);
}

// 1 -> {10, 11}, 10 -> {100, 101}; 2 has no children but says it may.
void threeLevels(TreeModel& model)
{
    model.m_children[-1] = {1, 2};
    model.m_children[1] = {10, 11};
    model.m_children[10] = {100, 101};
    model.m_children[2] = {};
    model.fill();
}

TEST(HierarchicalModel, FirstExpansionFillsOnceAndReExpansionRestoresWithoutRefilling)
{
    TreeModel model;
    threeLevels(model);
    ASSERT_EQ(model.rows(), (std::vector<TreeModel::Row>{{1, 0, ROW_COLLAPSED}, {2, 0, ROW_COLLAPSED}}));
    const zindelfrw_61::HierarchyNode* node1 = model.GetRowNode(0);

    model.ExpandRow(0, true);
    model.ExpandRow(1, true); // item 10
    const std::vector<TreeModel::Row> expanded{{1, 0, ROW_EXPANDED}, {10, 1, ROW_EXPANDED}, {100, 2, ROW_LEAF},
                                               {101, 2, ROW_LEAF},   {11, 1, ROW_LEAF},     {2, 0, ROW_COLLAPSED}};
    EXPECT_EQ(model.rows(), expanded);
    EXPECT_EQ(model.m_fillCalls[1], 1);
    EXPECT_EQ(model.m_fillCalls[10], 1);

    // Collapsing the top row removes every deeper row after it, grandchildren included.
    model.ExpandRow(0, false);
    EXPECT_EQ(model.rows(), (std::vector<TreeModel::Row>{{1, 0, ROW_COLLAPSED}, {2, 0, ROW_COLLAPSED}}));
    // Re-expanding restores the same nodes in the same order and states, without filling.
    model.ExpandRow(0, true);
    EXPECT_EQ(model.rows(), expanded);
    EXPECT_EQ(model.m_fillCalls[1], 1);
    EXPECT_EQ(model.m_fillCalls[10], 1);
    // Nodes stay where they were made.
    EXPECT_EQ(model.GetRowNode(0), node1);
}

TEST(HierarchicalModel, AFillThatFindsNoChildrenTurnsTheRowIntoALeaf)
{
    TreeModel model;
    threeLevels(model);
    Observer observer(model);
    model.ExpandRow(1, true); // item 2: FillChildren answers 0
    EXPECT_EQ(model.GetRowState(1), ROW_LEAF);
    EXPECT_FALSE(model.GetRowNode(1)->hasChildren);
    EXPECT_EQ(observer.m_emissions, 1);
    EXPECT_EQ(observer.m_count, 0);
    model.ExpandRow(1, true);
    EXPECT_EQ(model.m_fillCalls[2], 1);
}

TEST(HierarchicalModel, TranslatorIsCurrentDuringTheRowsChangedEmission)
{
    TreeModel model;
    model.m_children[-1] = {0, 1, 2, 3, 4, 5, 6, 7};
    model.m_children[5] = {50, 51, 52};
    model.fill();
    Observer observer(model, {-1, 0, 5, 6, 7});

    model.ExpandRow(5, true);
    EXPECT_EQ(observer.m_emissions, 1);
    EXPECT_EQ(observer.m_rowCount, 11); // the model is already changed when the signal arrives
    EXPECT_EQ(observer.m_position, 5);
    EXPECT_EQ(observer.m_count, 3);
    EXPECT_EQ(observer.m_answers, (std::vector<int>{-1, 0, 5, 9, 10}));
    auto* translator = dynamic_cast<const zindelfrw_61::CAddRemoveTranslator*>(model.GetCurrentTranslator());
    ASSERT_NE(translator, nullptr);
    EXPECT_EQ(translator->GetPosition(), 0);
    EXPECT_EQ(translator->GetCount(), 0);

    observer.m_probes = {5, 6, 8, 9, 10};
    model.ExpandRow(5, false);
    EXPECT_EQ(observer.m_position, 5);
    EXPECT_EQ(observer.m_count, -3);
    EXPECT_EQ(observer.m_answers, (std::vector<int>{5, 5, 5, 6, 7}));
    EXPECT_EQ(observer.m_removed, (std::vector<bool>{false, true, true, false, false}));
    EXPECT_EQ(translator->GetCount(), 0);
}

TEST(HierarchicalModel, ExpandingAnExpandedRowChangesNothing)
{
    TreeModel model;
    threeLevels(model);
    model.ExpandRow(0, true);
    Observer observer(model);
    const auto before = model.rows();
    model.ExpandRow(0, true);
    EXPECT_EQ(model.rows(), before);
    EXPECT_EQ(observer.m_emissions, 0);
}

TEST(HierarchicalModel, ClearLeavesAnEmptyRootAndRefillingStartsAtRowZero)
{
    TreeModel model;
    threeLevels(model);
    model.ExpandRow(0, true);
    Observer observer(model);
    model.Clear();
    EXPECT_EQ(model.GetRowCount(), 0);
    EXPECT_TRUE(model.GetRoot().children.empty());
    EXPECT_TRUE(model.GetRoot().expanded);
    EXPECT_EQ(observer.m_emissions, 0);
    model.m_children[-1] = {7, 8};
    model.FillChildren(-1);
    EXPECT_EQ(model.items(), (std::vector<int>{7, 8}));
}

// ---- sorting

TEST(ColumnSorting, SortsLevelByLevelStablyAndTranslatesTheOldRows)
{
    TreeModel model;
    model.m_children[-1] = {1, 2, 3};
    model.m_children[1] = {10, 11, 12};
    model.m_children[11] = {110, 111};
    model.fill();
    model.ExpandRow(0, true);
    model.ExpandRow(2, true); // item 11
    // Keys: 2 < 3 < 1 at the top; 12 first, 10 and 11 equal (stay in order); 111 before 110.
    model.m_keys = {{1, 30}, {2, 10}, {3, 20}, {10, 5}, {11, 5}, {12, 1}, {110, 9}, {111, 8}};
    ASSERT_EQ(model.items(), (std::vector<int>{1, 10, 11, 110, 111, 12, 2, 3}));
    Observer observer(model, {0, 1, 2, 3, 4, 5, 6, 7, 8, -1});

    model.SortByColumn(4, true);
    EXPECT_EQ(model.GetSortColumn(), 4);
    EXPECT_TRUE(model.IsSorted());
    EXPECT_EQ(model.rows(), (std::vector<TreeModel::Row>{{2, 0, ROW_LEAF},
                                                         {3, 0, ROW_LEAF},
                                                         {1, 0, ROW_EXPANDED},
                                                         {12, 1, ROW_LEAF},
                                                         {10, 1, ROW_LEAF},
                                                         {11, 1, ROW_EXPANDED},
                                                         {111, 2, ROW_LEAF},
                                                         {110, 2, ROW_LEAF}}));
    EXPECT_EQ(observer.m_emissions, 1);
    // Old row -> new row; indexes outside the rows unchanged.
    EXPECT_EQ(observer.m_answers, (std::vector<int>{2, 4, 5, 7, 6, 3, 0, 1, 8, -1}));
    EXPECT_EQ(model.GetCurrentTranslator(), nullptr);
    EXPECT_EQ(model.TranslateIndex(3), 3);
}

TEST(ColumnSorting, FullSortOfFourRowsGivesTheVectorTranslation)
{
    TreeModel model;
    model.m_children[-1] = {0, 1, 2, 3};
    model.m_keys = {{2, 0}, {0, 1}, {3, 2}, {1, 3}};
    model.fill();
    Observer observer(model, {2, 0, 3, 1, -1, 4});
    model.SortByColumn(0, true);
    EXPECT_EQ(model.items(), (std::vector<int>{2, 0, 3, 1}));
    EXPECT_EQ(observer.m_answers, (std::vector<int>{0, 1, 2, 3, -1, 4}));
}

TEST(ColumnSorting, OneRowAndBadRangesSortNothing)
{
    TreeModel model;
    model.m_children[-1] = {4};
    model.fill();
    Observer observer(model, {0});
    model.SortByColumn(2, false);
    EXPECT_EQ(model.GetSortColumn(), 2);
    EXPECT_FALSE(model.IsSortAscending());
    EXPECT_EQ(observer.m_emissions, 1);
    EXPECT_EQ(observer.m_answers, (std::vector<int>{0}));

    model.m_children[-1] = {3, 2, 1, 0};
    model.fill();
    for (auto [start, end] : {std::pair{3, 3}, {-1, 2}, {1, 9}, {4, 4}}) {
        model.sortRange(start, end);
        EXPECT_EQ(model.items(), (std::vector<int>{3, 2, 1, 0})) << start << ',' << end;
    }
}

TEST(ColumnSorting, ExpansionOfASortedModelSortsTheNewRows)
{
    TreeModel model;
    model.m_children[-1] = {1, 2};
    model.m_children[1] = {13, 11, 12};
    model.fill();
    model.SortByColumn(0, true);
    Observer observer(model);
    model.ExpandRow(0, true);
    EXPECT_EQ(model.items(), (std::vector<int>{1, 11, 12, 13, 2}));
    EXPECT_EQ(observer.m_position, 0);
    EXPECT_EQ(observer.m_count, 3);
}

// ---- translators on their own

TEST(Translators, AddRemoveAndVectorTables)
{
    zindelfrw_61::CAddRemoveTranslator t;
    EXPECT_EQ(t.TranslateIndex(7), 7);
    struct Case {
        int position, count, index, expected;
        bool removed;
    };
    for (const Case& c : std::vector<Case>{{5, 3, 5, 5, false},
                                           {5, 3, 6, 9, false},
                                           {5, 3, -1, -1, false},
                                           {5, -2, 6, 5, true},
                                           {5, -2, 7, 5, true},
                                           {5, -2, 8, 6, false},
                                           {5, -2, 2, 2, false}}) {
        t.Set(c.position, c.count);
        bool removed = false;
        EXPECT_EQ(t.TranslateIndex(c.index, &removed), c.expected) << c.position << ' ' << c.count << ' ' << c.index;
        EXPECT_EQ(removed, c.removed) << c.index;
        EXPECT_EQ(t.TranslateIndex(c.index), c.expected); // no flag to write
    }

    zindelfrw_61::CVectorTranslator v;
    v.GetTable() = {2, 0, 1};
    for (auto [index, expected] : {std::pair{0, 2}, {1, 0}, {2, 1}, {3, 3}, {-1, -1}}) {
        bool removed = false;
        EXPECT_EQ(v.TranslateIndex(index, &removed), expected);
        EXPECT_FALSE(removed);
    }
    EXPECT_TRUE(v.IsValid());
    EXPECT_TRUE(t.IsValid());
}

} // namespace
