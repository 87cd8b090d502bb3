#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <iterator>
#include <thread>

#include "core/messages.h"
#include "core/text_file.h"
#include "sova/strings.h"
#include "support/as_other_user.h"
#include "support/full_disk.h"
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

// Characters that are not code points, and a text of many megabytes whose multi-byte characters
// and line ends fall on every position against the save's internal pieces: the file holds exactly
// the UTF-8 of the text (surrogate pairs joined, anything else invalid as U+FFFD) with CR LF.
TEST_F(TextFileTest, EncodesEveryCharacterTheSameWayWhateverItsPlaceInALongText)
{
    const std::wstring odd{L'a', wchar_t(0xD83D), wchar_t(0xDE00),   L'b',        wchar_t(0xD800),
                           L'c', wchar_t(0xDC00), wchar_t(0x110000), wchar_t(-1), wchar_t(0xFFFF),
                           L'\n'};
    const auto file = m_dir.file("odd.txt");
    ASSERT_TRUE(save(file, odd));
    EXPECT_EQ(brisel_test::readBytes(file), "a\xf0\x9f\x98\x80"
                                            "b\xef\xbf\xbd"
                                            "c\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
                                            "\xef\xbf\xbf\r\n");

    // Runs of ASCII of every length between characters of 2, 3 and 4 bytes and line feeds.
    const std::wstring pieces[] = {L"\n", L"\u00e9", L"\u4e2d", L"\U0001F600", L"\n\n"};
    std::wstring text;
    std::string expected;
    for (std::size_t i = 0; text.size() < 3000000; ++i) {
        const std::size_t run = i % 97;
        text.append(run, L'x');
        expected.append(run, 'x');
        const std::wstring& piece = pieces[i % std::size(pieces)];
        text += piece;
        for (const wchar_t c : piece)
            expected += c == L'\n' ? "\r\n" : SOVA_2_9::strings::utf16_to_utf8(std::wstring(1, c));
    }
    const auto big = m_dir.file("big.txt");
    ASSERT_TRUE(save(big, text));
    const std::string saved = brisel_test::readBytes(big);
    ASSERT_EQ(saved.size(), expected.size());
    EXPECT_TRUE(saved == expected);
    EXPECT_TRUE(m_reports.empty());
}

// A stream that ran out of memory while its text was built holds only the start of it: saving it
// is reported and leaves the file that was there.
TEST_F(TextFileTest, AFailedStreamIsNotSaved)
{
    const auto file = m_dir.file("kept.csv");
    brisel_test::writeBytes(file, "old");
    std::wostringstream out;
    out << L"the start of a document";
    out.setstate(std::ios::badbit);
    EXPECT_FALSE(saveTextFile(file.wstring().c_str(), out));
    EXPECT_EQ(brisel_test::readBytes(file), "old");
    EXPECT_FALSE(saveTextFile(m_dir.file("new.csv").wstring().c_str(), out));
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("new.csv")));
    EXPECT_EQ(m_reports.size(), 2u);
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

