/*
 * Checks PEKA_3_1 Filename. It splits paths at either '/' or '\\' and lists their directories, and
 * it folds paths into an absolute canonical form. isDirectory asks the real file system, using a
 * temporary directory.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "peka/filename.h"
#include "support/test_files.h"

using namespace PEKA_3_1;

TEST(Filename, SplitsPathsWithEitherSeparator)
{
    EXPECT_EQ(Filename(String(L"/a/b/c.txt")).path().str(), L"/a/b");
    EXPECT_EQ(Filename(String(L"a\\b\\c.txt")).path().str(), L"a\\b");
    // A file directly under the root keeps "/" as its path, not an empty one.
    EXPECT_EQ(Filename(String(L"/c.txt")).path().str(), L"/");
    EXPECT_EQ(Filename(String(L"c.txt")).path().str(), L"");
    EXPECT_EQ(Filename(String(L"/a/b/c.txt")).drive().str(), L"");

    // Each directory keeps its leading separator, and the file name is not listed.
    StringList dirs = Filename(String(L"/a/b/c.txt")).directories();
    ASSERT_EQ(dirs.count(), 2u);
    // reset() moves the cursor to the start, and next() gives null past the last entry.
    dirs.reset();
    EXPECT_EQ(dirs.next()->str(), L"/a");
    EXPECT_EQ(dirs.next()->str(), L"/b");
    EXPECT_EQ(dirs.next(), nullptr);
}

TEST(Filename, CanonicalFormIsAbsoluteAndFolded)
{
    // "." is dropped, ".." removes the part before it, and doubled separators collapse.
    EXPECT_EQ(std::wstring(Filename(String(L"/a/./b/../c//d.txt")).canonical().wcharPtr()), L"/a/c/d.txt");
    EXPECT_EQ(std::wstring(Filename(String(L"\\x\\y.txt")).canonical().wcharPtr()), L"/x/y.txt");
    brisel_test::TempDir dir;
    // A relative name is resolved against the current directory, so it is switched to the
    // temporary one and restored before the check.
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::wstring canonical = Filename(String(L"sub/f.txt")).canonical().wcharPtr();
    std::filesystem::current_path(old);
    EXPECT_EQ(canonical, std::filesystem::path(dir.path() / "sub/f.txt").wstring());
}

TEST(Filename, IsDirectoryAsksTheFileSystem)
{
    brisel_test::TempDir dir;
    brisel_test::writeBytes(dir.file("f.txt"), "x");
    EXPECT_TRUE(isDirectory(Filename(String(dir.path().wstring()))));
    EXPECT_FALSE(isDirectory(Filename(String(dir.wfile("f.txt")))));
    EXPECT_FALSE(isDirectory(Filename(String(dir.wfile("missing")))));
    // An empty name is not a directory.
    EXPECT_FALSE(isDirectory(Filename(String(L""))));
}
