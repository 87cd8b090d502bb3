// Formats the values of metric cells by the column's display format: time in seconds, event
// counts, percent of the column total, or a bar (with its number beside it where the format has
// one). The grid models make one per use, set it up with the column's format and extremes, and
// let it write a cell's text or draw the whole cell (bars, stacked bars) and a header's legend
// through the grid kit's painter.
#pragma once

#include <string>
#include <vector>

#include "olmix/variant.h"
#include "ulmo/colour.h"
#include "ulmo/rectangle.h"

namespace zindel_61 {
class IPainter;
}

namespace vantri_1_4 {

// The one colour record of the tree.
using Colour = ulmo::_color;

class Formatter {
public:
    // The formats offered for an engine header type, the default first; none for the views' own
    // text and number columns.
    static void getAvailableFormats(int headerType, std::vector<std::wstring>& formats);
    // True for the formats that draw a bar: "Bar", "TimeAndBar", "CountsAndBar", "PercentsAndBar".
    static bool isGraphicalFormat(const std::wstring& format);

    void setCurrentFormat(const std::wstring& format) { m_format = format; }
    const std::wstring& getCurrentFormat() const { return m_format; }
    void setMaxValue(const olmix2::variant_t& value) { m_max = value; }
    void setMinValue(const olmix2::variant_t& value) { m_min = value; }
    // The column total, which percentages are taken of.
    void setSumOfValues(const olmix2::variant_t& value) { m_sum = value; }
    // The greatest value of all bar columns, which bar lengths are measured against.
    void setTotalMaxValue(const olmix2::variant_t& value) { m_totalMax = value; }
    // 60 draws lighter (outside the row window), -1 normal.
    void setLightnessPercent(int percent) { m_lightness = percent; }
    int getLightnessPercent() const { return m_lightness; }
    // The engine header type of the column (quor4_2::field_type_t); -1 until told. It decides the
    // scale of the bars (barFraction).
    void setHeaderType(int headerType) { m_headerType = headerType; }
    int getHeaderType() const { return m_headerType; }

    // The cell text: empty for an empty or zero value and for "Bar". False when the value is not a
    // number (its text is then the value's own text).
    bool format(const olmix2::variant_t& value, std::wstring& text) const;
    // The bar's share of the bar area, 0 to 1. The scale is the total maximum when it is a
    // positive number and the column is measured in time (or its header type was not told),
    // else the column maximum: time columns share one scale, counts and other quantities each
    // have their own.
    double barFraction(const olmix2::variant_t& value) const;

    // Drawing, through the grid kit's painter, into a cell rectangle. A bar format draws a bar of
    // barFraction of the bar area in colour (lightened by the lightness percent), inset by
    // kPadding; the formats with a number ("TimeAndBar", "CountsAndBar", "PercentsAndBar") write
    // the value's text right-aligned in a number area of the numerical optimal width at the left
    // and put the bar after it. A selected cell's bar gets an outline in the window colour so it
    // stands out on the selection. Any other format writes the text alone, right-aligned. Text uses
    // the painter's current font and text colour. Nothing is drawn for an empty or zero value.
    // False when the value is not a number (nothing is drawn).
    bool format(const olmix2::variant_t& value, zindel_61::IPainter& painter, const ulmo::rectangle<double>& rect,
                const Colour& colour, bool selected) const;
    // A stacked bar: one segment per value in its colour, in order, together as long as the sum
    // would be; the number area shows the sum. Values that are not positive numbers add no
    // segment. False when no value is a number.
    bool format(const std::vector<olmix2::variant_t>& values, zindel_61::IPainter& painter,
                const ulmo::rectangle<double>& rect, const std::vector<Colour>& colours, bool selected) const;
    // The width the number area needs for this column: the widest text of the greatest and least
    // values (and "100.0%" in the percent formats) in the painter's current font, with padding.
    int calculateNumericalOptimalWidth(zindel_61::IPainter& painter) const;
    // 0 (the default): the number area is as wide as each value's own text.
    void setNumericalOptimalWidth(int width) { m_numericalWidth = width; }
    int getNumericalOptimalWidth() const { return m_numericalWidth; }
    // A legend strip: per entry a square swatch in its colour and the name after it, left to
    // right, clipped to rect; the highlighted entry's name (-1: none) is drawn bold.
    void drawColumnLegend(zindel_61::IPainter& painter, const ulmo::rectangle<double>& rect,
                          const std::vector<std::wstring>& names, const std::vector<Colour>& colours,
                          int highlighted) const;

    // Inset of bars and texts inside a cell, and the bar area of the bar formats (the grid-pane
    // base's column widths: "Bar" kBarWidth, the formats with a number their number width plus
    // kBarWidth).
    static constexpr double kPadding = 2;
    static constexpr int kBarWidth = 80;
    // The background of the data-of-interest column.
    Colour getDoiColor() const { return Colour{255, 250, 220, 255}; }

private:
    std::wstring m_format;
    olmix2::variant_t m_max, m_min, m_sum, m_totalMax;
    int m_lightness = -1;
    int m_headerType = -1;
    int m_numericalWidth = 0;
};

} // namespace vantri_1_4
