/*
 * Turns metric cell values into text or drawn cells for the grid models. The text path,
 * format(value, text), chooses seconds, percent of m_sum or grouped counts by m_format. The
 * drawing paths reuse it for the number; layoutCell then splits the cell into a number area and a
 * bar area, and barFraction sizes the bar against m_totalMax or m_max.
 * calculateNumericalOptimalWidth measures the extremes so a caller can store the result with
 * setNumericalOptimalWidth and give every row of a column the same number area. Clip regions and
 * the legend's bold font are reset before each call returns.
 */
#include "vantri/formatter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "quor/field_naming.h"
#include "zindel/painter.h"
#include "zindel/sys_palette.h"

namespace vantri_1_4 {

namespace {

// Only integer and real variants count as numbers; every other kind takes the callers' non-number
// path.
bool isNumber(const olmix2::variant_t& v)
{
    return v.isInteger() || v.isReal();
}

// Decimal digits grouped by three with ",".
std::wstring groupedDigits(const std::wstring& raw)
{
    std::wstring grouped;
    // A comma goes before each digit whose count of remaining digits is a multiple of three: for
    // "1234567" (size 7) commas precede i=1 and i=4, giving "1,234,567". The input must hold
    // digits only, so callers strip the sign first.
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (i > 0 && (raw.size() - i) % 3 == 0)
            grouped += L',';
        grouped += raw[i];
    }
    return grouped;
}

// An integer cell as it is stored: a double holds only 53 bits, so large counts would come out
// rounded (2^63 - 1 as 9,223,372,036,854,775,808).
std::wstring groupedInteger(const olmix2::variant_t& value)
{
    // Unsigned integers go straight through asUInt64, so values above the signed range keep all
    // their digits.
    if (!value.isSignedInteger())
        return groupedDigits(std::to_wstring(value.asUInt64()));
    const std::int64_t v = value.asInt64();
    // The magnitude as unsigned: the least value has no positive counterpart.
    const std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    // The sign goes in front of the grouped magnitude, so -1234 becomes "-1,234" rather than a
    // comma after the sign.
    return (v < 0 ? L"-" : L"") + groupedDigits(std::to_wstring(magnitude));
}

// Digits grouped by three with ","; a fraction of up to three digits, trailing zeros dropped.
std::wstring groupedNumber(double value)
{
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);
    const double whole = std::floor(magnitude);
    // The fraction is rounded to thousandths as an integer from 0 to 1000; 1000 means it rounded
    // up to the next whole, e.g. 2.9996 prints as "3" with no fraction part.
    const long fraction = std::lround((magnitude - whole) * 1000.0);
    wchar_t digits[64];
    std::swprintf(digits, 64, L"%.0f", fraction == 1000 ? whole + 1 : whole);
    std::wstring grouped = groupedDigits(digits);
    if (fraction != 0 && fraction != 1000) {
        wchar_t part[8];
        // %03ld keeps the fraction's leading zeros: 1234.05 gives fraction 50, printed "050",
        // trimmed to "05", so the text reads "1,234.05".
        std::swprintf(part, 8, L"%03ld", fraction);
        std::wstring tail = part;
        while (!tail.empty() && tail.back() == L'0')
            tail.pop_back();
        grouped += L'.' + tail;
    }
    return negative ? L"-" + grouped : grouped;
}

// Prints the value with a fixed number of decimals and the unit appended directly: fixed(12.5, 3,
// L"s") gives "12.500s".
std::wstring fixed(double value, int decimals, const wchar_t* unit)
{
    wchar_t text[64];
    std::swprintf(text, 64, L"%.*f%ls", decimals, value, unit);
    return text;
}

} // namespace

void Formatter::getAvailableFormats(int headerType, std::vector<std::wstring>& formats)
{
    // The list is cleared first, so any other header type comes back with no formats; time and
    // time ratio share one list, count and quantity another.
    formats.clear();
    switch (headerType) {
    case quor4_2::FT_TIME:
    case quor4_2::FT_TIME_RATIO:
        formats = {L"Time", L"Percents", L"Bar", L"TimeAndBar", L"PercentsAndBar"};
        break;
    case quor4_2::FT_COUNT:
    case quor4_2::FT_QUANTITY:
        formats = {L"Counts", L"Percents", L"Bar", L"CountsAndBar", L"PercentsAndBar"};
        break;
    default:
        break;
    }
}

