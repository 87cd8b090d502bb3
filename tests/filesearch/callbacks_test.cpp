// The two file-finder callbacks: the found-files choice, and the missing-file question asked in
// the configuration's pane for each kind of file, with what an answer leaves in the finder's
// history and search list.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/messages.h"
#include "fake_finder.h"
#include "search_harness.h"
#include "support/test_files.h"

using namespace brisel_2_9;
using brisel_test::AskingConfiguration;
using brisel_test::questionOf;

namespace {

// The longest that each wait on the GUI thread may take before the test fails.
constexpr auto kBound = std::chrono::seconds(10);

// Finds files in a folder through a real manipulator whose client is these callbacks.
class CallbacksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file that findFile should find by name once its old folder is gone.
        brisel_test::writeBytes(m_dir.file("a.c"), "x");
        // Both callbacks are registered under client "c", the name each findFile call uses.
        m_finder->setFilesFoundCallback(L"c", &m_found);
        m_finder->setNoFilesFoundCallback(L"c", &m_search);
        // The temporary folder becomes the finder's search folder.
        m_finder->getSearchDirContainer()->addDirectory(0, m_dir.path().wstring().c_str(), 0, 0);
        // The callback is given the finder's own search list and history, so the effects of an
        // answer can be read back from the finder.
        m_search.setContext(nullptr, nullptr, m_finder->getSearchDirContainer(), m_finder->getSearchHistory());
    }
    // Removes client "c", the one registered in SetUp.
    void TearDown() override { m_finder->removeClient(L"c"); }

    brisel_test::TempDir m_dir;
    FilesFoundCallback m_found;
    FileSearchCallback m_search;
    // Created when the fixture is constructed, before SetUp uses it; as the last member, it is the
    // first one destroyed.
    TV_2_8::ObjectPtr<TV_2_8::ISearchManipulator> m_finder = TV_2_8::createSearchManipulator();
};

