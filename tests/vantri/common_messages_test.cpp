/*
 * Checks the lookup of common catalog messages by key. A known key gives its text, whether passed
 * as a narrow or a wide string. A missing key, or a missing catalog, gives the key back unchanged.
 * A %1 place is filled from the argument, or emptied when no argument is given.
 */
#include <gtest/gtest.h>

#include "support/test_files.h"
#include "vantri/common_messages.h"
#include "vantri/product_dir_guard.h"

using vantri_1_4::getCommonMessage;

TEST(CommonMessages, KnownKeyGivesItsText)
{
    EXPECT_EQ(getCommonMessage("%SelectAllMenuItem"), L"Select All");
    EXPECT_EQ(getCommonMessage(std::wstring(L"%SelectAllMenuItem")), L"Select All");
    EXPECT_EQ(getCommonMessage("%Result 2"), L"Result 2"); // keys may hold spaces
}

TEST(CommonMessages, MissingKeyGivesTheKey)
{
    EXPECT_EQ(getCommonMessage("%NoSuchText"), L"%NoSuchText");
    EXPECT_EQ(getCommonMessage(std::wstring(L"%NoSuchText")), L"%NoSuchText");
    EXPECT_EQ(getCommonMessage(""), L"");
}

TEST(CommonMessages, ArgumentsFillTheirPlaces)
{
    const std::wstring text = getCommonMessage("%SelectedInfoText", L"42");
    EXPECT_NE(text.find(L"42"), std::wstring::npos);
    EXPECT_EQ(text.find(L"%1"), std::wstring::npos);
    // Absent arguments are empty, never left as placeholders.
    EXPECT_EQ(getCommonMessage("%SelectedInfoText").find(L"%1"), std::wstring::npos);
}

TEST(CommonMessages, MissingCatalogGivesTheKey)
{
    brisel_test::TempDir empty;
    // With the product folder on an empty directory no catalog can be found; the guard's
    // destructor resets the folder when the scope ends.
    brisel_test::ProductDirGuard guard(empty.path());
    EXPECT_EQ(getCommonMessage("%SelectAllMenuItem"), L"%SelectAllMenuItem");
}
