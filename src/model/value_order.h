// The one order of metric values: hotspot navigation, column extremes and the hottest-row choice
// of the tabular views all rank cell values by it, so that "greatest" means the same everywhere.
// Numbers rank above texts, texts above byte strings and empty values; GUI thread or not, these
// are plain functions on values.
#pragma once

#include "olmix/variant.h"

namespace brisel_2_9 {

namespace detail {
bool valueLessAnyTags(const olmix2::variant_t& a, const olmix2::variant_t& b);
bool valuesEqualAnyTags(const olmix2::variant_t& a, const olmix2::variant_t& b);
} // namespace detail

// True when a ranks below b. Same tags: integers as unsigned 64-bit numbers, floating values as
// doubles, strings by unsigned code unit up to their end, byte strings by length and then by
// unsigned byte; two empty values rank alike. Different tags: two integers as signed 64-bit
// numbers, an integer against a floating value as an unsigned 64-bit number converted to double,
// narrow against narrow and wide against wide string by content; any other pair by tag, the lower
// tag ranking higher.
inline bool valueLess(const olmix2::variant_t& a, const olmix2::variant_t& b)
{
    // The passes over whole columns compare numbers of one tag; they stay here.
    if (a.tag() == b.tag() && a.isReal())
        return a.asDouble() < b.asDouble();
    if (a.tag() == b.tag() && a.isInteger())
        return a.asUInt64() < b.asUInt64();
    return detail::valueLessAnyTags(a, b);
}

// Equality of that order. Same tags: the same bits for integers, == for floating values (NaN
// equals nothing), the same length and content for strings and byte strings, always for empty
// values. Different tags: numbers after the conversions of valueLess, strings of one width by
// content; any other pair is unequal.
inline bool valuesEqual(const olmix2::variant_t& a, const olmix2::variant_t& b)
{
    if (a.tag() == b.tag() && a.isReal())
        return a.asDouble() == b.asDouble();
    if (a.tag() == b.tag() && a.isInteger())
        return a.raw() == b.raw();
    return detail::valuesEqualAnyTags(a, b);
}

inline bool valueGreater(const olmix2::variant_t& a, const olmix2::variant_t& b)
{
    return valueLess(b, a);
}

} // namespace brisel_2_9
