// The question from the real chain: a configuration loading the tiny result, whose source file is
// nowhere on this machine, asks for it through the provider and the file finder; the answer goes
// back into the load. The result's stored copy of the file is taken out, except where a test shows
// what a stored text does once the question is answered. Headless: the test's thread plays the
// GUI thread.
// Built again with BRISEL_TEST_WINDOWS, where the pane sits in a frame and its messages are read.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "configuration/configuration_data.h"
#include "configuration/configuration_quintor.h"
#include "core/messages.h"
#include "fake_finder.h"
#include "layout/layout_quintor_assembly.h"
#include "layout/layout_quintor_source.h"
#include "search_harness.h"
#include "sova/strings.h"
#include "support/first_format.h"
#include "support/result_fixture.h"
#include "support/test_files.h"
#include "support/tiny_add_load.h"
#include "support/unreadable_file.h"

#ifdef BRISEL_TEST_WINDOWS
#include <wx/frame.h>

#include "pindar/inplace_static_text.h"
#include "support/wx_wait.h"
#endif

using namespace brisel_2_9;
using brisel_test::questionOf;

namespace {

constexpr auto kBound = std::chrono::seconds(20);

class RealQuestion : public ::testing::Test, public olmix2::subscriber_base_t {
protected:
    void SetUp() override
    {
        std::function<void(const std::filesystem::path&)> withoutStoredText = [](const std::filesystem::path& folder) {
            EXPECT_EQ(brisel_test::changeResultDatabase(folder, "UPDATE source_files SET text = NULL"), "");
        };
        const Results results = compared();
        m_tiny = std::make_unique<brisel_test::TinyAddLoad>(results.firstStoresText ? nullptr : withoutStoredText);
        ASSERT_TRUE(m_tiny->ready());
        m_manager->addResult(m_tiny->result(), m_finder);
        if (results.secondStoresText) {
            m_second =
                std::make_unique<brisel_test::TinyAddLoad>(*results.secondStoresText ? nullptr : withoutStoredText);
            ASSERT_TRUE(m_second->ready());
            m_manager->addResult(m_second->result(), TV_2_8::createSearchManipulator());
            ASSERT_TRUE(m_manager->isDifferenceMode());
        }
        m_configuration = m_manager->createConfigurationQuintor();
        ASSERT_EQ(m_configuration->init(m_tiny->session(), L"hotspots", false, DoiDescriptor(), {}, nullptr),
                  init_success);
#ifdef BRISEL_TEST_WINDOWS
        m_frame = new wxFrame(nullptr, wxID_ANY, "pane", wxPoint(0, 0), wxSize(640, 600));
        m_frame->Show();
#endif
        m_pane = toPaneImpl(m_manager->createPane(m_frame, nullptr, L"add"));
        m_manager->m_runTaskRequested.connect(this, &RealQuestion::onRunTask);
    }
    void TearDown() override
    {
        if (m_pane)
            m_manager->deletePane(sptr_t<Pane>(m_pane));
        EXPECT_TRUE(m_gui.drain(kBound));
#ifdef BRISEL_TEST_WINDOWS
        m_frame->Destroy();
        brisel_test::waitFor([] { return wxTopLevelWindows.empty(); }, 2000);
#endif
    }
    // The results the manager holds, and which of them keep their stored copy of the source file;
    // a second result puts the manager in difference mode.
    struct Results {
        bool firstStoresText = false;
        std::optional<bool> secondStoresText;
    };
    virtual Results compared() const
    {
        return Results();
    }
    void onRunTask(sptr_t<vantri_1_4::IServiceTask> task, std::wstring, int)
    {
        m_published.push_back(task);
    }

    // Starts the load and pumps until the pane asks.
    sptr_t<TaskFileSearch> loadUntilAsked()
    {
        m_configuration->fillPane(sptr_t<Pane>(m_pane));
        sptr_t<TaskFileSearch> question;
        m_gui.pumpUntil([&] { return (question = questionOf(m_pane)) && m_pane->getState() == PANE_STATE_MESSAGE; },
                        kBound);
        return question;
    }

    // A new pane and configuration in place of the test's own, for a case after the first.
    void startOver()
    {
        if (m_pane)
            m_manager->deletePane(sptr_t<Pane>(m_pane));
        m_pane = toPaneImpl(m_manager->createPane(m_frame, nullptr, L"add"));
        m_configuration = m_manager->createConfigurationQuintor();
        ASSERT_EQ(m_configuration->init(m_tiny->session(), L"hotspots", false, DoiDescriptor(), {}, nullptr),
                  init_success);
    }

