// How the grid paints cells and headers: the grid proposes a text style and colours for a cell
// and asks the model to change them, then asks the model to draw the cell, its decoration and the
// header cells. Every drawing operation ends in drawDefault: true lets the grid paint the element
// itself (the cell text, the header caption) after the model. Rectangles are in the painter's
// pixels; state flags: bit 1 selected (STATE_SELECTED).
#pragma once

#include "ulmo/colour.h"
#include "ulmo/rectangle.h"
#include "zindel/header_drawer.h"
#include "zindel/header_vis_item.h"
#include "zindel/painter.h"
#include "zindel/text_style.h"

namespace zindelgrid_61 {

class IDrawingModel {
public:
    enum state_t { STATE_SELECTED = 1, STATE_CURRENT = 2, STATE_FOCUSED = 4 };

    virtual ~IDrawingModel();
    // The grid's proposal comes in; the model changes what it wants.
    virtual void GetCellStyle(int row, int column, zindel_61::TextStyle& style, ulmo::_color& textColour,
                              ulmo::_color& backColour, int state) = 0;
    // Pixels left free at the cell's left before the text; the model adds to the grid's value.
    virtual void GetCellIndent(int row, int column, int state, double& indent) = 0;
    // Drawn over the cell after its content (the target mark).
    virtual void DrawCellDecoration(zindel_61::IPainter& painter, const ulmo::rectangle<double>& rect, int row,
                                    int column, int state, bool& drawDefault) = 0;
    virtual void DrawCell(zindel_61::IPainter& painter, const ulmo::rectangle<double>& rect, int row, int column,
                          int state, bool& drawDefault) = 0;
    // Reserved for the grid control; the kit's default sets the flag.
    virtual void DrawingHook5(int, int, int, int, bool& flag) = 0;
    // The grid's areas outside the cells (below the last row, right of the last column).
    virtual void DrawAreaBackground1(zindel_61::IPainter& painter, const ulmo::rectangle<double>& rect, int, int,
                                     bool& drawDefault) = 0;
    virtual void DrawAreaBackground2(zindel_61::IPainter& painter, const ulmo::rectangle<double>& rect, int, int,
                                     bool& drawDefault) = 0;
    // Reserved for the grid control; the kit's defaults answer 0 and clear the flag.
    virtual int DrawingHook8(int, int) = 0;
    virtual void DrawingHook9(int, bool& flag) = 0;
    // One header cell; cell tells the model column and the kind, drawer draws the grid's parts.
    virtual void DrawHeaderCell(zindel_61::IPainter& painter, const ulmo::rectangle<double>& rect,
                                const IHeaderVisItem& cell, IHeaderDrawer& drawer, bool& drawDefault) = 0;
};

} // namespace zindelgrid_61
