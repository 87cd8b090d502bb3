/*
 * Checks how a ColumnHierarchy of indexed columns turns into a CHeaderVisModel tree for the
 * header, and how that tree is read back. fillToDataModel writes only visible columns, as items of
 * kind 0 for a leaf, 1 for an open group and 2 for a folded group. fillFromDataModel takes a
 * dragged, refolded or damaged tree and updates order, folding and visibility, while each column
 * keeps its index until prepareIndices renumbers the columns in the new order. Every test starts
 * from sample() and compares trees as text through describe().
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vantri/column_hierarchy.h"
#include "zindel/c_header_vis_model.h"

namespace {

using vantri_1_4::Column;
using vantri_1_4::ColumnHierarchy;
using zindelgrid_61::CHeaderVisItem;
using zindelgrid_61::CHeaderVisModel;
using zindelgrid_61::IHeaderVisItem;

// CPU 0 {Eff 1, Spin 2}, Count 3, Other 4 {O1 5, O2 6}.
ColumnHierarchy sample()
{
    // Each call adds one leaf under the group path its names give, and the first leaf of a new
    // group also creates the group ahead of it, so five calls yield the seven columns the first
    // test asserts.
    ColumnHierarchy h;
    const auto add = [&](std::vector<std::wstring> names) {
        h.insertColumn(h.getColumnCount(), names, names, 2, std::vector<std::wstring>(names.size(), L"Time"),
                       Column::ADD_NEW, L"", true, std::vector<int>(names.size(), 0));
    };
    add({L"CPU", L"Eff"});
    add({L"CPU", L"Spin"});
    add({L"Count"});
    add({L"Other", L"O1"});
    add({L"Other", L"O2"});
    return h;
}

// The tree as text: column(kind)[children].
std::string describe(const IHeaderVisItem& node)
{
    // Besides building the text, each child is checked to point back to the node it was read from,
    // so every describe call also checks the parent links.
    std::string out;
    for (int i = 0; i < node.GetChildCount(); ++i) {
        const IHeaderVisItem* child = node.GetChildConst(i);
        out += (i ? " " : "") + std::to_string(child->GetColumn()) + "(" + std::to_string(child->GetKind()) + ")";
        if (child->GetChildCount() > 0)
            out += "[" + describe(*child) + "]";
        EXPECT_EQ(child->GetParent(), &node);
    }
    return out;
}

TEST(ColumnHeader, FillToDataModelShowsVisibleColumnsWithKinds)
{
    ColumnHierarchy h = sample();
    ASSERT_EQ(h.getColumnCount(), 7);
    CHeaderVisModel root;
    root.AddChild(CHeaderVisItem(42, 0)); // replaced, not appended to
    h.fillToDataModel(root);
    // Nothing is hidden or folded yet, so both groups show as kind 1 with all their children.
    EXPECT_EQ(describe(root), "0(1)[1(0) 2(0)] 3(0) 4(1)[5(0) 6(0)]");

    // setFolded reports whether the state changed, so folding an already folded group returns
    // false as well.
    EXPECT_FALSE(h.setFolded(3, true)); // a leaf cannot fold
    EXPECT_TRUE(h.setFolded(4, true));
    EXPECT_FALSE(h.setFolded(4, true));
    EXPECT_TRUE(h.isFolded(4));
    h.setVisibility(2, false);
    h.setVisibility(3, false);
    // Hidden Spin and Count drop out of the tree, while the folded Other keeps its children and
    // only its kind turns to 2.
    h.fillToDataModel(root);
    EXPECT_EQ(describe(root), "0(1)[1(0)] 4(2)[5(0) 6(0)]");
    // A group whose children are all hidden shows as a column.
    h.setVisibility(1, false);
    h.fillToDataModel(root);
    EXPECT_EQ(describe(root), "0(0) 4(2)[5(0) 6(0)]");
}

TEST(ColumnHeader, RoundTripKeepsHiddenAndFoldedColumns)
{
    ColumnHierarchy h = sample();
    h.setVisibility(2, false);
    h.setVisibility(3, false);
    h.setFolded(4, true);
    h.setVisibility(6, false);
    // The copy is compared with operator== after the round trip, so hidden columns, the fold and
    // the hidden child of a folded group must all survive fillFromDataModel.
    const ColumnHierarchy before = h;
    CHeaderVisModel root;
    h.fillToDataModel(root);
    h.fillFromDataModel(&root);
    EXPECT_EQ(h, before);
    CHeaderVisModel again;
    h.fillToDataModel(again);
    EXPECT_EQ(describe(again), describe(root));
}

TEST(ColumnHeader, DragsAndFoldsReadBackWithoutChangingIndexes)
{
    ColumnHierarchy h = sample();
    CHeaderVisModel root;
    h.fillToDataModel(root);
    // The top-level items are 0, 3, 4 here, so moving position 2 to position 0 gives 4, 0, 3, and
    // CPU then sits at position 1.
    root.MoveChild(2, 0);              // Other before CPU
    root.GetChild(1)->MoveChild(0, 2); // under CPU: Spin before Eff
    root.GetChild(1)->SetKind(IHeaderVisItem::KIND_FOLDED);
    root.GetChild(0)->SetKind(IHeaderVisItem::KIND_GROUP);
    ASSERT_EQ(describe(root), "4(1)[5(0) 6(0)] 0(2)[2(0) 1(0)] 3(0)");
    h.fillFromDataModel(&root);

    // Order and fold come back from the tree, while column 2 is still Spin and still a child of
    // column 0.
    EXPECT_EQ(h.getTopLevelColumns(), (std::vector<int>{4, 0, 3}));
    EXPECT_EQ(h.getNextLevelChildren(0), (std::vector<int>{2, 1}));
    EXPECT_EQ(h.getAllChildren(0), (std::vector<int>{2, 1}));
    EXPECT_TRUE(h.isFolded(0));
    EXPECT_EQ(h.get(2)->m_name, L"Spin"); // indexes stay
    EXPECT_EQ(h.getParent(2), 0);
    CHeaderVisModel again;
    h.fillToDataModel(again);
    EXPECT_EQ(describe(again), "4(1)[5(0) 6(0)] 0(2)[2(0) 1(0)] 3(0)");
}

TEST(ColumnHeader, MissingColumnsHideAndKeepTheirPlaces)
{
    ColumnHierarchy h = sample();
    CHeaderVisModel root;
    // Other, CPU{Spin}; Count and Eff are missing. Bad items: an unknown column, a duplicate, and
    // a column under a parent that is not its own.
    CHeaderVisItem& other = root.AddChild(CHeaderVisItem(4, IHeaderVisItem::KIND_GROUP));
    other.AddChild(CHeaderVisItem(5, 0));
    other.AddChild(CHeaderVisItem(6, 0));
    other.AddChild(CHeaderVisItem(1, 0));
    // Only the first item for column 4 is used; 99, the second 4 and Eff under Other leave no
    // trace, so Eff counts as missing.
    root.AddChild(CHeaderVisItem(99, 0));
    CHeaderVisItem& cpu = root.AddChild(CHeaderVisItem(0, IHeaderVisItem::KIND_GROUP));
    cpu.AddChild(CHeaderVisItem(2, 0));
    root.AddChild(CHeaderVisItem(4, 0));
    h.fillFromDataModel(&root);

    EXPECT_FALSE(h.isVisible(3));
    EXPECT_FALSE(h.isVisible(1));
    for (int c : {0, 2, 4, 5, 6})
        EXPECT_TRUE(h.isVisible(c)) << c;
    // Count keeps its place between the two present top-level columns.
    EXPECT_EQ(h.getTopLevelColumns(), (std::vector<int>{4, 3, 0}));
    // Eff is hidden, yet it stays ahead of Spin under CPU, where sample() put it.
    EXPECT_EQ(h.getNextLevelChildren(0), (std::vector<int>{1, 2}));

    // Showing a column again puts it back where it was.
    h.setVisibility(3, true);
    h.setVisibility(1, true);
    CHeaderVisModel again;
    h.fillToDataModel(again);
    EXPECT_EQ(describe(again), "4(1)[5(0) 6(0)] 3(0) 0(1)[1(0) 2(0)]");

    const ColumnHierarchy before = h;
    // A null tree is ignored, and the hierarchy still compares equal to the copy taken just
    // before.
    h.fillFromDataModel(nullptr);
    EXPECT_EQ(h, before);
}

TEST(ColumnHeader, PrepareIndicesFollowsTheDraggedOrder)
{
    ColumnHierarchy h = sample();
    CHeaderVisModel root;
    h.fillToDataModel(root);
    root.GetChild(0)->MoveChild(1, 0);
    h.fillFromDataModel(&root);
    // After the drag is read back, prepareIndices(false) renumbers CPU's children so that index 1
    // is now Spin and index 2 Eff, and the child list reads 1, 2 again.
    h.prepareIndices(false);
    EXPECT_EQ(h.get(1)->m_name, L"Spin");
    EXPECT_EQ(h.get(2)->m_name, L"Eff");
    EXPECT_EQ(h.getNextLevelChildren(0), (std::vector<int>{1, 2}));
    // The text form keeps the order too.
    ColumnHierarchy read;
    // toText and fromText carry the renumbered order through the text form.
    ASSERT_TRUE(ColumnHierarchy::fromText(h.toText(), read));
    EXPECT_EQ(read.get(1)->m_name, L"Spin");
}

} // namespace
