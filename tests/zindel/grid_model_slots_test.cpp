// The order of the grid model's operations in its virtual table: models built against the grid kit
// and the grid that calls them count on each operation's place, so an operation added to the
// interface (or a hook of the row-model chain) must not push the later ones down. Read from
// pointers to the operations as the Itanium C++ ABI of x86 lays them out (GCC and Clang on Linux);
// other targets skip the test.
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/common_grid_pane.h"
#include "zindel/hierarchical_model.h"

namespace {

using zindelgrid_61::IGridModel;
using Chain = zindelgrid_61::CHierarchicalModel<int>;
using ItemTree = zindelfrw_61::CHierarchicalModel<IGridModel, int>;
using Pane = vantri_1_4::CommonGridPane<int>;

struct Slot {
    const char* name;
    std::ptrdiff_t index; // -1: not a virtual operation, or not readable on this target
};

// The table index of a virtual operation: under the Itanium ABI of x86 a pointer to a virtual
// member function holds one more than the operation's byte offset in the table.
template <class Member> Slot slot(const char* name, Member member)
{
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GXX_ABI_VERSION)
    static_assert(sizeof(Member) == 2 * sizeof(std::ptrdiff_t), "an Itanium pointer to member function");
    std::ptrdiff_t words[2];
    std::memcpy(words, &member, sizeof words);
    if ((words[0] & 1) == 0)
        return {name, -1};
    return {name, std::ptrdiff_t((words[0] - 1) / std::ptrdiff_t(sizeof(void*)))};
#else
    (void)member;
    return {name, -1};
#endif
}

} // namespace

// From the index translator's operations to the grid model's last one, then the row-model chain's
// operations and the common grid pane's own to the end of the table, each operation follows the
// one before it.
TEST(GridModelSlots, TheOperationsFollowEachOtherInTheirOrder)
{
#if !((defined(__x86_64__) || defined(__i386__)) && defined(__GXX_ABI_VERSION))
    GTEST_SKIP() << "the table index of an operation is read only under the Itanium ABI of x86";
#endif
    const std::vector<Slot> order = {
        slot("IsValid", &IGridModel::IsValid),
        slot("TranslateIndex", &IGridModel::TranslateIndex),
        slot("GetRowCount", &IGridModel::GetRowCount),
        slot("GetRowState", &IGridModel::GetRowState),
        slot("GetRowLevel", &IGridModel::GetRowLevel),
        slot("ExpandRow", &IGridModel::ExpandRow),
        slot("GetColumnCount", &IGridModel::GetColumnCount),
        slot("GetColumnCaption", &IGridModel::GetColumnCaption),
        slot("GetColumnTooltip", &IGridModel::GetColumnTooltip),
        slot("GetColumnImage", &IGridModel::GetColumnImage),
        slot("GetColumnAlignment", &IGridModel::GetColumnAlignment),
        slot("GetCellText", &IGridModel::GetCellText),
        slot("GetCellImage", &IGridModel::GetCellImage),
        slot("GetCellAlignment", &IGridModel::GetCellAlignment),
        slot("SortByColumn", &IGridModel::SortByColumn),
        slot("Clear", &Chain::Clear),
        slot("InsertChildRows", &Chain::InsertChildRows),
        slot("IsSorted", &Chain::IsSorted),
        slot("CompareItemPtrs", &Chain::CompareItemPtrs),
        slot("FillChildren", &ItemTree::FillChildren),
        slot("CompareItems", &ItemTree::CompareItems),
        slot("CompareItemsByColumn", &Chain::CompareItemsByColumn),
        slot("GetMainColumn", &Pane::GetMainColumn),
        slot("SetColumnFormat", &Pane::SetColumnFormat),
        slot("HideColumn", &Pane::HideColumn),
        slot("ShowAllColumns", &Pane::ShowAllColumns),
        slot("GetResult", &Pane::GetResult),
        slot("GetStorageParser", &Pane::GetStorageParser),
    };
    for (std::size_t i = 0; i < order.size(); ++i) {
        ASSERT_GE(order[i].index, 0) << order[i].name << " is not read as a virtual operation";
        if (i > 0) {
            EXPECT_EQ(order[i].index, order[i - 1].index + 1)
                << order[i].name << " does not follow " << order[i - 1].name;
        }
    }
}
