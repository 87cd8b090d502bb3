#include "vantri/formatter.h"

#include <cmath>
#include <cstdio>

#include "quor/field_naming.h"

namespace vantri_1_4 {

namespace {

bool isNumber(const olmix2::variant_t& v)
{
    return v.isInteger() || v.isReal();
}

// Digits grouped by three with ","; a fraction of up to three digits, trailing zeros dropped.
std::wstring groupedNumber(double value)
{
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);
    const double whole = std::floor(magnitude);
    const long fraction = std::lround((magnitude - whole) * 1000.0);
    wchar_t digits[64];
    std::swprintf(digits, 64, L"%.0f", fraction == 1000 ? whole + 1 : whole);
    std::wstring raw = digits, grouped;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (i > 0 && (raw.size() - i) % 3 == 0)
            grouped += L',';
        grouped += raw[i];
    }
    if (fraction != 0 && fraction != 1000) {
        wchar_t part[8];
        std::swprintf(part, 8, L"%03ld", fraction);
        std::wstring tail = part;
        while (!tail.empty() && tail.back() == L'0')
            tail.pop_back();
        grouped += L'.' + tail;
    }
    return negative ? L"-" + grouped : grouped;
}

std::wstring fixed(double value, int decimals, const wchar_t* unit)
{
    wchar_t text[64];
    std::swprintf(text, 64, L"%.*f%ls", decimals, value, unit);
    return text;
}

} // namespace

void Formatter::getAvailableFormats(int headerType, std::vector<std::wstring>& formats)
{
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
    text.clear();
    if (value.isEmpty())
        return true;
    if (!isNumber(value)) {
        text = value.toWString();
        return false;
    }
    const double v = value.toDouble();
    if (v == 0.0 || m_format == L"Bar")
        return true;
    if (m_format == L"Percents" || m_format == L"PercentsAndBar") {
        const double sum = m_sum.toDouble();
        text = sum != 0.0 ? fixed(v * 100.0 / sum, 1, L"%") : std::wstring();
        return true;
    }
    if (m_format == L"Time" || m_format == L"TimeAndBar") {
        text = fixed(v, 3, L"s");
        return true;
    }
    // "Counts", "CountsAndBar" and any format this formatter does not know.
    text = value.isInteger() && !value.isSignedInteger() ? groupedNumber(double(value.asUInt64())) : groupedNumber(v);
    return true;
}

double Formatter::barFraction(const olmix2::variant_t& value) const
{
    if (!isNumber(value))
        return 0.0;
    const double reference = isNumber(m_totalMax) ? m_totalMax.toDouble() : m_max.toDouble();
    if (reference <= 0.0)
        return 0.0;
    const double share = value.toDouble() / reference;
    return share < 0.0 ? 0.0 : share > 1.0 ? 1.0 : share;
}

} // namespace vantri_1_4
