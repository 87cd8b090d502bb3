#include <gtest/gtest.h>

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

TEST(Utf8, JoinsSurrogatePairsAndReplacesInvalidInput)
{
    const std::wstring pair{wchar_t(0xD83D), wchar_t(0xDE00)};
    EXPECT_EQ(strings::utf16_to_utf8(pair), "\xf0\x9f\x98\x80");
    const std::wstring lone{wchar_t(0xD800), L'x'};
    EXPECT_EQ(strings::utf16_to_utf8(lone), "\xef\xbf\xbdx");
    EXPECT_EQ(strings::utf8_to_utf16("a\xff"
                                     "b"),
              L"a\uFFFDb");
    EXPECT_EQ(strings::utf8_to_utf16("\xc0\xaf"), L"\uFFFD\uFFFD"); // overlong form
    EXPECT_EQ(strings::utf8_to_utf16("\xe2\x82"), L"\uFFFD\uFFFD"); // cut short
}

TEST(Catalog, ParsesLinesAndFormatsArguments)
{
    catalog_t cat;
    ASSERT_TRUE(cat.parse("# comment\r\n\r\ngreeting = Hello %1!\r\nmulti=a\\nb\\\\c\n"
                          "empty=\nspaced =  kept  \n"));
    EXPECT_EQ(cat.message(L"greeting").as_ustring(varg_list{argument(L"%1", variant(L"you"))}), L" Hello you!");
    EXPECT_EQ(cat.message(L"greeting").as_ustring(varg_list{argument(L"%1", variant())}), L" Hello !");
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
