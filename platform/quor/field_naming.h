// The one naming rule that ties a metric to its record-set field, its grid column and its
// data-of-interest key. The provider names its fields with it, the column tree names its columns
// with it, and the grid models turn field paths into column names with it, so that the three never
// drift apart. For a metric path p0:p1:...:pk (internal names joined with ":") and a result
// designation R ("Result 1" or "Result 2", difference mode only):
//
//   field name        p0:p1:...:pk            single result
//                     p0:p1:...:pk:R          difference mode
//   column name       p0:%SelfTime:p1:...:pk    or    p0:%SelfTime:R:p1:...:pk
//   DOI key           p0:p1:...:pk              or    p0:R:p1:...:pk
//
// The column name is what the models derive from a field: they extend the field path by
// ":%SelfTime" (before the designation in difference mode) and move the trailing designations
// behind the first part. The DOI key is the column name without its self-time part.
#pragma once

#include <string>
#include <vector>

#include "tarn/records.h"

namespace quor4_2 {

// Engine column header types as record-set fields report them under
// "quor::RECORDSET::FIELD::DBTYPE". The grid models group them: 0 and 1 are the views' own text
// and number columns, 2 and 3 are the metrics a data-of-interest column can be.
enum field_type_t : int {
    FT_TEXT = 0,       // source text, instruction text, labels, names
    FT_INTEGER = 1,    // line numbers, addresses, sizes
    FT_TIME = 2,       // a time metric (seconds)
    FT_COUNT = 3,      // an event-count metric
    FT_TIME_RATIO = 4, // reserved: a share of time
    FT_QUANTITY = 5,   // any other measured quantity (summed as real numbers)
    FT_UNKNOWN = 6,
    FT_MARKER = 7, // reserved: a column that only marks rows
};

// The field type of a metric of the engine.
field_type_t fieldTypeOfHeader(tarn_1_18::header_type_t headerType) noexcept;

namespace naming {

inline constexpr wchar_t kSeparator = L':';
inline constexpr const wchar_t* kSelfTime = L"%SelfTime";
inline constexpr const wchar_t* kFirstResult = L"Result 1";
inline constexpr const wchar_t* kSecondResult = L"Result 2";

// "Result 1" for 0, "Result 2" for 1, empty for anything else (-1: single result).
std::wstring resultDesignation(int resultIndex);
// 0 or 1 for a designation, -1 for any other text.
int resultIndexOf(const std::wstring& designation);

// Splits at every ":"; adjacent separators keep the empty part between them, and the empty text
// is one empty part.
std::vector<std::wstring> split(const std::wstring& path);
std::wstring join(const std::vector<std::wstring>& parts, std::size_t first = 0);

std::wstring fieldName(const std::wstring& metricPath, int resultIndex);
// Splits a field name into the metric path and the result index (-1 outside difference mode);
// false for a name that lacks the designation difference mode needs.
bool parseFieldName(const std::wstring& fieldName, bool differenceMode, std::wstring& metricPath, int& resultIndex);

// The field path as the models extend it for a metric field: ":%SelfTime" at the end, or before
// the last ":" in difference mode.
std::wstring withSelfTimeSuffix(const std::wstring& fieldPath, bool differenceMode);
// The models' rewrite of a field path into column-name form: the last one (two in difference
// mode) parts move behind the first part; "-1", "Self" and "Total" among them become
// "%FormatterUnknown", "%SelfTime" and "%TotalTime", and "-1" elsewhere "%FormatterUnknown".
std::wstring columnKeyForFieldPath(const std::wstring& fieldPath, bool differenceMode);

std::wstring columnName(const std::wstring& metricPath, int resultIndex);
std::wstring doiKey(const std::wstring& metricPath, int resultIndex);
// A column name without its first ":%SelfTime".
std::wstring doiKeyOfColumnName(const std::wstring& columnName);
// Removes the first occurrence of what; false when it does not occur.
bool eraseFirst(std::wstring& text, const std::wstring& what);

} // namespace naming
} // namespace quor4_2
