#include <gtest/gtest.h>

#include "core/messages.h"
#include "stavro/stavro.h"
#include "support/test_files.h"

using namespace brisel_2_9;

namespace {

class MessagesTest : public ::testing::Test {
protected:
    void useCatalog(const char* text)
    {
        std::filesystem::create_directories(m_dir.file("catalogs"));
        if (text)
            brisel_test::writeBytes(m_dir.file("catalogs") / "brisel.cat", text);
        m_before = stavro::setProductDirectory(m_dir.path().wstring());
    }
    void TearDown() override { stavro::setProductDirectory(L""); }

    brisel_test::TempDir m_dir;
    std::wstring m_before;
};

} // namespace

TEST_F(MessagesTest, TextWithArgumentOrTheKey)
{
    useCatalog("greeting=Hello %1\nsaveFileError=Cannot save\n");
    EXPECT_EQ(getMessage(L"greeting", SOVA_2_9::variant(L"there")), L"Hello there");
    EXPECT_EQ(getMessage(L"greeting"), L"Hello ");
    EXPECT_EQ(getMessage(std::wstring(L"saveFileError")), L"Cannot save");
    EXPECT_EQ(getMessage(L"missingKey"), L"missingKey");
    EXPECT_EQ(getMessage(std::wstring(L"missingKey")), L"missingKey");
    EXPECT_FALSE(getModuleCatalog()->isNil());
}

TEST_F(MessagesTest, MissingCatalogGivesTheKey)
{
    useCatalog(nullptr);
    EXPECT_TRUE(getModuleCatalog()->isNil());
    EXPECT_EQ(getMessage(L"loadingHeaderText"), L"loadingHeaderText");
}
