/*
 * Adds jump links and address formats to the tabular sub-pane over an embedded assembly model. The
 * constructor subscribes to the grid's mouse-move and button signals, and both handlers go through
 * findJumpTargetAt. That method hit-tests the point, checks that the row has a jump link in the
 * main column and that x lies inside the link's measured extent, then maps the link's target
 * address to a row with the same linear scan findRowByAddress uses. The show-data-as menu and
 * applyDataFormat handle only the address column themselves and pass every other column to
 * SubPaneTabular.
 */
#include "subpane/sub_pane_assembly.h"

#include <memory>

#include <wx/menu.h>

#include "subpane/sub_pane_visitor.h"
#include "zindel/grid_control.h"

namespace brisel_2_9 {

using zindelgrid_61::IGridControl;

// When getGridControl returns null because the grid is already gone, no link handling is
// connected.
SubPaneAssembly::SubPaneAssembly(wxWindow* parent) : SubPaneTabular(parent)
{
    // As subscriber the sub-pane leaves both signals when it goes, whoever goes first.
    if (IGridControl* grid = getGridControl()) {
        grid->m_mouseMove.connect(this, &SubPaneAssembly::onGridMouseMove);
        grid->m_mouseButton.connect(this, &SubPaneAssembly::onGridClick);
    }
}

SubPaneAssembly::~SubPaneAssembly() = default;

int SubPaneAssembly::firstRowContaining(std::uint64_t address, bool skipLabels) const
{
    // Linear on every call, mouse moves over a link included: nothing is kept between calls.
    const int rows = m_model.getDataRowCount();
    for (int row = 0; row < rows; ++row) {
        if (skipLabels && m_model.isLabelRow(row))
            continue;
        // Example: row 0 starts at 0x1000 with size 4 and row 1 at 0x1004 with size 2; for 0x1005,
        // row 0 fails (5 is not below 4) and row 1 matches (1 is below 2).
        const std::uint64_t start = m_model.getRowAddress(row);
        // Written as a difference so that an instruction at the top of the address space does
        // not wrap around.
        if (address >= start && address - start < m_model.getRowInstructionSize(row))
            return row;
    }
    // Also the answer for an empty model.
    return -1;
}

int SubPaneAssembly::findRowByAddress(std::uint64_t address, bool skipLabels)
{
    return firstRowContaining(address, skipLabels);
}

int SubPaneAssembly::findJumpTargetAt(int x, int y)
{
    IGridControl* grid = getGridControl();
    // m_gridWindow supplies the painter that measures the link text, so without it no link can be
    // hit.
    if (!grid || !m_gridWindow)
        return -1;
    const IGridControl::HitTestResult hit = grid->HitTest(x, y);
    if (hit.kind != IGridControl::HIT_CELL || hit.row == -1 || hit.column == -1)
        return -1;
    if (!m_model.hasJumpLink(hit.row) || hit.column != getConstModel()->GetMainColumn())
        return -1;
    // The extent is measured from the cell's left edge, wherever the column stands.
    const ulmo::rectangle<double> link = m_model.getJumpLinkExtent(m_gridWindow->GetPainter(), hit.row);
    const double px = double(x);
    // The right edge is exclusive: with the cell's left at 100 and a link extent of 20 to 60, x
    // from 120 to 179 is on the link.
    if (px < hit.rect.left + link.left || px >= hit.rect.left + link.right)
        return -1;
    // skipLabels is false here, so label rows are searched as well.
    return firstRowContaining(m_model.getRowJumpTarget(hit.row), false);
}

void SubPaneAssembly::onGridClick(int, int x, int y, unsigned, int button)
{
    if (button != IGridControl::BUTTON_LEFT)
        return;
    const int row = findJumpTargetAt(x, y);
    // false: the grid scrolls only when the target row is not already visible.
    if (row != -1)
        selectRowInView(row, false);
}

void SubPaneAssembly::onGridMouseMove(int, int x, int y, unsigned, int)
{
    IGridControl* grid = getGridControl();
    // Off the cells the cursor is left as it was; on a cell it is set on every move, so leaving a
    // link brings the arrow back.
    if (!grid || grid->HitTest(x, y).kind != IGridControl::HIT_CELL)
        return;
    grid->SetCursor(findJumpTargetAt(x, y) != -1 ? IGridControl::CURSOR_HAND : IGridControl::CURSOR_ARROW);
}

bool SubPaneAssembly::accept(SubPaneVisitor& visitor)
{
    // Short-circuit: visitTabular runs only when visitAssembly declines.
    return visitor.visitAssembly(*this) || visitor.visitTabular(*this);
}

wxMenu* SubPaneAssembly::createShowDataAsMenu(int column, int firstId)
{
    // A negative column (none clicked) also gets the base menu.
    if (column < 0 || column != m_model.getAddressColumn())
        return SubPaneTabular::createShowDataAsMenu(column, firstId);
    auto menu = std::make_unique<wxMenu>();
    // The item for mode m gets the id firstId + m and is a radio item; only the current mode is
    // checked.
    for (int mode = 0; mode < ModelAssembly::getAddressModeCount(); ++mode) {
        menu->AppendRadioItem(firstId + mode, wxString(ModelAssembly::getAddressModeMenuText(mode)));
        if (m_model.getAddressMode() == mode)
            menu->Check(firstId + mode, true);
    }
    // The caller takes ownership of the menu.
    return menu.release();
}

void SubPaneAssembly::applyDataFormat(int index)
{
    // The same column test as createShowDataAsMenu, here applied to m_clickedColumn.
    if (m_clickedColumn < 0 || m_clickedColumn != m_model.getAddressColumn()) {
        SubPaneTabular::applyDataFormat(index);
        return;
    }
    // An index outside the mode range is ignored rather than cast to a mode.
    if (index < 0 || index >= ModelAssembly::getAddressModeCount())
        return;
    m_model.setAddressMode(ModelAssembly::addressMode_t(index));
    // false: only m_rowsChanged is emitted, not m_gridChanged, because the column set stays the
    // same.
    updateGrid(false);
}

} // namespace brisel_2_9
