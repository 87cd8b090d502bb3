// The grid control's row selection, independent of the current row. The models read it for the
// footer (selected count, selection totals), the sub-panes change it, the export and the copy
// walk it. Rows are model rows; rows past the end are ignored.
#pragma once

namespace zindelgrid_61 {

class ISelection {
public:
    virtual ~ISelection();
    virtual int GetSelectedCount() const = 0;
    virtual bool IsRowSelected(int row) const = 0;
    // Moves row (-1 to start) to the next selected row, ascending, and answers true; false when
    // no selected row follows.
    virtual bool GetNextSelectedRow(int& row) const = 0;
    virtual void SelectRow(int row, bool select) = 0;
    // Selects first .. last inclusive; a reversed or out-of-range range selects nothing.
    virtual void SelectRange(int first, int last) = 0;
    virtual void ClearSelection() = 0;
};

} // namespace zindelgrid_61
