// The 10-pixel heat strip right of a tabular sub-pane's grid ("EXPERIMENTAL"): a mark per row with a
// non-zero data-of-interest value, at its place scaled to the strip, strong inside the row window and
// light outside. The tabular sub-pane creates it and repaints it with the grid; it only draws.
#pragma once

#include <wx/colour.h>
#include <wx/window.h>

class wxDC;

namespace brisel_2_9 {

class ModelTabular;

class HeatMap : public wxWindow {
public:
    // Heights of the scroll bars' arrows, in pixels, that the marks keep clear of: the horizontal
    // bar's arrow above and below the rows, the vertical bar's arrow once more at the bottom.
    struct ScrollArrows {
        int horizontal = 0;
        int vertical = 0;
    };

    // Marks of rows inside the row window, and the same colour lightened by 60 percent for the
    // rows outside it.
    static wxColour inWindowColour();
    static wxColour outOfWindowColour();

    HeatMap(wxWindow* parent, const wxColour& background);

    // Not owned: the sub-pane's embedded model, which outlives the strip's paints.
    void setModel(const ModelTabular* model) { m_model = model; }
    const ModelTabular* getModel() const { return m_model; }
    // The grid's row pitch, which caps the distance between marks (0 or less: no cap), and the
    // grid's header height, where marks start when the cap applies.
    void setRowHeight(int height) { m_rowHeight = height; }
    void setRowOffset(int offset) { m_rowOffset = offset; }
    int getRowHeight() const { return m_rowHeight; }
    int getRowOffset() const { return m_rowOffset; }

    // Paints what OnPaint paints into dc, for a client area of the given size whose left edge is
    // at originX, keeping clear of arrows.
    void drawStrip(wxDC& dc, int originX, const wxSize& client, const ScrollArrows& arrows) const;
    // The toolkit's arrow heights. A metric it does not know (GTK answers -1) counts as 0.
    static ScrollArrows systemScrollArrows();

    virtual void OnPaint(wxPaintEvent& event);

protected:
    // 10 pixels wide; the height is the sizer's.
    wxSize DoGetBestSize() const override;

private:
    void onPaintEvent(wxPaintEvent& event) { OnPaint(event); }

    wxColour m_colour;
    const ModelTabular* m_model = nullptr;
    int m_rowHeight = -1;
    int m_rowOffset = 0;

    wxDECLARE_EVENT_TABLE();
};

} // namespace brisel_2_9
