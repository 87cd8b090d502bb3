// The last layer of the kit's row-model chain and the base of every grid model: items compared by
// a column. CommonGridPane<int> derives from CHierarchicalModel<int>; a model that sorts
// overrides CompareItemsByColumn.
#pragma once

#include "zindel/column_sorting_imp.h"

namespace zindelgrid_61 {

template <class Item>
class CHierarchicalModel : public CColumnSortingImp<zindelfrw_61::CHierarchicalModel<IGridModel, Item>> {
public:
    // CompareItemsByColumn by the sort column and direction.
    bool CompareItems(const Item& a, const Item& b) const override
    {
        return CompareItemsByColumn(a, b, this->m_sortColumn, this->m_sortAscending);
    }
    // Whether a goes before b when sorted by column; ascending is passed as the grid gave it.
    // The kit's default separates no pair.
    virtual bool CompareItemsByColumn(const Item& /*a*/, const Item& /*b*/, int /*column*/, bool /*ascending*/) const
    {
        return false;
    }
};

extern template class CHierarchicalModel<int>;

} // namespace zindelgrid_61