bool Formatter::isGraphicalFormat(const std::wstring& format)
{
    return format == L"Bar" || format == L"TimeAndBar" || format == L"CountsAndBar" || format == L"PercentsAndBar";
}

bool Formatter::format(const olmix2::variant_t& value, std::wstring& text) const
{
    // The text is cleared first, so an empty value answers true with an empty text.
    text.clear();
    if (value.isEmpty())
        return true;
    // A non-number still gets its own text so the caller can show it, but false tells it no number
    // formatting took place.
    if (!isNumber(value)) {
        text = value.toWString();
        return false;
    }
    const double v = value.toDouble();
    // Zero and plain "Bar" both leave the text empty: zero shows as a blank cell and the bar alone
    // stands for the value.
    if (v == 0.0 || m_format == L"Bar")
        return true;
    if (m_format == L"Percents" || m_format == L"PercentsAndBar") {
        const double sum = m_sum.toDouble();
        // One decimal of the column total: 25 of a total of 200 gives "12.5%"; a total of zero
        // leaves the text empty instead of dividing by it.
        text = sum != 0.0 ? fixed(v * 100.0 / sum, 1, L"%") : std::wstring();
        return true;
    }
    if (m_format == L"Time" || m_format == L"TimeAndBar") {
        // Time values are taken as seconds with three decimals: 1.5 gives "1.500s".
        text = fixed(v, 3, L"s");
        return true;
    }
    // "Counts", "CountsAndBar" and any format this formatter does not know.
    text = value.isInteger() ? groupedInteger(value) : groupedNumber(v);
    return true;
}

double Formatter::barFraction(const olmix2::variant_t& value) const
{
    if (!isNumber(value))
        return 0.0;
    // Time columns share the total maximum as their scale; a count or another quantity against
    // seconds would say nothing, so those measure against their own column.
    const bool sharedScale =
        m_headerType < 0 || m_headerType == quor4_2::FT_TIME || m_headerType == quor4_2::FT_TIME_RATIO;
    double reference = 0.0;
    if (sharedScale && isNumber(m_totalMax) && (m_headerType < 0 || m_totalMax.toDouble() > 0.0))
        reference = m_totalMax.toDouble();
    else
        reference = m_max.toDouble();
    if (reference <= 0.0)
        return 0.0;
    const double share = value.toDouble() / reference;
    // Clamped to 0..1: 30 against a reference of 120 gives 0.25, a negative value 0, and a value
    // above the reference a full bar.
    return share < 0.0 ? 0.0 : share > 1.0 ? 1.0 : share;
}

