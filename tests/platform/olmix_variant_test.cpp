/*
 * Checks how olmix2::variant_t stores integers, owned and borrowed strings, byte payloads and null
 * strings, and how it turns values into wide text. Each test builds variants directly and reads
 * them back through tag(), raw() and the payload accessors. Copies, assignments and moves are
 * compared by their payload pointers as well as by content.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "olmix/variant.h"

using olmix2::variant_t;

TEST(Variant, IntegersAreStoredExtendedInTheValueField)
{
    struct Case {
        variant_t value;
        olmix2::variant_tag_t tag;
        // The expected 64-bit field: signed kinds are sign-extended, so int8 -1 is all ones and
        // int16 -2 is ~1, while unsigned kinds are zero-extended, so uint8 255 stays 255.
        std::uint64_t raw;
    } cases[] = {
        {variant_t(std::int8_t(-1)), olmix2::VT_I8, ~0ull},
        {variant_t(std::uint8_t(255)), olmix2::VT_U8, 255},
        {variant_t(std::int16_t(-2)), olmix2::VT_I16, ~1ull},
        {variant_t(std::int32_t(-3)), olmix2::VT_I32, static_cast<std::uint64_t>(-3)},
        {variant_t(std::uint32_t(7)), olmix2::VT_U32, 7},
        {variant_t(-4ll), olmix2::VT_I64, static_cast<std::uint64_t>(-4)},
        {variant_t(18446744073709551615ull), olmix2::VT_U64, ~0ull},
        {variant_t(true), olmix2::VT_BOOL, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.tag(), c.tag);
        EXPECT_EQ(c.value.raw(), c.raw);
        // Every case counts as an integer, including the bool case.
        EXPECT_TRUE(c.value.isInteger());
    }
    EXPECT_TRUE(variant_t(std::int32_t(-3)).isSignedInteger());
    EXPECT_FALSE(variant_t(std::uint32_t(3)).isSignedInteger());
    EXPECT_DOUBLE_EQ(variant_t(std::int32_t(-3)).toDouble(), -3.0);
}

TEST(Variant, OwnedPayloadsAreCopiedAndComparedByContent)
{
    variant_t wide(std::wstring(L"\u00e4bc"));
    variant_t copy(wide);
    // Different pointers with equal text show that the copy made its own buffer.
    ASSERT_NE(copy.wide(), wide.wide());
    EXPECT_STREQ(copy.wide(), L"\u00e4bc");
    EXPECT_EQ(copy, wide);

    variant_t narrow("abc");
    variant_t assigned;
    assigned = narrow;
    EXPECT_STREQ(assigned.narrow(), "abc");
    EXPECT_NE(assigned.narrow(), narrow.narrow());

    const char raw[] = {1, 0, 2};
    variant_t bytes = variant_t::fromBytes(raw, 3);
    variant_t bytesCopy = bytes;
    ASSERT_EQ(bytesCopy.byteCount(), 3u);
    EXPECT_EQ(std::memcmp(bytesCopy.bytes(), raw, 3), 0);
    // Byte payloads are also duplicated on copy, and byteCount carries the length, so the embedded
    // zero byte is kept.
    EXPECT_NE(bytesCopy.bytes(), bytes.bytes());

    variant_t moved(std::move(bytesCopy));
    // Moving leaves the source empty, not sharing the buffer.
    EXPECT_TRUE(bytesCopy.isEmpty());
    EXPECT_EQ(moved, bytes);

    // A borrowed string is copied as its pointer.
    static const wchar_t text[] = L"kept";
    variant_t borrowed = variant_t::borrowed(text);
    EXPECT_EQ(variant_t(borrowed).wide(), text);
}

TEST(Variant, NullStringsStayNull)
{
    // A null wide pointer still tags the variant as a wide string, a copy keeps the null, and
    // toWString reads it as empty.
    variant_t n(static_cast<const wchar_t*>(nullptr));
    EXPECT_EQ(n.tag(), olmix2::VT_WSTR);
    EXPECT_EQ(variant_t(n).wide(), nullptr);
    EXPECT_EQ(n.toWString(), L"");
}

TEST(Variant, TextOfValues)
{
    EXPECT_EQ(variant_t(std::int32_t(-12)).toWString(), L"-12");
    EXPECT_EQ(variant_t(42ull).toWString(), L"42");
    // Narrow text is decoded as UTF-8, so the two bytes give U+00E4.
    EXPECT_EQ(variant_t("\xc3\xa4").toWString(), L"\u00e4");
    EXPECT_EQ(variant_t().toWString(), L"");
}
