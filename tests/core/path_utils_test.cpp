#include <gtest/gtest.h>

#include "core/path_utils.h"
#include "support/test_files.h"

using namespace brisel_2_9;

TEST(PathUtils, FileName)
{
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"C:\\src\\main.cpp", L"main.cpp"},
        {L"C:/src\\main.cpp", L"main.cpp"},
        {L"C:\\src/main.cpp", L"main.cpp"},
        {L"/usr/src/", L""},
        {L"main.cpp", L"main.cpp"},
        {L"C:main.cpp", L"C:main.cpp"},
        {L"", L""},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(getFileName(path), name) << path;
}

TEST(PathUtils, Directory)
{
    brisel_test::TempDir dir;
    brisel_test::writeBytes(dir.file("f.cpp"), "x");
    const std::wstring root = dir.path().wstring();
    EXPECT_EQ(getDirectory(root), root);
    EXPECT_EQ(getDirectory(root + L"/./"), root + L"/./"); // unchanged, not made canonical
    EXPECT_EQ(getDirectory(dir.wfile("f.cpp")), root);
    EXPECT_EQ(getDirectory(dir.wfile("missing.cpp")), root); // the folder exists
    EXPECT_EQ(getDirectory(dir.wfile("nofolder/f.cpp")), L"");
    EXPECT_EQ(getDirectory(L""), L"");
}

TEST(PathUtils, DirectoryChainDeepestFirst)
{
    std::vector<std::wstring> chain{L"kept"};
    getDirectoryChain(L"/a/b/c/file.cpp", chain);
    EXPECT_EQ(chain, (std::vector<std::wstring>{L"kept", L"/a/b/c", L"/a/b", L"/a"}));

    std::vector<std::wstring> windows;
    getDirectoryChain(L"\\x\\y\\f.cpp", windows);
    EXPECT_EQ(windows, (std::vector<std::wstring>{L"/x/y", L"/x"}));

    std::vector<std::wstring> none;
    getDirectoryChain(L"/file.cpp", none);
    EXPECT_TRUE(none.empty());
}
