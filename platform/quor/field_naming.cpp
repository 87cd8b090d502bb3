/*
 * Implements the shared naming rule: result designations, splitting and joining ":" paths, field
 * names with an optional designation and their parsing, and the rewrites of field and metric paths
 * into column names and DOI keys. Column names and DOI keys both put their designations right
 * after the first path part through behindFirstPart. Erasing ":%SelfTime" from a column name
 * therefore gives the DOI key of the same metric and result.
 */
#include "quor/field_naming.h"

namespace quor4_2 {

field_type_t fieldTypeOfHeader(tarn_1_18::header_type_t headerType) noexcept
{
    // HT_REAL maps to FT_QUANTITY; any other value, including one outside the enum, falls through
    // to FT_UNKNOWN.
    switch (headerType) {
    case tarn_1_18::HT_TIME:
        return FT_TIME;
    case tarn_1_18::HT_COUNT:
        return FT_COUNT;
    case tarn_1_18::HT_REAL:
        return FT_QUANTITY;
    }
    return FT_UNKNOWN;
}

namespace naming {

std::wstring resultDesignation(int resultIndex)
{
    if (resultIndex == 0)
        return kFirstResult;
    if (resultIndex == 1)
        return kSecondResult;
    return {};
}

int resultIndexOf(const std::wstring& designation)
{
    if (designation == kFirstResult)
        return 0;
    if (designation == kSecondResult)
        return 1;
    return -1;
}

std::vector<std::wstring> split(const std::wstring& path)
{
    // Starting with one empty part means "" gives [""], "a::b" gives ["a", "", "b"], and a
    // trailing ":" adds a final empty part.
    std::vector<std::wstring> parts(1);
    for (wchar_t c : path) {
        if (c == kSeparator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

std::wstring join(const std::vector<std::wstring>& parts, std::size_t first)
{
    std::wstring out;
    for (std::size_t i = first; i < parts.size(); ++i) {
        // The separator goes only between parts, so join(split(p)) returns p; first skips leading
        // parts, e.g. join({"a","b","c"}, 1) is "b:c".
        if (i > first)
            out += kSeparator;
        out += parts[i];
    }
    return out;
}

std::wstring fieldName(const std::wstring& metricPath, int resultIndex)
{
    const std::wstring designation = resultDesignation(resultIndex);
    // A single result (-1) leaves the path bare; index 1 turns "Time" into "Time:Result 2".
    return designation.empty() ? metricPath : metricPath + kSeparator + designation;
}

bool parseFieldName(const std::wstring& name, bool differenceMode, std::wstring& metricPath, int& resultIndex)
{
    if (!differenceMode) {
        metricPath = name;
        resultIndex = -1;
        return !name.empty();
    }
    // The split is at the last ":", so "A:B:Result 2" gives "A:B" and 1; a name starting with ":"
    // would leave an empty metric path and is refused.
    const std::size_t last = name.rfind(kSeparator);
    if (last == std::wstring::npos || last == 0)
        return false;
    const int index = resultIndexOf(name.substr(last + 1));
    if (index < 0)
        return false;
    metricPath = name.substr(0, last);
    resultIndex = index;
    return true;
}

std::wstring withSelfTimeSuffix(const std::wstring& fieldPath, bool differenceMode)
{
    const std::wstring suffix = std::wstring(1, kSeparator) + kSelfTime;
    const std::size_t last = fieldPath.rfind(kSeparator);
    // Example: "Time:Result 1" in difference mode becomes "Time:%SelfTime:Result 1"; outside
    // difference mode, or with no ":", the suffix goes at the end.
    if (differenceMode && last != std::wstring::npos) {
        std::wstring out = fieldPath;
        out.insert(last, suffix);
        return out;
    }
    return fieldPath + suffix;
}

namespace {

// Appends a part with a separator only once the text holds something, so leading empty parts
// leave no trace.
void appendPart(std::wstring& text, const std::wstring& part)
{
    if (!text.empty())
        text += kSeparator;
    text += part;
}

std::wstring replaceDesignation(const std::wstring& part)
{
    if (part == L"-1")
        return L"%FormatterUnknown";
    if (part == L"Self")
        return kSelfTime;
    if (part == L"Total")
        return L"%TotalTime";
    return part;
}

} // namespace

std::wstring columnKeyForFieldPath(const std::wstring& fieldPath, bool differenceMode)
{
    std::vector<std::wstring> parts = split(fieldPath);
    // n is the number of trailing parts that move: self time and designation in difference mode,
    // only self time otherwise.
    const std::size_t n = differenceMode ? 2 : 1;
    std::wstring suffix;
    // With no more than n parts nothing moves, so a lone "Self" stays as it is and only "-1" is
    // rewritten below.
    if (parts.size() > n) {
        for (std::size_t i = parts.size() - n; i < parts.size(); ++i)
            appendPart(suffix, replaceDesignation(parts[i]));
        parts.resize(parts.size() - n);
    }
    std::wstring prefix;
    for (const std::wstring& part : parts)
        appendPart(prefix, part == L"-1" ? std::wstring(L"%FormatterUnknown") : part);
    if (suffix.empty())
        return prefix;
    // Trace: "A:B:Self:Result 1" in difference mode gives the suffix "%SelfTime:Result 1" and the
    // prefix "A:B", so the result is "A:%SelfTime:Result 1:B".
    const std::size_t firstSeparator = prefix.find(kSeparator);
    if (firstSeparator == std::wstring::npos)
        return prefix.empty() ? suffix : prefix + kSeparator + suffix;
    return prefix.substr(0, firstSeparator) + kSeparator + suffix + prefix.substr(firstSeparator);
}

namespace {

// p0, then the designations, then the rest of the path.
std::wstring behindFirstPart(const std::wstring& metricPath, const std::wstring& designations)
{
    if (designations.empty())
        return metricPath;
    const std::size_t first = metricPath.find(kSeparator);
    // Example: columnName("Time", 0) gives "Time:%SelfTime:Result 1".
    if (first == std::wstring::npos)
        return metricPath + kSeparator + designations;
    return metricPath.substr(0, first) + kSeparator + designations + metricPath.substr(first);
}

} // namespace

std::wstring columnName(const std::wstring& metricPath, int resultIndex)
{
    // Self time comes before the designation, the same order that columnKeyForFieldPath moves from
    // a field path.
    std::wstring designations = kSelfTime;
    const std::wstring result = resultDesignation(resultIndex);
    if (!result.empty())
        designations += kSeparator + result;
    return behindFirstPart(metricPath, designations);
}

std::wstring doiKey(const std::wstring& metricPath, int resultIndex)
{
    return behindFirstPart(metricPath, resultDesignation(resultIndex));
}

bool eraseFirst(std::wstring& text, const std::wstring& what)
{
    const std::size_t at = text.find(what);
    // An empty what counts as not found rather than as a successful erase of nothing.
    if (what.empty() || at == std::wstring::npos)
        return false;
    text.erase(at, what.size());
    return true;
}

std::wstring doiKeyOfColumnName(const std::wstring& columnName)
{
    std::wstring key = columnName;
    // The return value is ignored, so a name without ":%SelfTime" comes back unchanged.
    eraseFirst(key, std::wstring(1, kSeparator) + kSelfTime);
    return key;
}

} // namespace naming
} // namespace quor4_2
