// The kit's header drawer: theme background and frame (system palette), a sort triangle in the
// right corner of the sort column, and the caption of the model column centred by the model's
// column alignment, cut with "..." when it does not fit. A caption too wide for one line goes on
// two where it has a ": " (a metric and the result it belongs to) and the cell is tall enough
// for two lines; the control sizes columns by the wider of those lines. The grid control makes one per paint
// for its model and sort state; it draws only through the painter.
#pragma once

#include <string>
#include <utility>

#include "zindel/grid_model.h"
#include "zindel/header_drawer.h"
#include "zindel/label_layout.h"

namespace zindelgrid_61 {

class CHeaderDrawer : public IHeaderDrawer {
public:
    // Width of the sort mark's area and the frame's inner margin, in pixels.
    static constexpr double kSortMarkWidth = 12;
    static constexpr double kMargin = 3;

    // model may be null (captions are then empty); sortColumn -1: no sort mark anywhere.
    CHeaderDrawer(const IGridModel* model, int sortColumn, bool ascending);

    void DrawDefaultParts(zindel_61::IPainter& painter, const ulmo::rectangle<double>& header,
                          const IHeaderVisItem& cell) override;
    ulmo::rectangle<double> GetFirstArea(const ulmo::rectangle<double>& header, const IHeaderVisItem& cell) override;
    void DrawFirstArea(zindel_61::IPainter& painter, const ulmo::rectangle<double>& area,
                       const IHeaderVisItem& cell) override;
    ulmo::rectangle<double> GetContentArea(const ulmo::rectangle<double>& header, const IHeaderVisItem& cell) override;
    void DrawContent(zindel_61::IPainter& painter, const ulmo::rectangle<double>& area,
                     const IHeaderVisItem& cell) override;

    // The caption as two lines, split after the colon of its first ": "; the second line is
    // empty when the caption has no such place.
    static std::pair<std::wstring, std::wstring> SplitCaption(const std::wstring& caption);

private:
    const IGridModel* m_model;
    int m_sortColumn;
    bool m_ascending;
    zindelfrw_61::CLabelLayout m_layout;
    zindelfrw_61::CLabelLayout m_secondLayout;
};

} // namespace zindelgrid_61