namespace {

using zindel_61::IPainter;

// Plain "Bar" is left out, so it gets the whole inner cell for its bar.
bool hasNumberPart(const std::wstring& format)
{
    return format == L"TimeAndBar" || format == L"CountsAndBar" || format == L"PercentsAndBar";
}

double textWidth(IPainter& painter, const std::wstring& text)
{
    return painter.GetTextSize(zindel_61::TextStyle(), text, -1, false, true).width;
}

// Writes text right-aligned against right, vertically centred in rect.
void drawRightAligned(IPainter& painter, const std::wstring& text, double right, const ulmo::rectangle<double>& rect)
{
    if (text.empty())
        return;
    const ulmo::size<double> size = painter.GetTextSize(zindel_61::TextStyle(), text, -1, false, true);
    // Vertical centring: in a cell 20 high at top 100, a text 14 high starts at 103.
    painter.DrawText(text, right - size.width, rect.top + (rect.height() - size.height) / 2);
}

// The text right-aligned against right, clipped to the cell.
void drawCellText(IPainter& painter, const std::wstring& text, double right, const ulmo::rectangle<double>& rect)
{
    // The clip keeps a text wider than the cell out of its neighbours; resetting it afterwards
    // leaves later drawing unclipped.
    painter.SetClip(rect.left, rect.top, rect.right, rect.bottom);
    drawRightAligned(painter, text, right, rect);
    painter.ResetClip();
}

// The fill used when a stacked bar or legend entry has no colour of its own in the list.
constexpr Colour kDefaultBarColour{52, 115, 212, 255, 0};

// The bar area of a cell, after the number area when the format has one; the number is written
// on the way.
ulmo::rectangle<double> layoutCell(const Formatter& formatter, IPainter& painter, const ulmo::rectangle<double>& rect,
                                   const std::wstring& text)
{
    const double pad = Formatter::kPadding;
    ulmo::rectangle<double> inner{rect.left + pad, rect.top + pad, rect.right - pad, rect.bottom - pad};
    if (hasNumberPart(formatter.getCurrentFormat())) {
        // A stored numerical optimal width gives every row of the column the same number area, so
        // bars start at one x; without one the area is the text's own width plus padding, and none
        // for an empty text.
        const double numberWidth = formatter.getNumericalOptimalWidth() > 0
                                       ? formatter.getNumericalOptimalWidth()
                                       : (text.empty() ? 0.0 : textWidth(painter, text) + 2 * pad);
        // Neither the number's right edge nor the bar start passes the inner right edge. E.g. cell
        // 0..100, pad 2, width 40: inner 2..98, text ends at 40, bar area 42..98.
        drawCellText(painter, text, std::min(inner.left + numberWidth - pad, inner.right), rect);
        inner.left = std::min(inner.left + numberWidth, inner.right);
    }
    return inner;
}

void drawBar(IPainter& painter, double left, double top, double right, double bottom, const Colour& colour,
             int lightness, bool selected)
{
    // An empty or inverted rectangle draws nothing, so a zero-length bar or segment leaves no
    // mark.
    if (right <= left || bottom <= top)
        return;
    // Only a positive lightness lightens the colour in HSL; -1 and 0 keep it as given.
    const Colour fill = lightness > 0 ? ulmo::lightenHsl(colour, lightness) : colour;
    painter.SetBrush(fill, IPainter::BRUSH_SOLID);
    // A selected bar is drawn as a rectangle with a one-pixel window-coloured pen so it stays
    // visible on the selection highlight.
    if (selected) {
        painter.SetPen(zindel_61::GetSysPalette().GetColour(zindel_61::SysPalette::SYS_WINDOW), 1);
        painter.DrawRectangle(left, top, right, bottom);
    } else {
        painter.FillRect(left, top, right, bottom);
    }
}

} // namespace

bool Formatter::format(const olmix2::variant_t& value, IPainter& painter, const ulmo::rectangle<double>& rect,
                       const Colour& colour, bool selected) const
{
    // Empty and zero values draw nothing and answer true; a non-number answers false without
    // drawing.
    if (value.isEmpty())
        return true;
    if (!isNumber(value))
        return false;
    if (value.toDouble() == 0.0)
        return true;
    std::wstring text;
    // The text is formed first, also for "Bar" where it stays empty, so layoutCell can size the
    // number area from it.
    format(value, text);
    if (!isGraphicalFormat(m_format)) {
        drawCellText(painter, text, rect.right - kPadding, rect);
        return true;
    }
    const ulmo::rectangle<double> bar = layoutCell(*this, painter, rect, text);
    // The bar starts at the bar area's left edge and spans barFraction of its width: 0.25 over an
    // area 56 wide gives a bar 14 wide.
    drawBar(painter, bar.left, bar.top, bar.left + barFraction(value) * bar.width(), bar.bottom, colour, m_lightness,
            selected);
    return true;
}

