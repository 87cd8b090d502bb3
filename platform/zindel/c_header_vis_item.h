// The kit's header node: a model column, a kind and its own children. ColumnHierarchy fills
// CHeaderVisModel roots with these; the grid moves them when a header is dragged and changes their
// kind when a group is folded or unfolded. Copies are deep.
#pragma once

#include "zindel/header_hierarchy_imp.h"
#include "zindel/header_vis_item.h"

namespace zindelgrid_61 {

class CHeaderVisItem : public HeaderHierarchyImp<IHeaderVisItem, IHeaderVisItem, CHeaderVisItem> {
public:
    CHeaderVisItem() = default;
    CHeaderVisItem(int column, int kind) : m_column(column), m_kind(kind) {}
    // The copy has no parent until it is added somewhere.
    CHeaderVisItem(const CHeaderVisItem& other);
    // Keeps this item's parent.
    CHeaderVisItem& operator=(const CHeaderVisItem& other);
    ~CHeaderVisItem() override;

    int GetColumn() const override { return m_column; }
    void SetColumn(int column) override { m_column = column; }
    int GetKind() const override { return m_kind; }
    void SetKind(int kind) override { m_kind = kind; }
    int HeaderHook5() const override { return 0; }
    void HeaderHook6(int) override {}
    int HeaderHook7() const override { return -1; }
    IHeaderVisItem* GetParent() const override { return m_parent; }
    int HeaderHook9() const override { return 0; }

private:
    template <class, class, class> friend class HeaderHierarchyImp;

    int m_column = -1;
    int m_kind = KIND_COLUMN;
    IHeaderVisItem* m_parent = nullptr;
};

} // namespace zindelgrid_61

namespace zindelgrid_61 {
extern template class HeaderHierarchyImp<IHeaderVisItem, IHeaderVisItem, CHeaderVisItem>;
} // namespace zindelgrid_61
