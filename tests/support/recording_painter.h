// A painter for model tests: it draws nothing and records every call with its arguments, and
// measures text with a canned width per character, so drawing code can be checked without a
// display. Header-only; link the test with zindel.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "sova/strings.h"
#include "zindel/painter.h"

namespace brisel_test {

// Each recorded Call also takes the font in effect when it was made. A check can therefore see the
// font a DrawText or FillRect used without following the SetFont calls.
class RecordingPainter : public zindel_61::IPainter {
public:
    struct Call {
        std::string name;
        // For GetTextSize these are length, withFont and keepSpaces as 1 or 0. For SetFont they
        // are family, point size and flags. For DrawXPM the image's width and height come last.
        std::vector<double> numbers; // coordinates, sizes, styles, in argument order
        std::wstring text;
        // For FillRect and DrawRectangle this is the current brush colour, and for DrawText the
        // current text colour. Clip and image calls leave it default-constructed.
        ulmo::_color colour;
        zindel_61::TextStyle font;
    };

    // GetTextSize answers m_charWidth times the measured characters by m_textHeight. With the
    // defaults, "ab" measures 14 by 13.
    double m_charWidth = 7;
    double m_textHeight = 13;
    std::vector<Call> m_calls;
    // Current state, as a painter over a device context would keep it.
    ulmo::_color m_brush;
    int m_brushStyle = BRUSH_NONE;
    ulmo::_color m_pen;
    int m_penWidth = 0;
    ulmo::_color m_textColour;
    zindel_61::TextStyle m_font;
    // SetClip raises this and ResetClip lowers it, so balanced drawing ends at 0.
    int m_clipDepth = 0;

    void SetBrush(const ulmo::_color& colour, int style) override
    {
        m_brush = colour;
        m_brushStyle = style;
        record("SetBrush", {double(style)}, {}, colour);
    }
    void SetPen(const ulmo::_color& colour, int width) override
    {
        m_pen = colour;
        m_penWidth = width;
        record("SetPen", {double(width)}, {}, colour);
    }
    void FillRect(double left, double top, double right, double bottom) override
    {
        record("FillRect", {left, top, right, bottom}, {}, m_brush);
    }
    void DrawRectangle(double left, double top, double right, double bottom) override
    {
        record("DrawRectangle", {left, top, right, bottom}, {}, m_brush);
    }
    ulmo::size<double> GetTextSize(const zindel_61::TextStyle& font, const std::wstring& text, int length,
                                   bool withFont, bool keepSpaces) override
    {
        // A negative length measures the whole text; otherwise only the first length characters
        // are measured, and substr stops at the text's end.
        std::wstring measured = length < 0 ? text : text.substr(0, std::size_t(length));
        if (!keepSpaces) {
            const auto first = measured.find_first_not_of(L' ');
            const auto last = measured.find_last_not_of(L' ');
            // Without keepSpaces, leading and trailing spaces are dropped. "  ab " measures as
            // "ab" (14 wide), and text of only spaces measures 0 wide.
            measured = first == std::wstring::npos ? std::wstring() : measured.substr(first, last - first + 1);
        }
        // The call records the full text passed in, not the measured part, and the font argument
        // rather than m_font. Measuring changes no painter state.
        Call call{"GetTextSize", {double(length), withFont ? 1.0 : 0.0, keepSpaces ? 1.0 : 0.0}, text, {}, font};
        m_calls.push_back(call);
        return {m_charWidth * double(measured.size()), m_textHeight};
    }
    zindel_61::TextStyle GetFont() const override { return m_font; }
    void SetFont(const zindel_61::TextStyle& font) override
    {
        m_font = font;
        // SetFont records the face name as the call's text, and the new font as its font.
        Call call{
            "SetFont", {double(font.m_family), double(font.m_pointSize), double(font.m_flags)}, font.m_face, {}, font};
        m_calls.push_back(call);
    }
    ulmo::_color GetTextColour() const override { return m_textColour; }
    void SetTextColour(const ulmo::_color& colour) override
    {
        m_textColour = colour;
        record("SetTextColour", {}, {}, colour);
    }
    void DrawText(const std::wstring& text, double x, double y) override
    {
        record("DrawText", {x, y}, text, m_textColour);
    }
    void SetClip(double left, double top, double right, double bottom) override
    {
        ++m_clipDepth;
        record("SetClip", {left, top, right, bottom});
    }
    void ResetClip() override
    {
        --m_clipDepth;
        record("ResetClip", {});
    }
    void DrawXPM(const zindel_61::XPMImage& image, double x, double y, int srcX, int srcY, int srcWidth,
                 int srcHeight) override
    {
        record("DrawXPM", {x, y, double(srcX), double(srcY), double(srcWidth), double(srcHeight),
                           double(image.GetWidth()), double(image.GetHeight())});
    }

    // The calls of one name, in order.
    std::vector<Call> calls(const std::string& name) const
    {
        std::vector<Call> out;
        for (const Call& c : m_calls)
            if (c.name == name)
                out.push_back(c);
        return out;
    }
    // "Name(n1,n2,...)" or "Name(n1,...;text)" per call, for whole-sequence checks.
    std::vector<std::string> trace() const
    {
        std::vector<std::string> out;
        for (const Call& c : m_calls) {
            std::ostringstream line;
            line << c.name << '(';
            for (std::size_t i = 0; i < c.numbers.size(); ++i)
                line << (i ? "," : "") << c.numbers[i];
            // The text part, after ';', appears only for calls with non-empty text, converted to
            // UTF-8.
            if (!c.text.empty())
                line << ';' << SOVA_2_9::strings::utf16_to_utf8(c.text);
            line << ')';
            out.push_back(line.str());
        }
        return out;
    }
    // Only the recorded calls go; the brush, pen, font, text colour and clip depth stay as they
    // were.
    void clear() { m_calls.clear(); }

private:
    void record(const char* name, std::vector<double> numbers, const std::wstring& text = {},
                const ulmo::_color& colour = {})
    {
        m_calls.push_back(Call{name, std::move(numbers), text, colour, m_font});
    }
};

} // namespace brisel_test
