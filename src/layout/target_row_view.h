// What the layouts need of a tabular sub-pane to bring the target into view: the row window, the
// selected row, the target mark, the hottest row and the row of an address. The tabular sub-pane
// implements it beside SubPaneBase; the layouts find it on the pane's active sub-pane.
#pragma once

#include <cstdint>

#include "core/sptr.h"
#include "quor/record_set.h"

namespace brisel_2_9 {

class PaneImpl;

class ITargetRowView {
public:
    // Limits hotspot navigation, the hottest-row search and selecting all rows to the rows
    // [firstRow, firstRow + rowCount). A first row outside the rows or a count below 1 means all
    // rows; a window that runs past the last row ends there.
    virtual void setRowWindow(int firstRow, int rowCount) = 0;
    // Makes the row the current and only selected row and scrolls it to the middle of the rows
    // in view as far as the rows allow, also when it is in view; a row outside the rows selects
    // nothing.
    virtual void selectRow(int row) = 0;
    // The row drawn with the target mark; -1 for none.
    virtual void setTargetRow(int row) = 0;
    // Selects, as selectRow does, the row of the window with the greatest non-zero value of the
    // data-of-interest column in records (the first of equal ones); the window's first row when
    // no row has one or records is null.
    virtual void selectHottestRow(const sptr_t<quor4_2::IRecordSet>& records) = 0;
    // The first row whose instruction [address, address + size) holds the address, label rows
    // skipped when asked; -1 when none does.
    virtual int findRowByAddress(std::uint64_t address, bool skipLabels) = 0;

protected:
    ~ITargetRowView() = default;
};

// The view of the pane's active sub-pane; null without one, or when it is not tabular.
ITargetRowView* activeTargetRowView(const PaneImpl& pane);

} // namespace brisel_2_9
