#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zindel/c_header_vis_model.h"

namespace {

using zindelgrid_61::CHeaderVisItem;
using zindelgrid_61::CHeaderVisModel;
using zindelgrid_61::IHeaderVisItem;

// Children A, B, C, D as columns 0..3.
void abcd(CHeaderVisModel& root)
{
    for (int c = 0; c < 4; ++c)
        root.AddChild(CHeaderVisItem(c, IHeaderVisItem::KIND_COLUMN));
}

std::string order(const IHeaderVisItem& node)
{
    std::string out;
    for (int i = 0; i < node.GetChildCount(); ++i)
        out += char('A' + node.GetChildConst(i)->GetColumn());
    return out;
}

TEST(HeaderModel, MoveChildWorkedTable)
{
    struct Case {
        int from, to;
        const char* expected;
    };
    for (const Case& c : std::vector<Case>{{0, 3, "BCAD"},
                                           {3, 0, "DABC"},
                                           {1, 4, "ACDB"},
                                           {2, 2, "ABCD"},
                                           {1, -5, "ACDB"},
                                           {0, 1, "ABCD"},
                                           {3, 99, "ABCD"},
                                           // A from outside the children does nothing.
                                           {4, 0, "ABCD"},
                                           {-1, 2, "ABCD"}}) {
        CHeaderVisModel root;
        abcd(root);
        root.MoveChild(c.from, c.to);
        EXPECT_EQ(order(root), c.expected) << c.from << " -> " << c.to;
    }
}

TEST(HeaderModel, MovedChildrenKeepTheirAddressAndParent)
{
    CHeaderVisModel root;
    abcd(root);
    IHeaderVisItem* a = root.GetChild(0);
    root.MoveChild(0, 4);
    EXPECT_EQ(root.GetChild(3), a);
    EXPECT_EQ(a->GetParent(), &root);
}

TEST(HeaderModel, FreshRootAndChildAccessOutsideTheChildren)
{
    CHeaderVisModel root;
    EXPECT_EQ(root.GetColumn(), -1);
    EXPECT_EQ(root.GetKind(), 0);
    EXPECT_EQ(root.GetParent(), nullptr);
    EXPECT_EQ(root.GetChildCount(), 0);
    EXPECT_EQ(root.HeaderHook5(), 0);
    EXPECT_EQ(root.HeaderHook7(), -1);
    EXPECT_EQ(root.HeaderHook9(), 0);
    root.SetColumn(4);
    root.SetKind(2);
    EXPECT_EQ(root.GetColumn(), -1);
    EXPECT_EQ(root.GetKind(), 0);
    abcd(root);
    EXPECT_EQ(root.GetChild(-1), nullptr);
    EXPECT_EQ(root.GetChild(root.GetChildCount()), nullptr);
    EXPECT_EQ(root.GetChildConst(-1), nullptr);
    EXPECT_EQ(root.GetChildConst(4), nullptr);
    EXPECT_EQ(root.GetChildConst(1)->GetColumn(), 1);
}

TEST(HeaderModel, ItemsCopyDeepAndKnowTheirParents)
{
    CHeaderVisItem group(7, IHeaderVisItem::KIND_FOLDED);
    CHeaderVisItem& child = group.AddChild(CHeaderVisItem(8, IHeaderVisItem::KIND_GROUP));
    child.AddChild(CHeaderVisItem(9, IHeaderVisItem::KIND_COLUMN));
    EXPECT_EQ(child.GetParent(), &group);

    CHeaderVisModel root;
    CHeaderVisItem& added = root.AddChild(group);
    EXPECT_EQ(added.GetParent(), &root);
    ASSERT_EQ(added.GetChildCount(), 1);
    IHeaderVisItem* copiedChild = added.GetChild(0);
    EXPECT_NE(copiedChild, &child);
    EXPECT_EQ(copiedChild->GetParent(), &added);
    EXPECT_EQ(copiedChild->GetKind(), IHeaderVisItem::KIND_GROUP);
    EXPECT_EQ(copiedChild->GetChild(0)->GetParent(), copiedChild);
    EXPECT_EQ(copiedChild->GetChild(0)->GetColumn(), 9);

    // Assignment copies values and children but keeps the target's own parent.
    CHeaderVisItem& target = root.AddChild(CHeaderVisItem(1, 0));
    target = group;
    EXPECT_EQ(target.GetParent(), &root);
    EXPECT_EQ(target.GetColumn(), 7);
    EXPECT_EQ(target.GetChild(0)->GetParent(), &target);
    // Copying a node onto itself changes nothing.
    CHeaderVisItem& self = target;
    target = self;
    EXPECT_EQ(target.GetChildCount(), 1);

    // Copying a root copies its children.
    CHeaderVisModel copy(root);
    EXPECT_EQ(copy.GetChildCount(), 2);
    EXPECT_EQ(copy.GetChild(0)->GetParent(), &copy);

    root.RemoveAllChildren();
    EXPECT_EQ(root.GetChildCount(), 0);
}

TEST(HeaderModel, DeletingThroughTheInterfaceDestroysTheSubtree)
{
    IHeaderVisItem* item = new CHeaderVisItem(3, IHeaderVisItem::KIND_GROUP);
    static_cast<CHeaderVisItem*>(item)->AddChild(CHeaderVisItem(4, 0)).AddChild(CHeaderVisItem(5, 0));
    delete item; // ASan reports a leak or a double free here if the tree is mishandled
    IHeaderVisItem* root = new CHeaderVisModel;
    static_cast<CHeaderVisModel*>(root)->AddChild(CHeaderVisItem(1, 0));
    delete root;
}

} // namespace