    // The user picks a file that cannot be read once the load goes on: the view is not shown, and
    // the pane names the chosen file as unreadable (windows only).
    void expectChosenFileNamedUnreadable(const std::wstring& chosen)
    {
        const sptr_t<TaskFileSearch> question = loadUntilAsked();
        ASSERT_TRUE(question) << "no question; pane state " << m_pane->getState();
        question->setValidFile(brisel_test::validFile(chosen));
        question->applyUserChoice();
        ASSERT_TRUE(m_gui.drain(kBound)) << "the load did not end";
        EXPECT_EQ(base().getDataDerived()->fillStatus, init_not_available);
        EXPECT_EQ(m_pane->getState(), PANE_STATE_MESSAGE);
#ifdef BRISEL_TEST_WINDOWS
        const std::pair<std::wstring, std::wstring> note = {getMessage(L"errorHeaderText"),
                                                            getMessage(L"chosenSourceFileUnreadableText", chosen)};
        EXPECT_EQ(lastMessage(), note);
        EXPECT_NE(note.second.find(chosen), std::wstring::npos) << "the text names the file";
#endif
    }

    ConfigurationBase& base()
    {
        return static_cast<ConfigurationBase&>(*m_configuration);
    }
    ConfigurationQuintor& quintor()
    {
        return static_cast<ConfigurationQuintor&>(base());
    }

    // The in-place message the pane showed last: its title and its text (windows only).
    std::pair<std::wstring, std::wstring> lastMessage() const
    {
        std::pair<std::wstring, std::wstring> top;
#ifdef BRISEL_TEST_WINDOWS
        const auto& stack = m_pane->getMessageStack();
        if (!stack || stack->getItemCount() == 0)
            return top;
        const auto item = stack->getItem(stack->getItemCount() - 1);
        top.first = item->getTitle();
        if (const auto* text = dynamic_cast<pindar_1_0::InplaceStaticText*>(item->getBody()))
            top.second = text->getText();
#endif
        return top;
    }

    // First, so that the results outlive the manager.
    std::unique_ptr<brisel_test::TinyAddLoad> m_tiny;
    std::unique_ptr<brisel_test::TinyAddLoad> m_second;
    TV_2_8::ObjectPtr<TV_2_8::ISearchManipulator> m_finder = TV_2_8::createSearchManipulator();
    sptr_t<Manager> m_manager = Manager::createManager(nullptr);
    brisel_test::GuiThread m_gui{*m_manager};
    sptr_t<Configuration> m_configuration;
    sptr_t<PaneImpl> m_pane;
    std::vector<sptr_t<vantri_1_4::IServiceTask>> m_published;
    wxWindow* m_frame = nullptr;
};

class StoredText : public RealQuestion {
protected:
    Results compared() const override { return Results{true, std::nullopt}; }
};

// Difference mode: which of the two results stores the source file's text (first, second).
class PairedStoredText : public RealQuestion, public ::testing::WithParamInterface<std::pair<bool, bool>> {
protected:
    Results compared() const override { return Results{GetParam().first, GetParam().second}; }
};

std::wstring firstLineOf(const LayoutQuintor& layout)
{
    if (!layout.baseRecordSet || layout.baseRecordSet->getRecordCount() == 0)
        return L"";
    const olmix2::variant_t text = layout.baseRecordSet->getField(1)->getValue(0);
    return text.wide() ? text.wide() : L"";
}

} // namespace