// A file that cannot be opened is reported with the general text, which points at the folder and
// the permission; a write that fails once the file is open names the system's reason. The folder
// without write permission is tried by another user: root may write there.
TEST_F(TextFileTest, AFileThatCannotBeOpenedGetsTheGeneralTextAFailedWriteItsReason)
{
    namespace fs = std::filesystem;
    fs::create_directory(m_dir.file("folder.csv"));
    fs::create_directory(m_dir.file("locked"));
    // A read-only file in a folder everybody may write.
    fs::create_directory(m_dir.file("open"));
    fs::permissions(m_dir.file("open"), fs::perms::all);
    brisel_test::writeBytes(m_dir.file("open/read-only.csv"), "the old content\r\n");
    fs::permissions(m_dir.file("open/read-only.csv"),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(m_dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(m_dir.file("locked"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::wstring general = brisel_2_9::getMessage(L"saveFileError");
    const auto because = [](int error) {
        return brisel_2_9::getMessage(L"saveFileReasonError", SOVA_2_9::strings::utf8_to_utf16(std::strerror(error)));
    };
    const struct {
        const char* name;
        fs::path file;
        bool otherUser;
        std::wstring report;
    } cases[] = {
        {"a missing folder", m_dir.file("no/such/out.csv"), false, general},
        {"a folder at the path", m_dir.file("folder.csv"), false, general},
        {"a folder without write permission", m_dir.file("locked/out.csv"), true, general},
        {"a file without write permission", m_dir.file("open/read-only.csv"), true, general},
        {"a full disk", "/dev/full", false, because(ENOSPC)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring report;
        if (c.otherUser) {
            const std::string file = c.file.string();
            const brisel_test::OtherUserRun run = brisel_test::runAsOtherUser([file] {
                std::wstring seen = L"(no report)";
                brisel_2_9::setSaveErrorReporter([&seen](const std::wstring& message) { seen = message; });
                std::wostringstream out;
                out << L"x";
                const bool saved = saveTextFile(SOVA_2_9::strings::utf8_to_utf16(file).c_str(), out);
                return (saved ? "saved: " : "") + SOVA_2_9::strings::utf16_to_utf8(seen);
            });
            if (!run.ran) {
                std::cout << "[ SKIPPED ] " << c.name << ": " << run.whyNot << std::endl;
                continue;
            }
            report = SOVA_2_9::strings::utf8_to_utf16(run.answer);
        } else {
            const std::size_t before = m_reports.size();
            EXPECT_FALSE(save(c.file, L"x"));
            ASSERT_EQ(m_reports.size(), before + 1);
            report = m_reports.back();
        }
        EXPECT_EQ(SOVA_2_9::strings::utf16_to_utf8(report), SOVA_2_9::strings::utf16_to_utf8(c.report));
    }
    EXPECT_FALSE(fs::exists(m_dir.file("no")));
    EXPECT_TRUE(fs::is_empty(m_dir.file("folder.csv")));
    EXPECT_TRUE(fs::is_empty(m_dir.file("locked")));
    EXPECT_EQ(brisel_test::readBytes(m_dir.file("open/read-only.csv")), "the old content\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.file("open")), fs::directory_iterator()), 1);
}

TEST_F(TextFileTest, EmptyPathIsReported)
{
    std::wostringstream out;
    EXPECT_FALSE(saveTextFile(L"", out));
    EXPECT_FALSE(saveTextFile(nullptr, out));
    EXPECT_EQ(m_reports.size(), 2u);
}

namespace {

std::size_t entries(const std::filesystem::path& dir)
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

} // namespace

TEST_F(TextFileTest, ASaveThatFailsPartWayKeepsTheOldFileWhole)
{
    const auto previous = brisel_2_9::setSaveWriteFunction(&brisel_test::failAfterFirstBytes);
    const auto existing = m_dir.file("kept.csv");
    brisel_test::writeBytes(existing, "the old content, line 1\r\nline 2\r\n");
    EXPECT_FALSE(save(existing, L"new text that does not fit"));
    EXPECT_EQ(brisel_test::readBytes(existing), "the old content, line 1\r\nline 2\r\n");
    // A new file that cannot be written whole is not left behind half-written.
    EXPECT_FALSE(save(m_dir.file("new.csv"), L"new text that does not fit"));
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("new.csv")));
    EXPECT_EQ(entries(m_dir.path()), 1u); // no temporary file either
    EXPECT_EQ(m_reports.size(), 2u);
    brisel_2_9::setSaveWriteFunction(previous);
    ASSERT_TRUE(save(existing, L"x"));
    EXPECT_EQ(brisel_test::readBytes(existing), "x");
}

TEST_F(TextFileTest, ASymbolicLinkIsSavedThrough)
{
    namespace fs = std::filesystem;
    fs::create_directories(m_dir.file("real"));
    brisel_test::writeBytes(m_dir.file("real/target.csv"), "old");
    ::chmod(m_dir.file("real/target.csv").c_str(), 0600);
    fs::create_symlink("real/target.csv", m_dir.file("link.csv"));       // relative
    fs::create_symlink(m_dir.file("link.csv"), m_dir.file("chain.csv")); // a link to a link
    fs::create_symlink("real/created.csv", m_dir.file("dangling.csv"));

    struct Case {
        const char* saved;
        const char* target;
        std::wstring text;
    } cases[] = {
        {"link.csv", "real/target.csv", L"through the link"},
        {"chain.csv", "real/target.csv", L"through two links"},
        {"dangling.csv", "real/created.csv", L"a new target"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        ASSERT_TRUE(save(m_dir.file(c.saved), c.text));
        EXPECT_TRUE(fs::is_symlink(m_dir.file(c.saved)));
        EXPECT_EQ(brisel_test::readBytes(m_dir.file(c.target)), std::string(c.text.begin(), c.text.end()));
    }
    struct stat st {};
    ::stat(m_dir.file("real/target.csv").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(entries(m_dir.file("real")), 2u);
    EXPECT_TRUE(m_reports.empty());
}

TEST_F(TextFileTest, SavingNeverTouchesTheProcessUmask)
{
    // Files that another thread creates while saves run get the mode the umask allows: a save
    // that set the umask to 0 for a moment would let one through with 0666.
    const ::mode_t previousMask = ::umask(027);
    std::atomic<bool> done{false};
    std::thread saver([&] {
        for (int i = 0; i < 400; ++i) {
            std::wostringstream out;
            out << L"x";
            saveTextFile(m_dir.file("saved" + std::to_string(i) + ".csv").wstring().c_str(), out);
        }
        done = true;
    });
    int created = 0, wrongMode = 0;
    const auto probe = m_dir.file("probe").string();
    while (!done) {
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        ASSERT_GE(fd, 0);
        struct stat st {};
        ::fstat(fd, &st);
        if ((st.st_mode & 0777) != 0640)
            ++wrongMode;
        ++created;
        ::close(fd);
        ::unlink(probe.c_str());
    }
    saver.join();
    ::umask(previousMask);
    EXPECT_GT(created, 0);
    EXPECT_EQ(wrongMode, 0);
    struct stat st {};
    ::stat(m_dir.file("saved0.csv").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u); // a new file gets what the umask allows
    EXPECT_TRUE(m_reports.empty());
}
