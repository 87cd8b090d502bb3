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
    const std::wstring caption = m_model->GetColumnCaption(column);
    const int alignment = m_model->GetColumnAlignment(column);
    painter.SetTextColour(zindel_61::GetSysPalette().GetColour(SysPalette::SYS_BUTTON_TEXT));
    const ulmo::rectangle<int> box = area.as<int>();
    const auto [first, second] = SplitCaption(caption);
    if (!second.empty()) {
        const zindel_61::TextStyle font = painter.GetFont();
        const ulmo::size<double> whole = painter.GetTextSize(font, caption, -1, false, true);
        const int lineHeight = int(whole.height + 0.5);
        if (whole.width > box.width() && box.height() >= 2 * lineHeight) {
            // Two lines, centred together in the cell.
            const int top = box.top + (box.height() - 2 * lineHeight) / 2;
            const int lineAlignment = alignment & ~(zindel_61::ALIGN_VCENTER | zindel_61::ALIGN_BOTTOM);
            zindelfrw_61::DrawLabel(painter, {box.left, top, box.right, top + lineHeight}, first, lineAlignment, 0,
                                    nullptr, -1, m_layout, L" \n");
            zindelfrw_61::DrawLabel(painter, {box.left, top + lineHeight, box.right, top + 2 * lineHeight}, second,
                                    lineAlignment, 0, nullptr, -1, m_secondLayout, L" \n");
            return;
        }
    }
    zindelfrw_61::DrawLabel(painter, box, caption, alignment, 0, nullptr, -1, m_layout, L" \n");
}

std::pair<std::wstring, std::wstring> CHeaderDrawer::SplitCaption(const std::wstring& caption)
{
    const std::size_t at = caption.find(L": ");
    if (at == std::wstring::npos || at == 0 || at + 2 >= caption.size())
        return {caption, std::wstring()};
    return {caption.substr(0, at + 1), caption.substr(at + 2)};
}

} // namespace zindelgrid_61
