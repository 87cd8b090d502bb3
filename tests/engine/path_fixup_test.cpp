#include "engine/tiny_result_test.h"

#include "tarn/path_fixup.h"

using namespace tarn_1_18;
using namespace brisel_test;
using Mapping = tn_path_fixup::mapping;

TEST(PathFixupMapping, LongestMatchingPrefixReplaces)
{
    struct Case {
        std::vector<std::pair<std::wstring, std::wstring>> entries;
        std::wstring path;
        std::wstring expected;
    };
    const std::vector<std::pair<std::wstring, std::wstring>> nested = {{L"/src", L"/a"}, {L"/src/demo", L"/b"}};
    const Case cases[] = {
        {nested, L"/src/demo/k.c", L"/b/k.c"},
        {nested, L"/src/other/x.c", L"/a/other/x.c"},
        {nested, L"/src/demo", L"/b"},
        {nested, L"/usr/x.c", L"/usr/x.c"},   // no match: unchanged
        {nested, L"/srcx/a.c", L"/srcx/a.c"}, // whole components only
        {nested, L"src/demo/k.c", L"src/demo/k.c"},
        {{}, L"/src/demo/k.c", L"/src/demo/k.c"},
        {{{L"/src/", L"/x/"}}, L"/src/a.c", L"/x/a.c"},    // trailing separators do not matter
        {{{L"/", L"/mnt/old"}}, L"/a/b", L"/mnt/old/a/b"}, // the root matches every absolute path
        // Results recorded on Windows: either separator matches, the rest follows the replacement.
        {{{L"C:\\work\\src", L"/home/u/src"}}, L"C:\\work\\src\\sub\\k.c", L"/home/u/src/sub/k.c"},
        {{{L"C:\\work\\src", L"/home/u/src"}}, L"C:/work/src/k.c", L"/home/u/src/k.c"},
        {{{L"C:\\work", L"/w"}, {L"C:\\work\\src\\", L"/s"}}, L"C:\\work\\src\\k.c", L"/s/k.c"},
        {{{L"/src", L"D:\\code"}}, L"/src/a/b.c", L"D:\\code\\a\\b.c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.path));
        Mapping mapping;
        for (const auto& [from, to] : c.entries)
            ASSERT_TRUE(mapping.add(from, to));
        EXPECT_EQ(mapping.apply(c.path), c.expected);
    }
}

TEST(PathFixupMapping, IsAValue)
{
    Mapping a;
    EXPECT_TRUE(a.empty());
    EXPECT_FALSE(a.add(L"", L"/x")); // would match everything
    ASSERT_TRUE(a.add(L"/src", L"/a"));
    Mapping b = a;
    EXPECT_EQ(a, b);
    ASSERT_TRUE(b.add(L"/src", L"/b")); // replaces
    EXPECT_NE(a, b);
    EXPECT_EQ(b.size(), 1u);
    EXPECT_EQ(a.apply(L"/src/k.c"), L"/a/k.c");
    EXPECT_TRUE(b.remove(L"/src"));
    EXPECT_FALSE(b.remove(L"/src"));
    EXPECT_TRUE(b.empty());
}

using PathFixup = TinyResultTest;

TEST_F(PathFixup, FixesOnePathForAResult)
{
    Mapping mapping;
    mapping.add(L"/src/demo", L"/home/u/demo");
    tn_path_fixup fixup;
    tnb_1_18::string fixed = L"untouched";
    EXPECT_FALSE(fixup.get_fixup_path(fixed));
    EXPECT_FALSE(fixup.initialize(nullptr, mapping, L"/src/demo/kernels.c"));
    EXPECT_FALSE(fixup.get_fixup_path(fixed));
    EXPECT_EQ(fixed, L"untouched");
    ASSERT_TRUE(fixup.initialize(m_result->get_database(), mapping, L"/src/demo/kernels.c"));
    ASSERT_TRUE(fixup.get_fixup_path(fixed));
    EXPECT_EQ(fixed, L"/home/u/demo/kernels.c");
}
