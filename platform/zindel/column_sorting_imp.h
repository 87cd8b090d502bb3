// The sorting layer of the kit's row-model chain: the sort column and direction, and a stable
// sort of the visible rows level by level so that every item stays under its parent. Observers
// see the old-to-new order through the vector translator while the new order is announced.
#pragma once

#include <string>

#include "zindel/hierarchical_model_frw.h"

namespace zindelgrid_61 {

template <class Base> class CColumnSortingImp : public Base {
public:
    std::wstring GetColumnTooltip(int /*column*/) const override { return {}; }
    // Stores column and direction, sorts all rows, emits m_rowsChanged with the vector translator
    // current, then leaves no translator current.
    void SortByColumn(int column, bool ascending) override;
    bool IsSorted() const override { return m_sortColumn >= 0; }
    // The rows the layer below inserts, sorted among themselves (sortRange) when the model is
    // sorted and there are more than one.
    int InsertChildRows(int row) override;

    // -1 while unsorted.
    int GetSortColumn() const { return m_sortColumn; }
    bool IsSortAscending() const { return m_sortAscending; }

protected:
    // Sorts [start, end): the rows of the level of row start are sorted among themselves with
    // std::stable_sort by CompareItemPtrs, each carrying its deeper rows along, and the deeper
    // levels are sorted the same way under their parents. A range outside the rows, or of one
    // row, changes nothing. Sorting all rows makes the vector translator current.
    void sortRange(int start, int end);

    int m_sortColumn = -1;
    bool m_sortAscending = true;
};

extern template class CColumnSortingImp<zindelfrw_61::CHierarchicalModel<IGridModel, int>>;

} // namespace zindelgrid_61