bool Formatter::format(const std::vector<olmix2::variant_t>& values, IPainter& painter,
                       const ulmo::rectangle<double>& rect, const std::vector<Colour>& colours, bool selected) const
{
    // Only positive numbers add to the sum and non-numbers are skipped: {3, -2, "x", 5} sums to 8.
    // A list with a number but no positive one draws nothing and answers true.
    double sum = 0.0;
    bool anyNumber = false;
    for (const olmix2::variant_t& v : values) {
        if (!isNumber(v))
            continue;
        anyNumber = true;
        if (v.toDouble() > 0.0)
            sum += v.toDouble();
    }
    if (!anyNumber)
        return false;
    if (sum <= 0.0)
        return true;
    std::wstring text;
    // The sum is a real, so the number area shows it through groupedNumber, not groupedInteger.
    format(olmix2::variant_t(sum), text);
    if (!isGraphicalFormat(m_format)) {
        drawCellText(painter, text, rect.right - kPadding, rect);
        return true;
    }
    const ulmo::rectangle<double> bar = layoutCell(*this, painter, rect, text);
    // The whole stack is sized by barFraction of the sum, and segments split that length in
    // proportion: length 40 with values 3 and 5 gives segments 15 and 25.
    const double length = barFraction(olmix2::variant_t(sum)) * bar.width();
    double left = bar.left;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!isNumber(values[i]) || values[i].toDouble() <= 0.0)
            continue;
        const double right = left + length * values[i].toDouble() / sum;
        // Colours pair with values by index, skipped values included, so values past the end of
        // the colour list use the default colour.
        drawBar(painter, left, bar.top, right, bar.bottom, i < colours.size() ? colours[i] : kDefaultBarColour,
                m_lightness, selected);
        left = right;
    }
    return true;
}

int Formatter::calculateNumericalOptimalWidth(IPainter& painter) const
{
    double widest = 0.0;
    std::wstring text;
    // The texts of the greatest and least values are measured; extremes that format to empty texts
    // add nothing.
    for (const olmix2::variant_t* v : {&m_max, &m_min}) {
        format(*v, text);
        if (!text.empty())
            widest = std::max(widest, textWidth(painter, text));
    }
    // Percent formats also reserve room for "100.0%", whatever the extremes give.
    if (m_format == L"Percents" || m_format == L"PercentsAndBar")
        widest = std::max(widest, textWidth(painter, L"100.0%"));
    // Padding for both sides is added and rounded up: a widest text of 37.2 gives 42; 0 when
    // nothing was measured, which as a stored width means each value's own text width.
    return widest > 0.0 ? int(std::ceil(widest + 2 * kPadding)) : 0;
}

void Formatter::drawColumnLegend(IPainter& painter, const ulmo::rectangle<double>& rect,
                                 const std::vector<std::wstring>& names, const std::vector<Colour>& colours,
                                 int highlighted) const
{
    // An empty rectangle draws nothing and leaves the clip untouched.
    if (rect.empty())
        return;
    painter.SetClip(rect.left, rect.top, rect.right, rect.bottom);
    // The swatch is at most 10 high and 2 less than the strip when that is lower, never negative:
    // a strip 8 high gets 6.
    const double swatch = std::max(0.0, std::min(rect.height() - 2.0, 10.0));
    const double centre = (rect.top + rect.bottom) / 2;
    double x = rect.left + kPadding;
    const zindel_61::TextStyle font = painter.GetFont();
    // Entries stop once x reaches the right edge; an entry that only partly fits is cut by the
    // clip.
    for (std::size_t i = 0; i < names.size() && x < rect.right; ++i) {
        painter.SetBrush(i < colours.size() ? colours[i] : kDefaultBarColour, IPainter::BRUSH_SOLID);
        painter.FillRect(x, centre - swatch / 2, x + swatch, centre + swatch / 2);
        x += swatch + 3;
        const bool bold = int(i) == highlighted;
        // Only the highlighted entry switches to a bold copy of the current font, and the font
        // saved before the loop is restored right after its name, so later entries and the caller
        // keep it.
        if (bold) {
            zindel_61::TextStyle strong = font;
            strong.m_flags |= zindel_61::TextStyle::FLAG_BOLD;
            painter.SetFont(strong);
        }
        const ulmo::size<double> size = painter.GetTextSize(zindel_61::TextStyle(), names[i], -1, false, true);
        painter.DrawText(names[i], x, centre - size.height / 2);
        if (bold)
            painter.SetFont(font);
        // Each entry advances by its swatch plus 3, then its name's width plus 8.
        x += size.width + 8;
    }
    painter.ResetClip();
}

} // namespace vantri_1_4
