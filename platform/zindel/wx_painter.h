// The kit's painter on screen: IPainter over a wxDC. The grid control paints cells, headers and the
// footer through it, and a window wrapper measures text with it. Coordinates are shifted by an
// origin (the grid paints each cell with its top-left corner at 0,0); clips nest inside whatever
// clip the DC has, and the painter leaves the DC's clip as it found it. It draws on the DC's
// graphics context (every wxGTK3 DC has one): wx's DC layer would measure each text again after
// drawing it. On a DC without one it only measures.
#pragma once

#include "zindel/painter.h"

class wxDC;
class wxFont;
class wxGraphicsContext;

namespace zindel_61 {

class WxPainter : public IPainter {
public:
    explicit WxPainter(wxDC& dc, double originX = 0, double originY = 0);
    // Ends the clips still set.
    ~WxPainter() override;
    WxPainter(const WxPainter&) = delete;
    WxPainter& operator=(const WxPainter&) = delete;

    // Moves the origin; clips already set stay where they are on the DC.
    void SetOrigin(double x, double y);

    void SetBrush(const ulmo::_color& colour, int style) override;
    void SetPen(const ulmo::_color& colour, int width) override;
    void FillRect(double left, double top, double right, double bottom) override;
    void DrawRectangle(double left, double top, double right, double bottom) override;
    ulmo::size<double> GetTextSize(const TextStyle& font, const std::wstring& text, int length, bool withFont,
                                   bool keepSpaces) override;
    TextStyle GetFont() const override { return m_font; }
    void SetFont(const TextStyle& font) override { m_font = font; }
    ulmo::_color GetTextColour() const override { return m_textColour; }
    void SetTextColour(const ulmo::_color& colour) override { m_textColour = colour; }
    void DrawText(const std::wstring& text, double x, double y) override;
    void SetClip(double left, double top, double right, double bottom) override;
    void ResetClip() override;
    void DrawXPM(const XPMImage& image, double x, double y, int srcX, int srcY, int srcWidth, int srcHeight) override;

private:
    int px(double x) const;
    int py(double y) const;
    void fill(const ulmo::_color& colour, int x, int y, int width, int height);
    // Makes font (in the text colour) the graphics context's font unless it is already.
    void applyFont(const TextStyle& font);

    wxDC& m_dc;
    wxGraphicsContext* m_gc;
    double m_originX;
    double m_originY;
    ulmo::_color m_brush;
    int m_brushStyle = BRUSH_NONE;
    ulmo::_color m_pen;
    int m_penWidth = 0;
    TextStyle m_font;
    ulmo::_color m_textColour{0, 0, 0, 255, 0};
    int m_clips = 0;
    // What the graphics context was last given, to give it nothing twice.
    bool m_penCleared = false;
    bool m_fillSet = false;
    ulmo::_color m_fillColour;
    bool m_fontSet = false;
    TextStyle m_gcFont;
    ulmo::_color m_gcTextColour;
};

// The wx font of a text style: an empty face and family 0 give the system's GUI font, family 2 a
// fixed-pitch font, point size 0 the GUI font's size. Fonts are made once per style and kept.
const wxFont& toWxFont(const TextStyle& style);
// The text style of a wx font (face, size, bold, italic, underline).
TextStyle fromWxFont(const wxFont& font);

} // namespace zindel_61
