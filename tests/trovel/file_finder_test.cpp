#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cwchar>
#include <string>
#include <tuple>

#include "support/test_files.h"
#include "support/unreadable_file.h"
#include "trovel/file_finder.h"

using namespace TV_2_8;

namespace {

std::wstring path(const brisel_test::TempDir& dir, const std::string& rel)
{
    return dir.wfile(rel);
}

std::vector<std::wstring> drain(IValidFileIterator* it)
{
    std::vector<std::wstring> out;
    it->reset();
    while (ObjectPtr<IValidFile> f = it->next())
        out.push_back(f->getPath());
    return out;
}

// Records what the finder asked and answers as scripted.
class Callbacks : public IFilesFoundCallback, public INoFilesFoundCallback {
public:
    bool takeFirst = true;
    std::wstring userChoice; // empty: the user skips
    std::vector<std::wstring> offered, listed;
    // The rejected candidates of the last question: path, status and status text.
    std::vector<std::tuple<std::wstring, int, std::wstring>> rejected;
    std::vector<std::string> calls;

    ObjectPtr<IValidFile> onModuleFound(const wchar_t*, IValidFileIterator* found) override
    {
        return found_("module", found);
    }
    ObjectPtr<IValidFile> onSymbolFound(const wchar_t*, const wchar_t*, const wchar_t*,
                                        IValidFileIterator* found) override
    {
        return found_("symbol", found);
    }
    ObjectPtr<IValidFile> onSourceFound(const wchar_t*, const wchar_t*, const wchar_t*,
                                        IValidFileIterator* found) override
    {
        return found_("source", found);
    }
    ObjectPtr<IValidFile> onModuleNotFound(const wchar_t*, IFileValidator* v, IInvalidFileIterator* invalid,
                                           IValidFileIterator* valid) override
    {
        return notFound_("module", v, invalid, valid);
    }
    ObjectPtr<IValidFile> onSymbolNotFound(const wchar_t*, const wchar_t*, const wchar_t*, IFileValidator* v,
                                           IInvalidFileIterator* invalid, IValidFileIterator* valid) override
    {
        return notFound_("symbol", v, invalid, valid);
    }
    ObjectPtr<IValidFile> onSourceNotFound(const wchar_t*, const wchar_t*, const wchar_t*, IFileValidator* v,
                                           IInvalidFileIterator* invalid, IValidFileIterator* valid) override
    {
        return notFound_("source", v, invalid, valid);
    }

private:
    ObjectPtr<IValidFile> found_(const char* kind, IValidFileIterator* found)
    {
        calls.push_back(std::string(kind) + " found");
        offered = drain(found);
        found->reset();
        return takeFirst ? found->next() : ObjectPtr<IValidFile>();
    }
    ObjectPtr<IValidFile> notFound_(const char* kind, IFileValidator* validator, IInvalidFileIterator* invalid,
                                    IValidFileIterator* valid)
    {
        calls.push_back(std::string(kind) + " not found");
        listed = drain(valid);
        rejected.clear();
        invalid->reset();
        while (ObjectPtr<IInvalidFile> f = invalid->next())
            rejected.emplace_back(f->getPath(), f->getStatus(), f->getStatusText());
        if (userChoice.empty())
            return ObjectPtr<IValidFile>();
        return validator->validate(userChoice.c_str())->getValidFile();
    }
};

class FinderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_dir.file("moved/src"));
        brisel_test::writeBytes(m_dir.file("moved/src/kernels.c"), "int x;\n");
        brisel_test::writeBytes(m_dir.file("kernels.c"), "int y;\n");
        m_finder->setUseRecordedPath(L"quor.1", true);
        m_finder->setRecursiveSearch(L"quor.1", false);
        m_finder->setFilesFoundCallback(L"quor.1", &m_callbacks);
        m_finder->setQuiet(L"quor.1", false);
        m_finder->setNoFilesFoundCallback(L"quor.1", &m_callbacks);
    }
    void TearDown() override { m_finder->removeClient(L"quor.1"); }

    brisel_test::TempDir m_dir;
    Callbacks m_callbacks;
    ObjectPtr<ISearchManipulator> m_finder = createSearchManipulator();
};

} // namespace

TEST_F(FinderTest, TheRecordedPathIsOfferedFirst)
{
    const std::wstring recorded = path(m_dir, "moved/src/kernels.c");
    ObjectPtr<IValidFile> f = m_finder->findFile(L"quor.1", FILE_TYPE_SOURCE, recorded.c_str());
    ASSERT_TRUE(f);
    EXPECT_EQ(std::wstring(f->getPath()), recorded);
    EXPECT_EQ(m_callbacks.calls, std::vector<std::string>{"source found"});
}

