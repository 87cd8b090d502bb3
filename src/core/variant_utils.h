// Helpers on metric values: the non-zero test behind hotspots, heat map and bars, and the sum
// behind column and selection totals; plus two small text helpers.
#pragma once

#include <string>

#include "olmix/variant.h"

namespace brisel_2_9 {

using olmix2::variant_t;

// False for the empty value, integer 0, and 0.0 or -0.0; true for everything else (NaN, texts).
// Inline: the passes over whole columns ask it of every cell.
inline bool isNonZero(const variant_t& value)
{
    if (value.isEmpty())
        return false;
    if (value.isInteger())
        return value.raw() != 0;
    if (value.isReal())
        return !(value.asDouble() == 0.0); // NaN compares unequal, so it counts as non-zero
    return true;
}

// The sum of two metric values. Integers add as 64-bit numbers (a signed result tag when either
// side is signed, else tag 9) held at the ends of that range rather than wrapping; floating values
// add as doubles (tag 11), an integer and a floating value as doubles; an empty side gives a copy
// of the other; any other pair gives the empty value.
variant_t addValues(const variant_t& first, const variant_t& second);

std::wstring makeWString(const wchar_t* text);

// prefix followed by a module-wide counter: "a1", "a2", ...
std::wstring makeUniqueName(const std::wstring& prefix);

} // namespace brisel_2_9
