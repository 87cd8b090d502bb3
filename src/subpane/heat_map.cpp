#include "subpane/heat_map.h"

#include <algorithm>
#include <cstdint>

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "core/variant_utils.h"
#include "model/model_tabular.h"
#include "ulmo/colour.h"

namespace brisel_2_9 {

namespace {

constexpr ulmo::_color kMarkColour{52, 115, 212, 255, 0};
// Rows outside the row window are marked this many percent lighter (the same lightening the
// grid's out-of-window bars use).
constexpr int kOutOfWindowLightness = 60;
constexpr int kStripWidth = 10;
// Marks start one pixel left of the strip's own left edge at its best width.
constexpr int kMarkRightInset = 11;

wxColour toWx(const ulmo::_color& colour)
{
    return wxColour(colour.red, colour.green, colour.blue, colour.alpha);
}

int metricOrZero(wxSystemMetric metric)
{
    return std::max(0, wxSystemSettings::GetMetric(metric));
}

} // namespace

wxColour HeatMap::inWindowColour()
{
    return toWx(kMarkColour);
}

wxColour HeatMap::outOfWindowColour()
{
    return toWx(ulmo::lightenHsl(kMarkColour, kOutOfWindowLightness));
}

HeatMap::HeatMap(wxWindow* parent, const wxColour& background)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxASCII_STR(wxPanelNameStr)), m_colour(background)
{
}

wxSize HeatMap::DoGetBestSize() const
{
    return wxSize(kStripWidth, -1);
}

HeatMap::ScrollArrows HeatMap::systemScrollArrows()
{
    return ScrollArrows{metricOrZero(wxSYS_HSCROLL_ARROW_Y), metricOrZero(wxSYS_VSCROLL_ARROW_Y)};
}

void HeatMap::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    drawStrip(dc, GetClientAreaOrigin().x, GetClientSize(), systemScrollArrows());
}

void HeatMap::drawStrip(wxDC& dc, int originX, const wxSize& client, const ScrollArrows& arrows) const
{
    dc.SetBackground(wxBrush(m_colour));
    dc.Clear();
    if (!m_model)
        return;
    const int doiColumn = m_model->getDoiColumn();
    const int rows = m_model->getDataRowCount();
    if (rows <= 0 || doiColumn < 0)
        return;

    const wxColour inWindow = inWindowColour();
    const wxColour outOfWindow = outOfWindowColour();
    double y = arrows.horizontal;
    const int available = std::max(0, client.y - 2 * arrows.horizontal - arrows.vertical);
    double step = double(available) / rows;
    // A strip with more room than the rows need puts its marks at the grid's own row pitch, level
    // with the rows of an unscrolled grid.
    if (m_rowHeight > 0 && step > m_rowHeight) {
        step = m_rowHeight;
        y = m_rowOffset;
    }
    const std::int64_t windowFirst = m_model->getRowWindowFirst();
    const std::int64_t windowEnd = windowFirst + m_model->getRowWindowCount();
    const int left = originX + client.x - kMarkRightInset;
    for (int row = 0; row < m_model->getDataRowCount(); ++row) {
        if (!isNonZero(m_model->getCellValue(row, doiColumn))) {
            y += step;
            continue;
        }
        const int top = int(y);
        y += step;
        const int bottom = int(y);
        const wxColour& colour = row >= windowFirst && row < windowEnd ? inWindow : outOfWindow;
        dc.SetBrush(wxBrush(colour));
        dc.SetPen(wxPen(colour, 1));
        dc.DrawRectangle(left, top, kStripWidth, bottom - top + 1);
    }
    dc.SetBrush(wxNullBrush);
    dc.SetPen(wxNullPen);
}

wxBEGIN_EVENT_TABLE(HeatMap, wxWindow) EVT_PAINT(HeatMap::onPaintEvent) wxEND_EVENT_TABLE()

} // namespace brisel_2_9
