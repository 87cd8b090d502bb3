/*
 * Implements the slower part of the value order declared in the header. The inline valueLess and
 * valuesEqual handle pairs of numbers with one tag themselves and pass every other pair here. Each
 * function first asks whether the tags match, then ranks numbers, texts and byte strings with the
 * helpers in the unnamed namespace. compareText and compareBytes answer negative, zero or
 * positive, which the callers turn into less or equal.
 */
#include "model/value_order.h"

#include <cstdint>
#include <cstring>

namespace brisel_2_9 {
namespace {

using olmix2::variant_t;

bool isNarrow(const variant_t& v)
{
    return v.tag() == olmix2::VT_STR || v.tag() == olmix2::VT_STR_REF;
}

bool isWide(const variant_t& v)
{
    return v.tag() == olmix2::VT_WSTR || v.tag() == olmix2::VT_WSTR_REF;
}

// Code unit by code unit, unsigned, up to the first difference or the end of either text; a text
// that ends first ranks lower. A null text counts as empty.
template <class Unsigned, class Char> int compareText(const Char* a, const Char* b)
{
    // The one-unit array lets a null pointer be walked like an empty text: its first unit is the
    // terminator, so null against an empty text compares equal.
    static const Char empty[1] = {0};
    a = a ? a : empty;
    b = b ? b : empty;
    for (;; ++a, ++b) {
        // The unsigned cast makes narrow units at or above 0x80 rank high rather than negative;
        // e.g. byte 0xE9 against 'a' (0x61) gives 1.
        const auto ca = static_cast<Unsigned>(*a);
        const auto cb = static_cast<Unsigned>(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // Here ca equals cb, so zero means both texts ended together; a text that ends first meets
        // a nonzero unit above, e.g. "ab" against "abc" gives 0 < 'c', so -1.
        if (ca == 0)
            return 0;
    }
}

int compareStrings(const variant_t& a, const variant_t& b)
{
    // Only a's tag picks narrow or wide access; both callers get here only with equal tags or
    // after sameWidthStrings.
    if (isNarrow(a))
        return compareText<unsigned char>(a.narrow(), b.narrow());
    return compareText<std::uint32_t>(a.wide(), b.wide());
}

// The shorter byte string ranks lower; equal lengths compare byte by byte.
int compareBytes(const variant_t& a, const variant_t& b)
{
    if (a.byteCount() != b.byteCount())
        return a.byteCount() < b.byteCount() ? -1 : 1;
    // Equal zero lengths return before memcmp, so bytes() is not read for two empty byte strings.
    if (a.byteCount() == 0)
        return 0;
    return std::memcmp(a.bytes(), b.bytes(), a.byteCount());
}

// An integer meets a floating value as an unsigned 64-bit number.
double asMixedDouble(const variant_t& v)
{
    // Through asUInt64 a negative integer becomes a huge double: -1 ranks above 1.5.
    return v.isInteger() ? static_cast<double>(v.asUInt64()) : v.asDouble();
}

bool sameWidthStrings(const variant_t& a, const variant_t& b)
{
    return (isNarrow(a) && isNarrow(b)) || (isWide(a) && isWide(b));
}

} // namespace

namespace detail {

bool valueLessAnyTags(const variant_t& a, const variant_t& b)
{
    // Within one integer tag the comparison is unsigned, so -1 ranks above 1; across two integer
    // tags it is signed instead.
    if (a.tag() == b.tag()) {
        if (a.isInteger())
            return a.asUInt64() < b.asUInt64();
        if (a.isReal())
            return a.asDouble() < b.asDouble();
        if (a.isText())
            return compareStrings(a, b) < 0;
        if (a.tag() == olmix2::VT_BYTES)
            return compareBytes(a, b) < 0;
        // Any other same-tag pair, empty values included, is not less either way, so it ranks
        // alike.
        return false;
    }
    if (a.isInteger() && b.isInteger())
        return a.asInt64() < b.asInt64();
    if ((a.isInteger() || a.isReal()) && (b.isInteger() || b.isReal()))
        return asMixedDouble(a) < asMixedDouble(b);
    if (sameWidthStrings(a, b))
        return compareStrings(a, b) < 0;
    // Mismatched kinds fall back to tag numbers reversed: of tags 2 and 5, the value tagged 5 is
    // the lesser.
    return a.tag() > b.tag();
}

bool valuesEqualAnyTags(const variant_t& a, const variant_t& b)
{
    if (a.tag() == b.tag()) {
        if (a.isInteger())
            return a.raw() == b.raw();
        if (a.isReal())
            return a.asDouble() == b.asDouble();
        if (a.isText())
            return compareStrings(a, b) == 0;
        if (a.tag() == olmix2::VT_BYTES)
            return compareBytes(a, b) == 0;
        // Same-tag values of no compared kind are always equal, matching valueLessAnyTags
        // answering false both ways.
        return true;
    }
    if (a.isInteger() && b.isInteger())
        return a.asInt64() == b.asInt64();
    if ((a.isInteger() || a.isReal()) && (b.isInteger() || b.isReal()))
        return asMixedDouble(a) == asMixedDouble(b);
    if (sameWidthStrings(a, b))
        return compareStrings(a, b) == 0;
    // Unlike the order, which ranks such pairs by tag, equality treats them as never equal.
    return false;
}

} // namespace detail
} // namespace brisel_2_9
