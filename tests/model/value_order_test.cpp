// The one value order of hotspots, extremes and the hottest row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "model/value_order.h"

using brisel_2_9::valueGreater;
using brisel_2_9::valueLess;
using brisel_2_9::valuesEqual;
using olmix2::variant_t;

namespace {

variant_t tagged(olmix2::variant_tag_t tag, std::uint64_t raw)
{
    return variant_t::fromInteger(tag, raw);
}

struct OrderCase {
    const char* what;
    variant_t a, b;
    // -1: a below b, 0: equal, 1: a above b, 2: neither (unordered, unequal).
    int expected;
};

} // namespace

TEST(ValueOrder, RanksEveryPairOfTagsByTheOneRule)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::uint8_t shortBytes[] = {9, 9}, longBytes[] = {1, 1, 1}, otherBytes[] = {1, 1, 2};
    const OrderCase cases[] = {
        // Same tag: integers as unsigned 64-bit numbers.
        {"u64 all ones vs u64 1", tagged(olmix2::VT_U64, ~0ull), tagged(olmix2::VT_U64, 1), 1},
        {"i64 -1 vs i64 1 (same tag, unsigned)", variant_t(-1ll), variant_t(1ll), 1},
        {"i32 7 vs i32 7", variant_t(std::int32_t(7)), variant_t(std::int32_t(7)), 0},
        // Different integer tags: signed.
        {"u64 all ones vs i32 1", tagged(olmix2::VT_U64, ~0ull), variant_t(std::int32_t(1)), -1},
        {"i32 2 vs u64 2", variant_t(std::int32_t(2)), tagged(olmix2::VT_U64, 2), 0},
        // Floating values, and integers against them (unsigned conversion).
        {"int 2 vs double 1.5", variant_t(std::int32_t(2)), variant_t(1.5), 1},
        {"double 2.0 vs i32 2", variant_t(2.0), variant_t(std::int32_t(2)), 0},
        {"i64 -1 vs double 1e30 (-1 as unsigned is 1.8e19)", variant_t(-1ll), variant_t(1e30), -1},
        {"i64 -1 vs double 1.0", variant_t(-1ll), variant_t(1.0), 1},
        {"float 0.5 vs double 0.25", variant_t(0.5f), variant_t(0.25), 1},
        {"double NaN vs itself", variant_t(nan), variant_t(nan), 2},
        // Strings by content; narrow with narrow, wide with wide, whatever owns them.
        {"narrow abc vs narrow abd", variant_t("abc"), variant_t("abd"), -1},
        {"narrow ab vs narrow abc", variant_t("ab"), variant_t("abc"), -1},
        {"narrow \\xe9 vs narrow z (unsigned bytes)", variant_t("\xe9"), variant_t("z"), 1},
        {"owned vs borrowed narrow, same text", variant_t("same"), variant_t::borrowed("same"), 0},
        {"wide b vs borrowed wide a", variant_t(L"b"), variant_t::borrowed(L"a"), 1},
        {"wide code point above 0xffff vs wide z", variant_t(L"\U0001F600"), variant_t(L"z"), 1},
        // Different kinds: by tag, the lower tag ranks higher.
        {"number vs wide string", variant_t(0.0), variant_t(L"zzz"), 1},
        {"narrow (12) vs wide (13)", variant_t("a"), variant_t(L"z"), 1},
        {"wide (13) vs borrowed narrow (14)", variant_t(L"a"), variant_t::borrowed("z"), 1},
        {"wide vs bytes", variant_t(L""), variant_t::fromBytes(longBytes, 3), 1},
        {"bytes vs empty", variant_t::fromBytes(shortBytes, 2), variant_t(), 1},
        // Byte strings: length first, then bytes.
        {"2 bytes vs 3 bytes", variant_t::fromBytes(shortBytes, 2), variant_t::fromBytes(longBytes, 3), -1},
        {"3 bytes vs 3 other bytes", variant_t::fromBytes(longBytes, 3), variant_t::fromBytes(otherBytes, 3), -1},
        {"empty vs empty", variant_t(), variant_t(), 0},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(valueLess(c.a, c.b), c.expected == -1);
        EXPECT_EQ(valueGreater(c.a, c.b), c.expected == 1);
        EXPECT_EQ(valuesEqual(c.a, c.b), c.expected == 0);
        EXPECT_EQ(valuesEqual(c.b, c.a), c.expected == 0);
    }
}
