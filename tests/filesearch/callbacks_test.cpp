#include <gtest/gtest.h>

#include "filesearch/file_finder_callbacks.h"
#include "support/test_files.h"

using namespace brisel_2_9;

namespace {

// Finds files in a folder through a real manipulator whose client is these callbacks.
class CallbacksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        brisel_test::writeBytes(m_dir.file("a.c"), "x");
        m_finder->setFilesFoundCallback(L"c", &m_found);
        m_finder->setNoFilesFoundCallback(L"c", &m_search);
        m_finder->getSearchDirContainer()->addDirectory(0, m_dir.path().wstring().c_str(), 0, 0);
        m_search.setContext(nullptr, nullptr, m_finder->getSearchDirContainer(), m_finder->getSearchHistory());
    }
    void TearDown() override { m_finder->removeClient(L"c"); }

    brisel_test::TempDir m_dir;
    FilesFoundCallback m_found;
    FileSearchCallback m_search;
    TV_2_8::ObjectPtr<TV_2_8::ISearchManipulator> m_finder = TV_2_8::createSearchManipulator();
};

} // namespace

TEST_F(CallbacksTest, AFoundFileIsTakenUnlessShiftAsksForEveryFile)
{
    auto found = m_finder->findFile(L"c", TV_2_8::FILE_TYPE_SOURCE, L"/old/place/a.c");
    ASSERT_TRUE(found);
    EXPECT_EQ(std::wstring(found->getPath()), m_dir.file("a.c").wstring());
    EXPECT_TRUE(m_search.m_showAssembly); // no question was asked

    m_found.m_forceAsk = true; // the found file is offered to the user instead, who skips here
    EXPECT_FALSE(m_finder->findFile(L"c", TV_2_8::FILE_TYPE_SOURCE, L"/old/place/a.c"));
    EXPECT_FALSE(m_search.m_showAssembly);
}

TEST_F(CallbacksTest, AMissingFileIsAnsweredAsASkipForNow)
{
    for (int type : {TV_2_8::FILE_TYPE_MODULE, TV_2_8::FILE_TYPE_SYMBOL, TV_2_8::FILE_TYPE_SOURCE}) {
        m_search.m_showAssembly = true;
        EXPECT_FALSE(m_finder->findFile(L"c", type, L"/nowhere/missing.bin"));
        EXPECT_FALSE(m_search.m_showAssembly) << type;
    }
}

TEST_F(CallbacksTest, AnEmptyCandidateListGivesNoFile)
{
    EXPECT_FALSE(m_found.onModuleFound(L"x", nullptr));
}
