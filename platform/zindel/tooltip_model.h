// Tooltips of the grid's cells and headers. The grid asks, for the cell under the mouse, whether
// there is a tooltip and its text, and the area in which it stays (TooltipHook4).
#pragma once

#include <string>

#include "ulmo/rectangle.h"
#include "zindel/header_vis_item.h"

namespace zindelgrid_61 {

class ITooltipModel {
public:
    virtual ~ITooltipModel();
    virtual bool HasTooltip(int row, int column) = 0;
    virtual std::wstring GetTooltipText(int row, int column) = 0;
    // Reserved for the grid control; the kit's default does nothing.
    virtual void TooltipHook3(int, int, int, int) = 0;
    // The area of cell in which the tooltip applies: the model may write it into area; left
    // alone, the whole cell.
    virtual void TooltipHook4(int row, int column, const ulmo::rectangle<double>& cell,
                              ulmo::rectangle<double>& area) = 0;
    // Reserved for the grid control; the kit's default answers 0.
    virtual int TooltipHook5(int, int) = 0;
    // A tooltip for the header cell at (x, y): true with text and the area it applies to.
    virtual bool GetHeaderTooltip(int x, int y, const IHeaderVisItem& cell, const ulmo::rectangle<double>& cellRect,
                                  ulmo::rectangle<double>& area, std::wstring& text) = 0;
};

} // namespace zindelgrid_61