TEST_F(FinderTest, SearchFoldersTryEveryTailOfTheRecordedPath)
{
    m_finder->getSearchDirContainer()->addDirectory(FILE_TYPE_SOURCE, path(m_dir, "moved").c_str(), 0, 0);
    m_finder->getSearchDirContainer()->addDirectory(0, m_dir.path().wstring().c_str(), 0, 0);
    ObjectPtr<IValidFile> f = m_finder->findFile(L"quor.1", FILE_TYPE_SOURCE, L"/build/host/src/kernels.c");
    ASSERT_TRUE(f);
    EXPECT_EQ(m_callbacks.offered,
              (std::vector<std::wstring>{path(m_dir, "moved/src/kernels.c"), path(m_dir, "kernels.c")}));
    // A module search skips the source folders but not the folders of every type.
    ASSERT_TRUE(m_finder->findFile(L"quor.1", FILE_TYPE_MODULE, L"/build/host/src/kernels.c"));
    EXPECT_EQ(m_callbacks.offered, std::vector<std::wstring>{path(m_dir, "kernels.c")});
}

// One search folder holding several tails of the recorded path: the longest tail is the surest
// match, so it is offered first and taken when nobody chooses; with recursive search the file name
// found elsewhere below the folder comes after every tail, and no path is offered twice.
TEST_F(FinderTest, TheLongestTailOfTheRecordedPathComesFirst)
{
    const char* const tails[] = {"lib/build/host/src/kernels.c", "lib/host/src/kernels.c", "lib/src/kernels.c",
                                 "lib/kernels.c"};
    // Created shortest first, so that no order of the file system hands them over longest first.
    for (auto it = std::rbegin(tails); it != std::rend(tails); ++it) {
        std::filesystem::create_directories(m_dir.file(*it).parent_path());
        brisel_test::writeBytes(m_dir.file(*it), "int x;\n");
    }
    std::vector<std::wstring> longestFirst;
    for (const char* tail : tails)
        longestFirst.push_back(path(m_dir, tail));
    m_finder->getSearchDirContainer()->addDirectory(FILE_TYPE_SOURCE, path(m_dir, "lib").c_str(), 0, 0);
    const wchar_t* const recorded = L"/build/host/src/kernels.c";

    ObjectPtr<IValidFile> f = m_finder->findFile(L"quor.1", FILE_TYPE_SOURCE, recorded);
    ASSERT_TRUE(f);
    EXPECT_EQ(m_callbacks.offered, longestFirst);
    EXPECT_EQ(std::wstring(f->getPath()), longestFirst.front());

    // A client without a files-found callback gets the first candidate: the longest tail.
    f = m_finder->findFile(L"nobody", FILE_TYPE_SOURCE, recorded);
    ASSERT_TRUE(f);
    EXPECT_EQ(std::wstring(f->getPath()), longestFirst.front());

    std::filesystem::create_directories(m_dir.file("lib/elsewhere"));
    brisel_test::writeBytes(m_dir.file("lib/elsewhere/kernels.c"), "int z;\n");
    m_finder->setRecursiveSearch(L"quor.1", true);
    ASSERT_TRUE(m_finder->findFile(L"quor.1", FILE_TYPE_SOURCE, recorded));
    std::vector<std::wstring> withSubfolders = longestFirst;
    withSubfolders.push_back(path(m_dir, "lib/elsewhere/kernels.c"));
    EXPECT_EQ(m_callbacks.offered, withSubfolders);
}

TEST_F(FinderTest, NothingFoundAsksTheUserAndTheHistoryRemembers)
{
    m_callbacks.userChoice = path(m_dir, "kernels.c");
    ObjectPtr<IValidFile> f = m_finder->findFile(L"quor.1", FILE_TYPE_SOURCE, L"/gone/kernels.c");
    ASSERT_TRUE(f);
    EXPECT_EQ(m_callbacks.calls, std::vector<std::string>{"source not found"});
    m_finder->getSearchHistory()->addSourceAssociation(L"/gone/kernels.c", nullptr, nullptr, f->getPath());
    m_callbacks.calls.clear();
    f = m_finder->findFile(L"quor.1", FILE_TYPE_SOURCE, L"/gone/kernels.c");
    ASSERT_TRUE(f);
    EXPECT_EQ(std::wstring(f->getPath()), path(m_dir, "kernels.c"));
    EXPECT_EQ(m_callbacks.calls, std::vector<std::string>{"source found"});
}

TEST_F(FinderTest, DecliningTheFoundFilesAsksTheUserWithThemListed)
{
    m_callbacks.takeFirst = false;
    const std::wstring recorded = path(m_dir, "kernels.c");
    EXPECT_FALSE(m_finder->findFile(L"quor.1", FILE_TYPE_MODULE, recorded.c_str()));
    EXPECT_EQ(m_callbacks.calls, (std::vector<std::string>{"module found", "module not found"}));
    EXPECT_EQ(m_callbacks.listed, std::vector<std::wstring>{recorded});
}

