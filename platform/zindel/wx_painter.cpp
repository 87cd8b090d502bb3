/*
 * Turns the kit's painting calls into wx graphics-context calls, converting colours, text styles
 * and origin-shifted coordinates on the way. Fills and outlines are all drawn as pen-less filled
 * rectangles in whole pixels. What the context was last given is cached, so runs of fills or text
 * in one style set nothing again. Text styles map to wx fonts through a cache shared by the
 * process. Clips form a stack of saved context states that the destructor unwinds. Without a
 * graphics context the painter draws nothing and measures text through the DC.
 */
#include "zindel/wx_painter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/settings.h>

#include "zindel/xpm_image.h"

namespace zindel_61 {

namespace {

// The palette's "no colour" entry (flag set) paints nothing.
bool isNoColour(const ulmo::_color& colour)
{
    return colour.flag != 0;
}

wxColour toWxColour(const ulmo::_color& colour)
{
    return wxColour(colour.red, colour.green, colour.blue, colour.alpha);
}

std::wstring trimSpaces(const std::wstring& text)
{
    // Only the space character is trimmed, and all spaces give an empty string; for L"  ab " first
    // is 2 and last is 3, so substr(2, 2) keeps "ab".
    const std::size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos)
        return {};
    return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

} // namespace

const wxFont& toWxFont(const TextStyle& style)
{
    using Key = std::tuple<std::wstring, int, int, int>;
    // Keyed by every style field that shapes the font. Entries are never erased, so the references
    // handed out stay valid while the process runs.
    static std::map<Key, wxFont> fonts;
    const Key key{style.m_face, style.m_family, style.m_pointSize, style.m_flags};
    const auto found = fonts.find(key);
    if (found != fonts.end())
        return found->second;

    const wxFont gui = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    wxFont font = gui;
    // A new font is built only when a face or family is asked for. It starts at the GUI font's
    // size, so a zero m_pointSize keeps that size, and a face wx cannot make falls back to the GUI
    // font.
    if (!style.m_face.empty() || style.m_family != TextStyle::FAMILY_DEFAULT) {
        wxFontInfo info(gui.GetPointSize());
        if (style.m_family == TextStyle::FAMILY_FIXED)
            info.Family(wxFONTFAMILY_TELETYPE);
        else if (style.m_family == TextStyle::FAMILY_PROPORTIONAL)
            info.Family(wxFONTFAMILY_SWISS);
        if (!style.m_face.empty())
            info.FaceName(wxString(style.m_face));
        font = wxFont(info);
        if (!font.IsOk())
            font = gui;
    }
    if (style.m_pointSize > 0)
        font.SetPointSize(style.m_pointSize);
    if (style.m_flags & TextStyle::FLAG_BOLD)
        font.SetWeight(wxFONTWEIGHT_BOLD);
    if (style.m_flags & TextStyle::FLAG_ITALIC)
        font.SetStyle(wxFONTSTYLE_ITALIC);
    if (style.m_flags & TextStyle::FLAG_UNDERLINE)
        font.SetUnderlined(true);
    // The key cannot be present here because find failed above; the map owns the font that is
    // returned.
    return fonts.emplace(key, font).first->second;
}

TextStyle fromWxFont(const wxFont& font)
{
    TextStyle style;
    if (!font.IsOk())
        return style;
    style.m_face = font.GetFaceName().ToStdWstring();
    style.m_pointSize = font.GetPointSize();
    // Any weight from bold up reads as bold, and any style that is not normal, slant included,
    // reads as italic.
    if (font.GetWeight() >= wxFONTWEIGHT_BOLD)
        style.m_flags |= TextStyle::FLAG_BOLD;
    if (font.GetStyle() != wxFONTSTYLE_NORMAL)
        style.m_flags |= TextStyle::FLAG_ITALIC;
    if (font.GetUnderlined())
        style.m_flags |= TextStyle::FLAG_UNDERLINE;
    return style;
}

WxPainter::WxPainter(wxDC& dc, double originX, double originY)
    : m_dc(dc), m_gc(dc.GetGraphicsContext()), m_originX(originX), m_originY(originY)
{
}

WxPainter::~WxPainter()
{
    // Pops each state that SetClip pushed, which puts the DC's clip back as it was.
    while (m_clips > 0)
        ResetClip();
}

void WxPainter::SetOrigin(double x, double y)
{
    m_originX = x;
    m_originY = y;
}

int WxPainter::px(double x) const
{
    // Shifts by the origin, then rounds to the nearest pixel: with origin 10, x 2.5 gives 13.
    return int(std::lround(x + m_originX));
}

int WxPainter::py(double y) const
{
    return int(std::lround(y + m_originY));
}

void WxPainter::SetBrush(const ulmo::_color& colour, int style)
{
    m_brush = colour;
    m_brushStyle = style;
}

void WxPainter::SetPen(const ulmo::_color& colour, int width)
{
    m_pen = colour;
    m_penWidth = width;
}

void WxPainter::fill(const ulmo::_color& colour, int x, int y, int width, int height)
{
    if (!m_gc || width <= 0 || height <= 0 || isNoColour(colour))
        return;
    // Every shape is drawn as a pen-less fill, so the pen needs clearing only once in the
    // painter's life.
    if (!m_penCleared) {
        m_gc->SetPen(*wxTRANSPARENT_PEN);
        m_penCleared = true;
    }
    // The brush is rebuilt only when the colour changes.
    if (!m_fillSet || !(m_fillColour == colour)) {
        m_gc->SetBrush(wxBrush(toWxColour(colour)));
        m_fillSet = true;
        m_fillColour = colour;
    }
    // Whole pixels and no pen: the fill covers exactly the rectangle.
    m_gc->DrawRectangle(x, y, width, height);
}

void WxPainter::FillRect(double left, double top, double right, double bottom)
{
    // Brush styles other than solid paint nothing in FillRect.
    if (m_brushStyle != BRUSH_SOLID)
        return;
    const int x = px(left), y = py(top);
    fill(m_brush, x, y, px(right) - x, py(bottom) - y);
}

void WxPainter::DrawRectangle(double left, double top, double right, double bottom)
{
    const int x = px(left), y = py(top);
    const int width = px(right) - x, height = py(bottom) - y;
    if (width <= 0 || height <= 0)
        return;
    if (m_brushStyle == BRUSH_SOLID)
        fill(m_brush, x, y, width, height);
    if (m_penWidth <= 0)
        return;
    // The outline lies inside the rectangle, pen width thick.
    const int pen = std::min({m_penWidth, width, height});
    fill(m_pen, x, y, width, pen);
    fill(m_pen, x, y + height - pen, width, pen);
    fill(m_pen, x, y + pen, pen, height - 2 * pen);
    fill(m_pen, x + width - pen, y + pen, pen, height - 2 * pen);
}

void WxPainter::applyFont(const TextStyle& font)
{
    // The context gets the font again only when the style or the text colour differs from what it
    // last received.
    if (m_fontSet && m_gcFont == font && m_gcTextColour == m_textColour)
        return;
    // Under cairo a transparent text colour would leave the text invisible: text is always opaque.
    m_gc->SetFont(toWxFont(font), wxColour(m_textColour.red, m_textColour.green, m_textColour.blue));
    m_fontSet = true;
    m_gcFont = font;
    m_gcTextColour = m_textColour;
}

ulmo::size<double> WxPainter::GetTextSize(const TextStyle& font, const std::wstring& text, int length, bool withFont,
                                          bool keepSpaces)
{
    // A negative or too-large length measures the whole text.
    std::wstring measured =
        length < 0 || std::size_t(length) >= text.size() ? text : text.substr(0, std::size_t(length));
    if (!keepSpaces)
        measured = trimSpaces(measured);
    const TextStyle& style = withFont ? font : m_font;
    // An empty text is as high as a line of the font.
    const wxString sample = measured.empty() ? wxString(wxS("M")) : wxString(measured);
    double width = 0, height = 0;
    if (m_gc) {
        applyFont(style);
        m_gc->GetTextExtent(sample, &width, &height);
    } else {
        wxCoord w = 0, h = 0;
        m_dc.GetTextExtent(sample, &w, &h, nullptr, nullptr, &toWxFont(style));
        width = w;
        height = h;
    }
    // Both sizes are rounded up so that the text fits inside the size reported.
    return {measured.empty() ? 0.0 : std::ceil(width), std::ceil(height)};
}

void WxPainter::DrawText(const std::wstring& text, double x, double y)
{
    if (text.empty() || !m_gc)
        return;
    applyFont(m_font);
    m_gc->DrawText(wxString(text), px(x), py(y));
}

void WxPainter::SetClip(double left, double top, double right, double bottom)
{
    if (!m_gc)
        return;
    const int x = px(left), y = py(top);
    // The context intersects the new clip with the one in force and gives the old one back on
    // PopState.
    m_gc->PushState();
    // Width and height clamp at zero, so a reversed rectangle clips everything away.
    m_gc->Clip(x, y, std::max(0, px(right) - x), std::max(0, py(bottom) - y));
    ++m_clips;
}

void WxPainter::ResetClip()
{
    // Calls with no matching SetClip are ignored, so a pop never undoes a state the painter did
    // not push.
    if (!m_gc || m_clips == 0)
        return;
    m_gc->PopState();
    --m_clips;
}

void WxPainter::DrawXPM(const XPMImage& image, double x, double y, int srcX, int srcY, int srcWidth, int srcHeight)
{
    if (!image.IsOk() || !m_gc)
        return;
    const int width = image.GetWidth(), height = image.GetHeight();
    // The source rectangle is clamped to the image, and a negative size means up to the edge. For
    // a 16x16 image, srcX 12 with srcWidth 8 draws 4 columns.
    srcX = std::clamp(srcX, 0, width);
    srcY = std::clamp(srcY, 0, height);
    srcWidth = srcWidth < 0 ? width - srcX : std::min(srcWidth, width - srcX);
    srcHeight = srcHeight < 0 ? height - srcY : std::min(srcHeight, height - srcY);
    if (srcWidth <= 0 || srcHeight <= 0)
        return;
    const wxImage& whole = image.GetImage();
    // The whole image is used as it is; a sub-image is cut out only for a true part.
    const wxImage part = srcX == 0 && srcY == 0 && srcWidth == width && srcHeight == height
                             ? whole
                             : whole.GetSubImage(wxRect(srcX, srcY, srcWidth, srcHeight));
    // Drawn at the source size, so nothing is scaled.
    m_gc->DrawBitmap(wxBitmap(part), px(x), py(y), srcWidth, srcHeight);
}

} // namespace zindel_61