TEST_F(RealQuestion, TheMissingSourceIsAskedForAndTheFileChosenIsLoaded)
{
    std::filesystem::create_directories(m_tiny->dir().file("elsewhere"));
    brisel_test::writeBytes(m_tiny->dir().file("elsewhere/kernels.c"),
                            "int add(int a, int b) // moved\n{\n    return a + b;\n}\n");
    const std::wstring chosen = m_tiny->dir().file("elsewhere/kernels.c").wstring();
    const sptr_t<TaskFileSearch> question = loadUntilAsked();
    ASSERT_TRUE(question) << "no question; pane state " << m_pane->getState();
    EXPECT_EQ(question->getKind(), FILE_KIND_SOURCE);
    EXPECT_EQ(question->getFileName(), brisel_test::tiny::kSourcePath);
    EXPECT_TRUE(question->waitsOnCondition());

    question->setValidFile(brisel_test::validFile(chosen));
    question->setAddToSearchList(true);
    question->setSearchDirectory(m_tiny->dir().file("elsewhere").wstring());
    question->applyUserChoice();
    ASSERT_TRUE(m_gui.drain(kBound)) << "the load did not go on";
    EXPECT_NE(m_pane->getState(), PANE_STATE_LOADING);
    EXPECT_EQ(base().getDataDerived()->getDesc().getResolvedSourceFileName(), chosen);
    ASSERT_TRUE(base().getDataDerived()->layout);
    EXPECT_EQ(firstLineOf(*base().getDataDerived()->layout), L"int add(int a, int b) // moved");
    EXPECT_EQ(m_finder->getSearchHistory()->lookup(TV_2_8::FILE_TYPE_SOURCE, brisel_test::tiny::kSourcePath), chosen);
    const std::vector<std::wstring> folders =
        m_finder->getSearchDirContainer()->getDirectories(TV_2_8::FILE_TYPE_SOURCE);
    EXPECT_NE(std::find(folders.begin(), folders.end(), m_tiny->dir().file("elsewhere").wstring()), folders.end());
}

// The host may cancel a load task itself, not through the pane: the configuration is cancelled
// with it, and that ends the finder's wait.
TEST_F(RealQuestion, ALoadTaskCancelledByTheHostEndsTheWait)
{
    const sptr_t<TaskFileSearch> question = loadUntilAsked();
    ASSERT_TRUE(question) << "no question; pane state " << m_pane->getState();
    ASSERT_EQ(m_published.size(), 1u);
    m_published.front()->cancel();
    EXPECT_TRUE(m_gui.drain(kBound)) << "the finder still waits";
    EXPECT_TRUE(question->isCanceled());
    EXPECT_FALSE(static_cast<ConfigurationQuintor&>(base()).getFileSearchCallback().m_showAssembly);
}

// The file is nowhere on this machine, but the result holds its text: the user is still asked
// (with Shift held or not), and the view shows that text once the user gives no file.
TEST_F(StoredText, IsShownWhenTheUserGivesNoFile)
{
    for (const bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "Shift held" : "no key held");
        ConfigurationQuintor::setKeyStateFunction(shift ? [] { return ConfigurationQuintor::KeyState{true, false}; }
                                                        : [] { return ConfigurationQuintor::KeyState{}; });
        m_configuration = m_manager->createConfigurationQuintor();
        ASSERT_EQ(m_configuration->init(m_tiny->session(), L"hotspots", false, DoiDescriptor(), {}, nullptr),
                  init_success);
        if (shift) { // a pane of its own: the first one shows its view already
            m_manager->deletePane(sptr_t<Pane>(m_pane));
            m_pane = toPaneImpl(m_manager->createPane(m_frame, nullptr, L"add"));
        }
        const sptr_t<TaskFileSearch> question = loadUntilAsked();
        ASSERT_TRUE(question) << "no question; pane state " << m_pane->getState();
        EXPECT_EQ(question->getKind(), FILE_KIND_SOURCE);
        question->applyUserChoice(); // no file, no assembly view
        ASSERT_TRUE(m_gui.drain(kBound)) << "the load did not end";
        EXPECT_EQ(base().getDataDerived()->fillStatus, init_success);
        const sptr_t<LayoutQuintor> layout = base().getDataDerived()->layout;
        ASSERT_TRUE(dynamic_cast<LayoutQuintorSource*>(layout.get())) << "not the source view";
        EXPECT_EQ(firstLineOf(*layout), L"int add(int a, int b)");
#ifdef BRISEL_TEST_WINDOWS
        EXPECT_EQ(m_pane->getState(), PANE_STATE_READY);
#endif
    }
}

// The file the user picks wins over the text the result stores.
TEST_F(StoredText, AFileTheUserPicksWins)
{
    std::filesystem::create_directories(m_tiny->dir().file("picked"));
    brisel_test::writeBytes(m_tiny->dir().file("picked/kernels.c"), "int add(int a, int b) // picked\n");
    const std::wstring picked = m_tiny->dir().file("picked/kernels.c").wstring();
    const sptr_t<TaskFileSearch> question = loadUntilAsked();
    ASSERT_TRUE(question) << "no question; pane state " << m_pane->getState();
    question->setValidFile(brisel_test::validFile(picked));
    question->applyUserChoice();
    ASSERT_TRUE(m_gui.drain(kBound)) << "the load did not end";
    EXPECT_EQ(base().getDataDerived()->fillStatus, init_success);
    EXPECT_EQ(base().getDataDerived()->getDesc().getResolvedSourceFileName(), picked);
    ASSERT_TRUE(base().getDataDerived()->layout);
    EXPECT_EQ(firstLineOf(*base().getDataDerived()->layout), L"int add(int a, int b) // picked");
}