bool contains(const std::vector<std::wstring>& list, const std::wstring& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

TEST_F(CallbacksTest, AFoundFileIsTakenUnlessShiftAsksForEveryFile)
{
    // The old path no longer exists, so the only match is a.c in the search folder.
    auto found = m_finder->findFile(L"c", TV_2_8::FILE_TYPE_SOURCE, L"/old/place/a.c");
    ASSERT_TRUE(found);
    EXPECT_EQ(std::wstring(found->getPath()), m_dir.file("a.c").wstring());
    EXPECT_TRUE(m_search.m_showAssembly); // no question was asked

    m_found.m_forceAsk = true; // the found file is offered to the user instead; here nobody answers
    // No pane was given in setContext, so nobody can answer and findFile gives no file.
    EXPECT_FALSE(m_finder->findFile(L"c", TV_2_8::FILE_TYPE_SOURCE, L"/old/place/a.c"));
    EXPECT_FALSE(m_search.m_showAssembly);
}

TEST_F(CallbacksTest, WithoutAPaneToAskInNoFileComesAndNothingWaits)
{
    for (int type : {TV_2_8::FILE_TYPE_MODULE, TV_2_8::FILE_TYPE_SYMBOL, TV_2_8::FILE_TYPE_SOURCE}) {
        // Reset on each pass, so a false value can only come from this type's call.
        m_search.m_showAssembly = true;
        EXPECT_FALSE(m_finder->findFile(L"c", type, L"/nowhere/missing.bin"));
        EXPECT_FALSE(m_search.m_showAssembly) << type;
    }
}

TEST_F(CallbacksTest, AnEmptyCandidateListGivesNoFile)
{
    // A null candidate list gives false.
    EXPECT_FALSE(m_found.onModuleFound(L"x", nullptr));
}

// askUser for each kind of missing file: the question's kind and message, and what a chosen file
// leaves in the finder's history and search list.
TEST(AskUser, EachKindOfFileIsAskedForAndTheChoiceIsRecorded)
{
    struct Case {
        int fileType;
        file_kind_t kind;
        const wchar_t* messageKey;
        const wchar_t* prefix;
    };
    // The prefix is the part of the search key that names the kind, between "brl_search_" and the
    // file name.
    const Case cases[] = {
        {TV_2_8::FILE_TYPE_MODULE, FILE_KIND_BINARY, L"cannotFindModuleFileMessage", L"bin:"},
        {TV_2_8::FILE_TYPE_SYMBOL, FILE_KIND_SYMBOL, L"cannotFindSymbolFileMessage", L"sym:"},
        {TV_2_8::FILE_TYPE_SOURCE, FILE_KIND_SOURCE, L"cannotFindSourceFileMessage", L"src:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileType);
        // Each case gets a fresh finder, manager, GUI thread and pane, so history and search lists
        // start empty and do not carry over.
        TV_2_8::ObjectPtr<TV_2_8::ISearchManipulator> finder = TV_2_8::createSearchManipulator();
        sptr_t<Manager> manager = Manager::createManager(nullptr);
        brisel_test::GuiThread gui(*manager);
        const sptr_t<PaneImpl> pane = toPaneImpl(manager->createPane(nullptr, nullptr, L"p"));
        const std::wstring wanted = L"/gone/lib/kernels";
        sptr_t<AskingConfiguration> configuration(new AskingConfiguration(*manager, finder, c.fileType, wanted));
        pane->loadConfiguration(configuration);

        sptr_t<TaskFileSearch> question;
        // Pumps GUI events until the pane holds a question and shows it as a message, or kBound
        // runs out.
        ASSERT_TRUE(gui.pumpUntil(
            [&] { return (question = questionOf(pane)) && pane->getState() == PANE_STATE_MESSAGE; }, kBound));
        EXPECT_EQ(question->getKind(), c.kind);
        EXPECT_EQ(question->getMessage(), getMessage(c.messageKey));
        EXPECT_NE(question->getMessage(), c.messageKey) << "the catalog has the text";
        EXPECT_EQ(question->getFileName(), wanted);
        // For example, a symbol file named "t" gives the key "brl_search_sym:t".
        EXPECT_EQ(TaskFileSearch::makeSearchKey(question->getKind(), L"t"),
                  std::wstring(L"brl_search_") + c.prefix + L"t");

        // Acts as the user: choose a file, ask to add its folder to the search list, then apply
        // the choice.
        question->setValidFile(brisel_test::validFile(L"/found/lib/kernels"));
        question->setAddToSearchList(true);
        question->setSearchDirectory(L"/found");
        question->applyUserChoice();
        // The wait ends once the configuration has been answered exactly once.
        ASSERT_TRUE(gui.pumpUntil([&] { return configuration->asked() == 1; }, kBound));
        EXPECT_EQ(configuration->found(), L"/found/lib/kernels");
        EXPECT_FALSE(configuration->showAssemblyAfter());
        // The history now maps the asked-for name to the chosen path under this file type.
        EXPECT_EQ(finder->getSearchHistory()->lookup(c.fileType, wanted.c_str()), L"/found/lib/kernels");
        EXPECT_TRUE(contains(finder->getSearchDirContainer()->getDirectories(c.fileType), L"/found"));
        // The folder goes only into the list for the asked-for type.
        for (int other : {TV_2_8::FILE_TYPE_MODULE, TV_2_8::FILE_TYPE_SYMBOL, TV_2_8::FILE_TYPE_SOURCE}) {
            if (other != c.fileType) {
                EXPECT_FALSE(contains(finder->getSearchDirContainer()->getDirectories(other), L"/found")) << other;
            }
        }
        // The pane is deleted and the GUI work drained before the next case builds a new manager.
        manager->deletePane(sptr_t<Pane>(pane));
        ASSERT_TRUE(gui.drain(kBound));
    }
}

// What the search list gets: only a chosen file's directory, only when asked for, and only when
// the callback was given the finder's list.
TEST(AskUser, TheSearchListGetsTheDirectoryOnlyForAChosenFileWhenAsked)
{
    struct Case {
        const char* what;
        bool chooseFile;
        bool addToSearchList;
        bool hasSearchList;
        bool added;
    };
    // In the skip case no file is chosen, so the request alone adds nothing. In the last case the
    // configuration holds no search list.
    const Case cases[] = {
        {"file and request", true, true, true, true},
        {"file without request", true, false, true, false},
        {"request without file (skip)", false, true, true, false},
        {"request without a search list", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TV_2_8::ObjectPtr<TV_2_8::ISearchManipulator> finder = TV_2_8::createSearchManipulator();
        sptr_t<Manager> manager = Manager::createManager(nullptr);
        brisel_test::GuiThread gui(*manager);
        const sptr_t<PaneImpl> pane = toPaneImpl(manager->createPane(nullptr, nullptr, L"p"));
        sptr_t<AskingConfiguration> configuration(new AskingConfiguration(*manager, finder, TV_2_8::FILE_TYPE_SYMBOL));
        if (!c.hasSearchList)
            configuration->dropSearchDirectories();
        pane->loadConfiguration(configuration);
        sptr_t<TaskFileSearch> question;
        ASSERT_TRUE(gui.pumpUntil(
            [&] { return (question = questionOf(pane)) && pane->getState() == PANE_STATE_MESSAGE; }, kBound));
        if (c.chooseFile)
            question->setValidFile(brisel_test::validFile(L"/found/kernels.pdb"));
        question->setAddToSearchList(c.addToSearchList);
        question->setSearchDirectory(L"/found");
        question->applyUserChoice();
        ASSERT_TRUE(gui.pumpUntil([&] { return configuration->asked() == 1; }, kBound));
        // When the question is skipped, the configuration gets an empty path.
        EXPECT_EQ(configuration->found(), c.chooseFile ? L"/found/kernels.pdb" : L"");
        EXPECT_EQ(contains(finder->getSearchDirContainer()->getDirectories(TV_2_8::FILE_TYPE_SYMBOL), L"/found"),
                  c.added);
        manager->deletePane(sptr_t<Pane>(pane));
        ASSERT_TRUE(gui.drain(kBound));
    }
}

namespace {

// Records the question it would put to the user, and gives no file.
class RecordingSearch : public FileSearchCallback {
public:
    // Records the message and kind instead of asking, and returns an empty pointer, meaning no
    // file was chosen.
    TV_2_8::ObjectPtr<TV_2_8::IValidFile> askUser(const wchar_t*, TV_2_8::IFileValidator*,
                                                  TV_2_8::IInvalidFileIterator*, TV_2_8::IValidFileIterator*, int,
                                                  const std::wstring& message, file_kind_t kind) override
    {
        m_message = message;
        m_kind = kind;
        return TV_2_8::ObjectPtr<TV_2_8::IValidFile>();
    }

    // The question for a missing file of the finder's type, whose rejected candidates are given.
    void notFound(int fileType, const wchar_t* name, std::vector<TV_2_8::ObjectPtr<TV_2_8::IInvalidFile>> rejected)
    {
        // The rejected candidates become the invalid-file iterator; the valid iterator is empty,
        // so the callback has no usable file to choose.
        TV_2_8::ObjectPtr<TV_2_8::IInvalidFileIterator> invalid(
            new brisel_test::FakeInvalidIterator(std::move(rejected)));
        TV_2_8::ObjectPtr<TV_2_8::IValidFileIterator> valid(new brisel_test::FakeValidIterator({}));
        if (fileType == TV_2_8::FILE_TYPE_MODULE)
            onModuleNotFound(name, nullptr, invalid.get(), valid.get());
        else if (fileType == TV_2_8::FILE_TYPE_SYMBOL)
            onSymbolNotFound(name, L"2", L"3", nullptr, invalid.get(), valid.get());
        else
            onSourceNotFound(name, L"2", L"3", nullptr, invalid.get(), valid.get());
    }

    std::wstring m_message;
    // -1 is no real kind, so it shows whether askUser was ever called.
    file_kind_t m_kind = file_kind_t(-1);
};

TV_2_8::ObjectPtr<TV_2_8::IInvalidFile> unreadable(const std::wstring& path, const std::wstring& reason)
{
    // A candidate with the unreadable status, carrying the reason the question should quote.
    return brisel_test::invalidFile(path, TV_2_8::IInvalidFile::STATUS_UNREADABLE, reason, false);
}

} // namespace

// A missing file that is there but cannot be read: each kind's question says that its own kind of
// file cannot be read, with the reason.
TEST(CannotRead, EachKindOfFileIsAskedForWithItsOwnTextAndTheReason)
{
    struct Case {
        int fileType;
        file_kind_t kind;
        const wchar_t* messageKey;
    };
    const Case cases[] = {
        {TV_2_8::FILE_TYPE_MODULE, FILE_KIND_BINARY, L"cannotReadModuleFileMessage"},
        {TV_2_8::FILE_TYPE_SYMBOL, FILE_KIND_SYMBOL, L"cannotReadSymbolFileMessage"},
        {TV_2_8::FILE_TYPE_SOURCE, FILE_KIND_SOURCE, L"cannotReadSourceFileMessage"},
    };
    // Collects each kind's message, so the check after the loop can tell whether two kinds share a
    // text.
    std::vector<std::wstring> texts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileType);
        RecordingSearch search;
        search.notFound(c.fileType, L"/gone/lib/kernels", {unreadable(L"/here/lib/kernels", L"Permission denied")});
        EXPECT_EQ(search.m_kind, c.kind);
        EXPECT_EQ(search.m_message, getMessage(c.messageKey, L"Permission denied"));
        EXPECT_NE(search.m_message.find(L"Permission denied"), std::wstring::npos) << "the reason is lost";
        texts.push_back(search.m_message);
    }
    std::sort(texts.begin(), texts.end());
    // After sorting, std::unique returns end() only when no two messages are equal.
    EXPECT_EQ(std::unique(texts.begin(), texts.end()), texts.end()) << "two kinds share one text";
}

// The reason is the one of the file asked for, wherever it was found: another unreadable file the
// finder lists under another name says nothing about it.
TEST(CannotRead, TheReasonIsTheAskedForFilesNotAnotherCandidates)
{
    RecordingSearch search;
    const auto other = unreadable(L"/picked/before/renamed.c", L"Permission denied");
    // The only unreadable candidate has a different file name, so the question is the plain
    // "cannot find" text with no reason.
    search.notFound(TV_2_8::FILE_TYPE_SOURCE, L"/gone/src/kernels.c", {other});
    EXPECT_EQ(search.m_message, getMessage(L"cannotFindSourceFileMessage"));

    // This candidate has the asked-for file name in another folder, so its reason, "Input/output
    // error", goes into the "cannot read" text.
    search.notFound(TV_2_8::FILE_TYPE_SOURCE, L"/gone/src/kernels.c",
                    {other, unreadable(L"/here/src/kernels.c", L"Input/output error")});
    EXPECT_EQ(search.m_message, getMessage(L"cannotReadSourceFileMessage", L"Input/output error"));
}
