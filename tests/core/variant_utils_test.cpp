#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/variant_utils.h"

using namespace brisel_2_9;
using olmix2::variant_tag_t;

TEST(VariantUtils, IsNonZero)
{
    const std::pair<variant_t, bool> cases[] = {
        {variant_t(), false},
        {variant_t(std::wstring(L"0")), true},
        {variant_t(0.0), false},
        {variant_t(-0.0), false},
        {variant_t(std::numeric_limits<double>::quiet_NaN()), true},
        {variant_t(0.5f), true},
        {variant_t(std::int8_t(0)), false},
        {variant_t(std::uint32_t(0)), false},
        {variant_t(0ull), false},
        {variant_t(std::int32_t(-1)), true},
        {variant_t::fromBytes("", 0), true},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(isNonZero(value), expected) << "tag " << int(value.tag());
}

TEST(VariantUtils, AddValues)
{
    struct Case {
        variant_t a, b;
        variant_tag_t tag;
        double value; // compared for numbers
    } cases[] = {
        {variant_t(), variant_t(std::uint32_t(5)), olmix2::VT_U32, 5},
        {variant_t(std::uint32_t(5)), variant_t(), olmix2::VT_U32, 5},
        {variant_t(3ull), variant_t(0.5), olmix2::VT_DOUBLE, 3.5},
        {variant_t(0.5), variant_t(3ull), olmix2::VT_DOUBLE, 3.5},
        {variant_t(std::int32_t(0)), variant_t(0.5f), olmix2::VT_FLOAT, 0.5},
        {variant_t(0.25f), variant_t(0u), olmix2::VT_FLOAT, 0.25},
        {variant_t(0.25f), variant_t(0.5f), olmix2::VT_DOUBLE, 0.75},
        {variant_t(2u), variant_t(std::uint16_t(3)), olmix2::VT_U64, 5},
        // Signed values stay signed: -1 + 0.5 is -0.5, -1 + 2 is 1.
        {variant_t(std::int32_t(-1)), variant_t(0.5), olmix2::VT_DOUBLE, -0.5},
        {variant_t(std::int32_t(-1)), variant_t(2u), olmix2::VT_I64, 1},
        {variant_t(std::int32_t(-3)), variant_t(std::int8_t(-4)), olmix2::VT_I64, -7},
    };
    for (const auto& c : cases) {
        const variant_t sum = addValues(c.a, c.b);
        EXPECT_EQ(sum.tag(), c.tag);
        EXPECT_DOUBLE_EQ(sum.toDouble(), c.value);
    }

    EXPECT_TRUE(addValues(variant_t(), variant_t()).isEmpty());
    // Totals that overflow stay at the end of the range instead of wrapping to a small number.
    // Unsigned totals stop at the largest sum a result holds, as the engine's and provider's do.
    const variant_t held = addValues(variant_t(std::uint64_t(INT64_MAX)), variant_t(2ull));
    EXPECT_EQ(held.tag(), olmix2::VT_U64);
    EXPECT_EQ(held.raw(), std::uint64_t(INT64_MAX));
    EXPECT_EQ(addValues(variant_t(~0ull), variant_t(2ull)).raw(), std::uint64_t(INT64_MAX));
    EXPECT_EQ(std::int64_t(addValues(variant_t(INT64_MAX), variant_t(std::int32_t(1))).raw()), INT64_MAX);
    EXPECT_EQ(std::int64_t(addValues(variant_t(INT64_MIN), variant_t(std::int32_t(-1))).raw()), INT64_MIN);
    EXPECT_EQ(std::int64_t(addValues(variant_t(std::int32_t(-1)), variant_t(~0ull)).raw()), INT64_MAX);
    EXPECT_TRUE(addValues(variant_t(L"x"), variant_t(1u)).isEmpty());
    EXPECT_TRUE(addValues(variant_t(1.0), variant_t("x")).isEmpty());

    const variant_t text(L"text");
    const variant_t copy = addValues(text, variant_t());
    EXPECT_EQ(copy, text);
    EXPECT_NE(copy.wide(), text.wide()); // never shares a payload
}

TEST(VariantUtils, TextHelpers)
{
    EXPECT_EQ(makeWString(nullptr), L"");
    EXPECT_EQ(makeWString(L"abc"), L"abc");
    // The counter is module-wide; consecutive names differ by one.
    const std::wstring first = makeUniqueName(L"a");
    const std::wstring second = makeUniqueName(L"a");
    ASSERT_EQ(first.substr(0, 1), L"a");
    EXPECT_EQ(std::stoul(second.substr(1)), std::stoul(first.substr(1)) + 1);
}
