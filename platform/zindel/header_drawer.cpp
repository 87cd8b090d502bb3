#include "zindel/c_header_drawer.h"

#include "zindel/alignment.h"
#include "zindel/sys_palette.h"

namespace zindelgrid_61 {

using zindel_61::SysPalette;

CHeaderDrawer::CHeaderDrawer(const IGridModel* model, int sortColumn, bool ascending)
    : m_model(model), m_sortColumn(sortColumn), m_ascending(ascending)
{
}

void CHeaderDrawer::DrawDefaultParts(zindel_61::IPainter& painter, const ulmo::rectangle<double>& header,
                                     const IHeaderVisItem& /*cell*/)
{
    const SysPalette& palette = zindel_61::GetSysPalette();
    painter.SetBrush(palette.GetColour(SysPalette::SYS_BUTTON_FACE), zindel_61::IPainter::BRUSH_SOLID);
    painter.FillRect(header.left, header.top, header.right, header.bottom);
    // A line at the right and at the bottom separates the header cells.
    painter.SetBrush(palette.GetColour(SysPalette::SYS_SHADOW), zindel_61::IPainter::BRUSH_SOLID);
    painter.FillRect(header.right - 1, header.top, header.right, header.bottom);
    painter.FillRect(header.left, header.bottom - 1, header.right, header.bottom);
}

ulmo::rectangle<double> CHeaderDrawer::GetFirstArea(const ulmo::rectangle<double>& header, const IHeaderVisItem& cell)
{
    if (m_sortColumn < 0 || cell.GetColumn() != m_sortColumn)
        return {header.right - 1, header.top, header.right - 1, header.bottom};
    return {header.right - 1 - kSortMarkWidth, header.top, header.right - 1, header.bottom - 1};
}

void CHeaderDrawer::DrawFirstArea(zindel_61::IPainter& painter, const ulmo::rectangle<double>& area,
                                  const IHeaderVisItem& /*cell*/)
{
    if (area.width() <= 0 || area.height() <= 0)
        return;
    // A small triangle of stacked lines: wide at the top when ascending, at the bottom otherwise.
    const SysPalette& palette = zindel_61::GetSysPalette();
    painter.SetBrush(palette.GetColour(SysPalette::SYS_BUTTON_TEXT), zindel_61::IPainter::BRUSH_SOLID);
    const double centreX = (area.left + area.right) / 2;
    const double centreY = (area.top + area.bottom) / 2;
    for (int i = 0; i < 4; ++i) {
        const double half = m_ascending ? 3.5 - i : 0.5 + i;
        const double y = centreY - 2 + i;
        painter.FillRect(centreX - half, y, centreX + half, y + 1);
    }
}

ulmo::rectangle<double> CHeaderDrawer::GetContentArea(const ulmo::rectangle<double>& header, const IHeaderVisItem& cell)
{
    const ulmo::rectangle<double> mark = GetFirstArea(header, cell);
    ulmo::rectangle<double> area{header.left + kMargin, header.top + kMargin / 2, mark.left - kMargin,
                                 header.bottom - 1 - kMargin / 2};
    if (area.right < area.left)
        area.right = area.left;
    if (area.bottom < area.top)
        area.bottom = area.top;
    return area;
}

void CHeaderDrawer::DrawContent(zindel_61::IPainter& painter, const ulmo::rectangle<double>& area,
                                const IHeaderVisItem& cell)
{
    if (!m_model || area.empty())
        return;
    const int column = cell.GetColumn();
    painter.SetTextColour(zindel_61::GetSysPalette().GetColour(SysPalette::SYS_BUTTON_TEXT));
    zindelfrw_61::DrawLabel(painter, area.as<int>(), m_model->GetColumnCaption(column),
                            m_model->GetColumnAlignment(column), 0, nullptr, -1, m_layout, L" \n");
}

} // namespace zindelgrid_61