TEST_F(FinderTest, QuietClientsAndUnknownClients)
{
    m_finder->setQuiet(L"quor.1", true);
    EXPECT_FALSE(m_finder->findFile(L"quor.1", FILE_TYPE_SOURCE, L"/gone/kernels.c"));
    EXPECT_TRUE(m_callbacks.calls.empty());
    // A client nobody registered gets the first valid file and no question.
    const std::wstring recorded = path(m_dir, "kernels.c");
    ObjectPtr<IValidFile> f = m_finder->findFile(L"nobody", FILE_TYPE_SOURCE, recorded.c_str());
    ASSERT_TRUE(f);
    EXPECT_TRUE(m_callbacks.calls.empty());
}

TEST_F(FinderTest, RemovedClientsAreNeverCalledAndTheRegistryFindsLiveOnes)
{
    EXPECT_EQ(findManipulatorOfClient(L"quor.1").get(), m_finder.get());
    m_finder->removeClient(L"quor.1");
    EXPECT_FALSE(findManipulatorOfClient(L"quor.1"));
    EXPECT_FALSE(m_finder->findFile(L"quor.1", FILE_TYPE_SOURCE, L"/gone/kernels.c"));
    EXPECT_TRUE(m_callbacks.calls.empty());
}

TEST_F(FinderTest, ValidationStatuses)
{
    ObjectPtr<IFileValidator> v = createFileValidator(FILE_TYPE_SOURCE, L"/old/kernels.c");
    struct Case {
        std::string rel;
        bool valid;
        int status;
    } cases[] = {
        {"kernels.c", true, 0},
        {"moved/src/kernels.c", true, 0},
        {"moved", false, IInvalidFile::STATUS_REJECTED},
        {"missing.c", false, IInvalidFile::STATUS_REJECTED},
    };
    brisel_test::writeBytes(m_dir.file("other.c"), "x");
    for (const auto& c : cases) {
        ObjectPtr<IValidatedFile> r = v->validate(path(m_dir, c.rel).c_str());
        EXPECT_EQ(bool(r->getValidFile()), c.valid) << c.rel;
        if (!c.valid) {
            EXPECT_EQ(r->getInvalidFile()->getStatus(), c.status) << c.rel;
        }
    }
    // Another name: usable, with a warning.
    ObjectPtr<IValidatedFile> renamed = v->validate(path(m_dir, "other.c").c_str());
    ASSERT_TRUE(renamed->getInvalidFile());
    EXPECT_EQ(renamed->getInvalidFile()->getStatus(), IInvalidFile::STATUS_WARNING);
    EXPECT_TRUE(renamed->getInvalidFile()->getValidFile());
    EXPECT_FALSE(v->validate(nullptr)->getValidFile());
}

// A file that is there but cannot be read is rejected with the system's reason, and the question
// lists it with that reason; a file that is not there is not listed at all. The finder runs as a
// user that may not read the file, in a child process, and tells what it saw.
TEST_F(FinderTest, AFileThatCannotBeReadIsListedWithTheReason)
{
    const uid_t user = ::geteuid();
    const brisel_test::UnreadableFile locked(m_dir, "locked/kernels.c", "int z;\n");
    EXPECT_EQ(::geteuid(), user) << "the test process itself took another user";
    if (!locked.ready())
        GTEST_SKIP() << locked.whyNot();
    const auto narrow = [](const wchar_t* text) { return text ? std::string(text, text + std::wcslen(text)) : "-"; };
    const brisel_test::OtherUserRun run = brisel_test::runAsOtherUser([&] {
        std::string seen;
        ObjectPtr<IValidatedFile> checked =
            createFileValidator(FILE_TYPE_SOURCE, L"/old/kernels.c")->validate(locked.wpath().c_str());
        const ObjectPtr<IInvalidFile> invalid = checked->getInvalidFile();
        seen += std::string("validated: ") + (checked->getValidFile() ? "valid" : "not valid");
        if (invalid) {
            seen += ", status " + std::to_string(invalid->getStatus()) + " " + narrow(invalid->getStatusText()) +
                    (invalid->getValidFile() ? ", with a file" : "");
        }
        m_finder->getSearchDirContainer()->addDirectory(0, path(m_dir, "locked").c_str(), 0, 0);
        seen += std::string("\nfound: ") +
                (m_finder->findFile(L"quor.1", FILE_TYPE_SOURCE, L"/gone/locked/kernels.c") ? "a file" : "none");
        for (const std::string& call : m_callbacks.calls)
            seen += "\ncall: " + call;
        for (const auto& [file, status, text] : m_callbacks.rejected)
            seen +=
                "\nlisted: " + narrow(file.c_str()) + ", status " + std::to_string(status) + " " + narrow(text.c_str());
        return seen;
    });
    ASSERT_TRUE(run.ran) << run.whyNot;
    const std::string expected =
        "validated: not valid, status " + std::to_string(IInvalidFile::STATUS_UNREADABLE) +
        " Permission denied\nfound: none\ncall: source not found\nlisted: " + locked.path().string() + ", status " +
        std::to_string(IInvalidFile::STATUS_UNREADABLE) + " Permission denied";
    EXPECT_EQ(run.answer, expected) << "the recorded path /gone/... is not there and is not listed";
}