// The user asks for the assembly view at the question: the view is the assembly view, though the
// result stores the text the source view could show; also where another pane shows the assembly
// already and the load moves there.
TEST_F(StoredText, GivesWayToTheAssemblyViewTheUserAsksFor)
{
    for (const bool otherPane : {false, true}) {
        SCOPED_TRACE(otherPane ? "another pane shows the assembly" : "the asking pane");
        sptr_t<PaneImpl> assemblyPane;
        if (otherPane) {
            // Made before the asking pane, so that it is the pane the manager finds for the content.
            m_manager->deletePane(sptr_t<Pane>(m_pane));
            m_pane.reset();
            assemblyPane = toPaneImpl(m_manager->createPane(m_frame, nullptr, L"assembly"));
            ConfigurationQuintor::setKeyStateFunction([] { return ConfigurationQuintor::KeyState{false, true}; });
            const sptr_t<Configuration> ctrl = m_manager->createConfigurationQuintor();
            ASSERT_EQ(ctrl->init(m_tiny->session(), L"hotspots", false, DoiDescriptor(), {}, nullptr), init_success);
            ConfigurationQuintor::setKeyStateFunction([] { return ConfigurationQuintor::KeyState{}; });
            ctrl->fillPane(sptr_t<Pane>(assemblyPane));
            ASSERT_TRUE(m_gui.drain(kBound)) << "the assembly pane did not load";
#ifdef BRISEL_TEST_WINDOWS
            ASSERT_EQ(assemblyPane->getState(), PANE_STATE_READY);
#endif
            ASSERT_TRUE(
                dynamic_cast<LayoutQuintorAssembly*>(assemblyPane->getConfiguration()->getDataDerived()->layout.get()));
            ASSERT_NO_FATAL_FAILURE(startOver());
        }
        const sptr_t<TaskFileSearch> question = loadUntilAsked();
        ASSERT_TRUE(question) << "no question; pane state " << m_pane->getState();
        question->setShowAssembly(true);
        question->applyUserChoice();
        ASSERT_TRUE(m_gui.drain(kBound)) << "the load did not end";
        const sptr_t<PaneImpl> shown = otherPane ? assemblyPane : m_pane;
        EXPECT_EQ(base().getAssociatedPane(), shown);
        EXPECT_EQ(shown->getConfiguration().get(), &base());
        EXPECT_EQ(base().getDataDerived()->fillStatus, init_success);
        EXPECT_TRUE(dynamic_cast<LayoutQuintorAssembly*>(base().getDataDerived()->layout.get())) << "not the assembly";
        EXPECT_EQ(base().getDataDerived()->getDesc().getMode(), MODE_ASSEMBLY);
#ifdef BRISEL_TEST_WINDOWS
        EXPECT_EQ(shown->getState(), PANE_STATE_READY);
#endif
        if (assemblyPane)
            m_manager->deletePane(sptr_t<Pane>(assemblyPane));
    }
}

// The file the user picks cannot be read once the load goes on (it has gone, or grown past what a
// source view reads): the pane names it as unreadable rather than show the result's text by its
// name.
TEST_F(StoredText, AChosenFileThatCannotBeReadIsNamedNotShownWithTheStoredText)
{
    std::filesystem::create_directories(m_tiny->dir().file("big"));
    const std::filesystem::path big = m_tiny->dir().file("big/kernels.c");
    brisel_test::writeBytes(big, "int add(int a, int b) // picked\n");
    std::filesystem::resize_file(big, (64u << 20) + 1); // sparse: nothing is written
    for (const std::wstring& chosen : {m_tiny->dir().file("gone/kernels.c").wstring(), big.wstring()}) {
        SCOPED_TRACE(SOVA_2_9::strings::utf16_to_utf8(chosen));
        ASSERT_NO_FATAL_FAILURE(startOver());
        ASSERT_NO_FATAL_FAILURE(expectChosenFileNamedUnreadable(chosen));
    }
}

