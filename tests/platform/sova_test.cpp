#include <gtest/gtest.h>

#include <cstdint>

#include "sova/catalog.h"
#include "sova/strings.h"

using namespace SOVA_2_9;

TEST(Utf8, ConvertsBothWays)
{
    struct Case {
        std::wstring wide;
        std::string utf8;
    } cases[] = {
        {L"abc", "abc"},
        {L"\u00e4", "\xc3\xa4"},
        {L"\u20ac", "\xe2\x82\xac"},
        {L"\U0001F600", "\xf0\x9f\x98\x80"},
        {std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(strings::utf16_to_utf8(c.wide), c.utf8);
        EXPECT_EQ(strings::utf8_to_utf16(c.utf8), c.wide);
    }
}

TEST(Utf8, JoinsSurrogatePairsAndReplacesWhatIsNoCodePoint)
{
    const auto wide = [](std::initializer_list<std::uint32_t> units) {
        std::wstring w;
        for (std::uint32_t u : units)
            w.push_back(static_cast<wchar_t>(u));
        return w;
    };
    const struct {
        const char* what;
        std::wstring wide;
        std::string utf8;
    } cases[] = {
        {"a pair", wide({0xD83D, 0xDE00}), "\xf0\x9f\x98\x80"},
        {"a lone high surrogate", wide({0xD800, 'x'}), "\xef\xbf\xbdx"},
        {"a high surrogate at the end", wide({'x', 0xDBFF}), "x\xef\xbf\xbd"},
        {"a lone low surrogate", wide({0xDC00, 'x'}), "\xef\xbf\xbdx"},
        {"a low before a high", wide({0xDE00, 0xD83D}), "\xef\xbf\xbd\xef\xbf\xbd"},
        {"above U+10FFFF", wide({0x110000}), "\xef\xbf\xbd"},
        {"negative", wide({0xFFFFFFFF}), "\xef\xbf\xbd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(strings::utf16_to_utf8(c.wide), c.utf8) << c.what;
}

// Every byte that does not belong to a well-formed sequence becomes one U+FFFD, and decoding goes
// on with the next byte, so the characters after a damaged one survive.
TEST(Utf8, MalformedInputBecomesOneReplacementPerByte)
{
    const std::wstring r = L"\uFFFD";
    const auto times = [&](int n) {
        std::wstring out;
        for (int i = 0; i < n; ++i)
            out += r;
        return out;
    };
    const struct {
        const char* what;
        std::string utf8;
        std::wstring wide;
    } cases[] = {
        // The shortest forms at each boundary are well formed.
        {"U+0080", "\xc2\x80", L"\u0080"},
        {"U+07FF", "\xdf\xbf", L"\u07FF"},
        {"U+0800", "\xe0\xa0\x80", L"\u0800"},
        {"U+D7FF", "\xed\x9f\xbf", L"\uD7FF"},
        {"U+E000", "\xee\x80\x80", L"\uE000"},
        {"U+FFFF", "\xef\xbf\xbf", L"\uFFFF"},
        {"U+10000", "\xf0\x90\x80\x80", L"\U00010000"},
        {"U+10FFFF", "\xf4\x8f\xbf\xbf", L"\U0010FFFF"},
        // Overlong forms.
        {"overlong 2-byte '/'", "\xc0\xaf", times(2)},
        {"overlong 2-byte U+007F", "\xc1\xbf", times(2)},
        {"overlong 3-byte '/'", "\xe0\x80\xaf", times(3)},
        {"overlong 3-byte U+07FF", "\xe0\x9f\xbf", times(3)},
        {"overlong 4-byte '/'", "\xf0\x80\x80\xaf", times(4)},
        {"overlong 4-byte U+FFFF", "\xf0\x8f\xbf\xbf", times(4)},
        {"overlong 2-byte U+0000", "\xc0\x80", times(2)},
        // Encoded surrogates, alone and as a pair.
        {"U+D800", "\xed\xa0\x80", times(3)},
        {"U+DBFF", "\xed\xaf\xbf", times(3)},
        {"U+DC00", "\xed\xb0\x80", times(3)},
        {"U+DFFF", "\xed\xbf\xbf", times(3)},
        {"a surrogate pair", "\xed\xa0\xbd\xed\xb8\x80", times(6)},
        // Above U+10FFFF, and lead bytes no sequence may start with.
        {"U+110000", "\xf4\x90\x80\x80", times(4)},
        {"lead F5", "\xf5\x80\x80\x80", times(4)},
        {"lead F7", "\xf7\xbf\xbf\xbf", times(4)},
        {"a 5-byte form", "\xf8\x88\x80\x80\x80", times(5)},
        {"a 6-byte form", "\xfc\x84\x80\x80\x80\x80", times(6)},
        {"FE and FF", "\xfe\xff", times(2)},
        // Cut short, at the end and before other characters.
        {"a lone lead byte", "\xc3", times(1)},
        {"2 of 3 bytes", "\xe2\x82", times(2)},
        {"3 of 4 bytes", "\xf0\x9f\x98", times(3)},
        {"cut short before ASCII", "\xe2\x82Z", times(2) + L"Z"},
        {"cut short before a whole character", "\xf0\x9f\xe2\x82\xac", times(2) + L"\u20ac"},
        {"a lead byte before a lead byte", "\xc3\xc3\xa4", r + L"\u00e4"},
        // Continuation bytes without a lead byte.
        {"one stray byte", "x\x80y", L"x" + r + L"y"},
        {"stray bytes", "\x80\xbf\x80", times(3)},
        {"one too many", "\xc3\xa4\xa4", L"\u00e4" + r},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(strings::utf8_to_utf16(c.utf8), c.wide) << c.what;
        // Valid exactly where nothing is replaced.
        EXPECT_EQ(strings::is_valid_utf8(c.utf8), c.wide.find(L'\uFFFD') == std::wstring::npos) << c.what;
    }
}

// Text is valid exactly when the conversion there and back gives its bytes again: checked on runs
// of the bytes that matter at each boundary, every run of three bytes and many longer ones.
TEST(Utf8, IsValidExactlyWhenTheConversionKeepsEveryByte)
{
    const unsigned char bytes[] = {'a',  '\n', 0x00, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf, 0xc0, 0xc1,
                                   0xc2, 0xdf,  0xe0, 0xed, 0xef, 0xf0, 0xf4, 0xf5, 0xf8, 0xfe, 0xff};
    const std::size_t n = sizeof bytes;
    const auto check = [](const std::string& text) {
        const bool kept = strings::utf16_to_utf8(strings::utf8_to_utf16(text)) == text;
        EXPECT_EQ(strings::is_valid_utf8(text), kept) << testing::PrintToString(text);
    };
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = 0; b < n; ++b)
            for (std::size_t c = 0; c < n; ++c)
                check(std::string{char(bytes[a]), char(bytes[b]), char(bytes[c])});
    // Longer runs, mostly ASCII, so that the odd byte falls at every place of an eight-byte word.
    std::uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const std::uint32_t length = next() % 25;
        for (std::uint32_t k = 0; k < length; ++k)
            text.push_back(next() % 4 ? 'a' : char(bytes[next() % n]));
        check(text);
    }
    check("");
}

TEST(Catalog, ParsesLinesAndFormatsArguments)
{
    catalog_t cat;
    ASSERT_TRUE(cat.parse("# comment\r\n\r\ngreeting = Hello %1!\r\nmulti=a\\nb\\\\c\n"
                          "empty=\nspaced =  kept  \n"));
    EXPECT_EQ(cat.message(L"greeting").as_ustring(varg_list{argument(L"%1", variant(L"you"))}), L" Hello you!");
    EXPECT_EQ(cat.message(L"greeting").as_ustring(varg_list{argument(L"%1", variant())}), L" Hello !");
    // An integer argument keeps its kind and shows in decimal.
    for (const auto& [number, text] : {std::pair<std::int64_t, const wchar_t*>{0, L" Hello 0!"},
                                       {-12, L" Hello -12!"},
                                       {INT64_MAX, L" Hello 9223372036854775807!"}}) {
        const variant value(number);
        EXPECT_TRUE(value.isInteger());
        EXPECT_FALSE(value.isNil());
        EXPECT_EQ(cat.message(L"greeting").as_ustring(varg_list{argument(L"%1", value)}), text);
    }
    EXPECT_FALSE(variant(L"12").isInteger());
    EXPECT_EQ(cat.message(L"multi").raw(), L"a\nb\\c");
    EXPECT_EQ(cat.message(L"empty").size(), 0u);
    EXPECT_EQ(cat.message(L"spaced").raw(), L"  kept  ");
    EXPECT_EQ(cat.message(L"missing").size(), 0u);

    catalog_t bad;
    int line = 0;
    EXPECT_FALSE(bad.parse("a=1\nno separator\n", &line));
    EXPECT_EQ(line, 2);
    EXPECT_TRUE(catalog_t::nil()->isNil());
    EXPECT_FALSE(cat.isNil());
}
