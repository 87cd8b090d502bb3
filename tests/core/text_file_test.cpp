#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/text_file.h"
#include "support/test_files.h"

using brisel_2_9::saveTextFile;

namespace {

class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = brisel_2_9::setSaveErrorReporter([this](const std::wstring& msg) { m_reports.push_back(msg); });
    }
    void TearDown() override { brisel_2_9::setSaveErrorReporter(m_previous); }

    bool save(const std::filesystem::path& file, const std::wstring& text)
    {
        std::wostringstream out;
        out << text;
        return saveTextFile(file.wstring().c_str(), out);
    }

    brisel_test::TempDir m_dir;
    std::vector<std::wstring> m_reports;
    brisel_2_9::SaveErrorReporter m_previous;
};

} // namespace

TEST_F(TextFileTest, StoresUtf8WithCrLfByteForByte)
{
    struct Case {
        std::wstring text;
        std::string bytes;
    } cases[] = {
        {L"", ""},
        {L"a\nb", "a\r\nb"},
        {L"a\r\nb", "a\r\r\nb"},
        {L"\u00e4", "\xc3\xa4"},
        {L"\U0001F600\n", "\xf0\x9f\x98\x80\r\n"},
        {std::wstring(L"a\0b", 3), std::string("a\0b", 3)}, // written whole
    };
    for (const auto& c : cases) {
        const auto file = m_dir.file("out.txt");
        ASSERT_TRUE(save(file, c.text));
        EXPECT_EQ(brisel_test::readBytes(file), c.bytes);
    }
    EXPECT_TRUE(m_reports.empty());
}

TEST_F(TextFileTest, ReplacesAnExistingFileAndKeepsItsMode)
{
    const auto file = m_dir.file("keep.csv");
    brisel_test::writeBytes(file, "a much longer old content");
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(save(file, L"new"));
    EXPECT_EQ(brisel_test::readBytes(file), "new");
    struct stat st {};
    ::stat(file.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Nothing else is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 1);
}

TEST_F(TextFileTest, MissingFolderIsReportedAndNothingIsCreated)
{
    EXPECT_FALSE(save(m_dir.file("no/such/out.csv"), L"x"));
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("no")));
}

TEST_F(TextFileTest, FullDiskIsReported)
{
    EXPECT_FALSE(save("/dev/full", L"some text"));
    EXPECT_EQ(m_reports.size(), 1u);
}

TEST_F(TextFileTest, EmptyPathIsReported)
{
    std::wostringstream out;
    EXPECT_FALSE(saveTextFile(L"", out));
    EXPECT_FALSE(saveTextFile(nullptr, out));
    EXPECT_EQ(m_reports.size(), 2u);
}