// Two results compared: the stored text of either one is shown once the user gives no file; with
// neither, the view has no source to show.
TEST_P(PairedStoredText, EitherResultsTextIsShownWhenTheUserGivesNoFile)
{
    const bool stored = GetParam().first || GetParam().second;
    const sptr_t<TaskFileSearch> question = loadUntilAsked();
    ASSERT_TRUE(question) << "no question; pane state " << m_pane->getState();
    question->applyUserChoice(); // no file, no assembly view
    ASSERT_TRUE(m_gui.drain(kBound)) << "the load did not end";
    EXPECT_EQ(base().getDataDerived()->fillStatus, stored ? init_success : init_not_available);
    const sptr_t<LayoutQuintor> layout = base().getDataDerived()->layout;
    ASSERT_TRUE(dynamic_cast<LayoutQuintorSource*>(layout.get())) << "not the source view";
    EXPECT_EQ(firstLineOf(*layout), stored ? L"int add(int a, int b)" : L"");
}

INSTANTIATE_TEST_SUITE_P(FirstSecond, PairedStoredText,
                         ::testing::Values(std::make_pair(true, false), std::make_pair(false, true),
                                           std::make_pair(false, false)));

// The user skips the missing source file: the pane says that the view has no source file to show,
// not that the result has no data.
TEST_F(RealQuestion, ASkippedSourceFileLeavesANoteThatTheViewHasNoSourceFile)
{
    const sptr_t<TaskFileSearch> question = loadUntilAsked();
    ASSERT_TRUE(question) << "no question; pane state " << m_pane->getState();
    question->applyUserChoice(); // no file, no assembly view
    ASSERT_TRUE(m_gui.drain(kBound)) << "the load did not end";
    EXPECT_EQ(base().getDataDerived()->fillStatus, init_not_available);
    EXPECT_EQ(m_pane->getState(), PANE_STATE_MESSAGE);
#ifdef BRISEL_TEST_WINDOWS
    const std::pair<std::wstring, std::wstring> note = {getMessage(L"noSourceFileHeaderText"),
                                                        getMessage(L"sourceFileSkippedText")};
    EXPECT_EQ(lastMessage(), note);
    EXPECT_NE(note.second, L"sourceFileSkippedText") << "the catalog has the text";
    EXPECT_EQ(m_pane->getMessageStack()->getItemCount(), 1u) << "the note takes the loading message's place";
#endif
}

// The user picks a file that cannot be read once the load goes on (it has gone meanwhile), and the
// result stores no copy: the pane names the chosen file as unreadable; nothing was skipped.
TEST_F(RealQuestion, AChosenFileThatCannotBeReadIsNamedInsteadOfASkip)
{
    expectChosenFileNamedUnreadable(m_tiny->dir().file("gone/kernels.c").wstring());
}

// The source file is there but cannot be read: the question says so, with the reason. The load
// runs as a user that may not read the file, in a child process, which tells the question's text.
// Not in windows: the child must not share the test process's connection to the display.
#ifndef BRISEL_TEST_WINDOWS
TEST_F(RealQuestion, AFileThatCannotBeReadIsAskedForWithTheReason)
{
    const brisel_test::UnreadableFile locked(m_tiny->dir(), "locked/kernels.c", "int add(int a, int b);\n");
    if (!locked.ready())
        GTEST_SKIP() << locked.whyNot();
    m_finder->getSearchDirContainer()->addDirectory(0, m_tiny->dir().file("locked").wstring().c_str(), 0, 0);
    const brisel_test::OtherUserRun run = brisel_test::runAsOtherUser([this] {
        const sptr_t<TaskFileSearch> question = loadUntilAsked();
        const std::string asked = question ? SOVA_2_9::strings::utf16_to_utf8(question->getMessage()) : "no question";
        m_manager->deletePane(sptr_t<Pane>(m_pane)); // ends the question
        return m_gui.drain(kBound) ? asked : asked + ", and the load did not end";
    });
    ASSERT_TRUE(run.ran) << run.whyNot;
    const std::wstring expected = getMessage(L"cannotReadSourceFileMessage", L"Permission denied");
    EXPECT_EQ(run.answer, SOVA_2_9::strings::utf16_to_utf8(expected));
    EXPECT_NE(expected.find(L"Permission denied"), std::wstring::npos) << "the catalog text names the reason";
}
#endif
