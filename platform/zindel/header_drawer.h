// The grid's drawer of one column header cell, as a drawing model's DrawHeaderCell uses it: the
// default parts (background and frame), a first area (the sort mark) and the content area where
// the caption goes. A model that draws more (a legend, an icon) takes room from the content area
// before it lets the drawer draw the caption there.
#pragma once

#include "ulmo/rectangle.h"
#include "zindel/header_vis_item.h"
#include "zindel/painter.h"

namespace zindelgrid_61 {

class IHeaderDrawer {
public:
    virtual ~IHeaderDrawer();
    // Background and frame of the whole header rectangle.
    virtual void DrawDefaultParts(zindel_61::IPainter& painter, const ulmo::rectangle<double>& header,
                                  const IHeaderVisItem& cell) = 0;
    // The area of the sort mark inside the header (empty when the column is not the sort column).
    virtual ulmo::rectangle<double> GetFirstArea(const ulmo::rectangle<double>& header, const IHeaderVisItem& cell) = 0;
    // Draws the sort mark into that area.
    virtual void DrawFirstArea(zindel_61::IPainter& painter, const ulmo::rectangle<double>& area,
                               const IHeaderVisItem& cell) = 0;
    // The header less its frame and the sort mark.
    virtual ulmo::rectangle<double> GetContentArea(const ulmo::rectangle<double>& header,
                                                   const IHeaderVisItem& cell) = 0;
    // Draws the column's caption into area.
    virtual void DrawContent(zindel_61::IPainter& painter, const ulmo::rectangle<double>& area,
                             const IHeaderVisItem& cell) = 0;
};

} // namespace zindelgrid_61
