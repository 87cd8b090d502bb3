// The kit's default drawing model: the grid's proposals stay, the grid draws everything itself.
// Grid models derive from it and override what they draw.
#pragma once

#include "zindel/drawing_model.h"

namespace zindelgrid_61 {

class CDefDrawingModel : public IDrawingModel {
public:
    void GetCellStyle(int, int, zindel_61::TextStyle&, ulmo::_color&, ulmo::_color&, int) override {}
    void GetCellIndent(int, int, int, double&) override {}
    void DrawCellDecoration(zindel_61::IPainter&, const ulmo::rectangle<double>&, int, int, int,
                            bool& drawDefault) override
    {
        drawDefault = true;
    }
    void DrawCell(zindel_61::IPainter&, const ulmo::rectangle<double>&, int, int, int, bool& drawDefault) override
    {
        drawDefault = true;
    }
    void DrawingHook5(int, int, int, int, bool& flag) override { flag = true; }
    void DrawAreaBackground1(zindel_61::IPainter&, const ulmo::rectangle<double>&, int, int, bool& drawDefault) override
    {
        drawDefault = true;
    }
    void DrawAreaBackground2(zindel_61::IPainter&, const ulmo::rectangle<double>&, int, int, bool& drawDefault) override
    {
        drawDefault = true;
    }
    int DrawingHook8(int, int) override { return 0; }
    void DrawingHook9(int, bool& flag) override { flag = false; }
    void DrawHeaderCell(zindel_61::IPainter&, const ulmo::rectangle<double>&, const IHeaderVisItem&, IHeaderDrawer&,
                        bool& drawDefault) override
    {
        drawDefault = true;
    }
};

} // namespace zindelgrid_61
