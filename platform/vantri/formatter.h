// Formats the values of metric cells by the column's display format: time in seconds, event
// counts, percent of the column total, or a bar (with its number beside it where the format has
// one). The grid models make one per use and set it up with the column's format and extremes;
// the drawing of bars is left to the grid kit, which asks barFraction for the length.
#pragma once

#include <string>
#include <vector>

#include "olmix/variant.h"

namespace vantri_1_4 {

struct Colour {
    unsigned char red = 0, green = 0, blue = 0, alpha = 255;
    bool operator==(const Colour&) const = default;
};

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

    // The cell text: empty for an empty or zero value and for "Bar". False when the value is not a
    // number (its text is then the value's own text).
    bool format(const olmix2::variant_t& value, std::wstring& text) const;
    // The bar's share of the cell width, 0 to 1: the value against the total maximum, else the
    // column maximum.
    double barFraction(const olmix2::variant_t& value) const;
    // The background of the data-of-interest column.
    Colour getDoiColor() const { return Colour{255, 250, 220, 255}; }

private:
    std::wstring m_format;
    olmix2::variant_t m_max, m_min, m_sum, m_totalMax;
    int m_lightness = -1;
};

} // namespace vantri_1_4
