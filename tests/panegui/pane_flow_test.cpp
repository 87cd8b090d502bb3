// The load and update flow of a pane in its window, as the user sees it: the views are greyed out
// while a change is applied and usable again however the change ends, and a load that fails shows
// why in the pane.
#include <functional>

#include <wx/frame.h>

#include "configuration/conf_update_action.h"
#include "configuration/configuration_quintor.h"
#include "configuration/tasks.h"
#include "core/messages.h"
#include "pane_fixture.h"
#include "pindar/inplace_static_text.h"
#include "support/fake_layout.h"
#include "support/task_recorder.h"
#include "support/tiny_add_load.h"

using namespace brisel_2_9;
using brisel_test::FakeSubPane;

namespace {

using PaneViews = brisel_test::PaneFixture;

// Notes whether the view was enabled while the change ran; refuses the change when asked to.
class WatchingAction : public ConfUpdateAction {
public:
    // The action only reads the view and does not own it.
    WatchingAction(const FakeSubPane* view, bool refuse) : m_view(view), m_refuse(refuse) {}
    bool execute(sptr_t<ConfigurationBase>) override
    {
        // Records the view's enabled flag at the moment the pane runs the action, so the test can
        // check the view was greyed out first.
        enabledDuringTheChange = m_view->enabledFlag();
        // Returning false is the refusal.
        return !m_refuse;
    }
    // Starts true, so a pane that never ran the action would fail the greyed-out check.
    bool enabledDuringTheChange = true;

private:
    const FakeSubPane* m_view;
    bool m_refuse;
};

} // namespace

// The three cases run one after another on the same loaded pane and view, so each case must leave
// the view enabled for the next.
TEST_F(PaneViews, AreEnabledAgainAfterAnUpdateFinishesIsRefusedOrIsCancelled)
{
    enum end_t { FINISHES, REFUSED, CANCELLED };
    const struct Case {
        const char* what;
        end_t end;
    } cases[] = {{"finishes", FINISHES}, {"is refused", REFUSED}, {"is cancelled by the host", CANCELLED}};
    brisel_test::TaskRecorder tasks(*m_manager);
    sptr_t<brisel_test::FakeConfiguration> configuration(new brisel_test::FakeConfiguration(*m_manager));
    configuration->showSource(L"/src/kernels.c");
    // The pane is brought to READY before fillFrame adds the view, as a successful load would
    // leave it.
    m_impl->loadConfiguration(configuration);
    tasks.runAll();
    ASSERT_EQ(m_pane->getState(), PANE_STATE_READY);
    FakeSubPane* view = fillFrame();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const sptr_t<WatchingAction> action(new WatchingAction(view, c.end == REFUSED));
        m_impl->applyConfUpdateAction(action, false);
        EXPECT_FALSE(action->enabledDuringTheChange) << "the view was not greyed out while the change ran";
        if (c.end != REFUSED) {
            // An accepted change leaves an update task pending, and the view must stay disabled
            // until that task ends.
            const sptr_t<TaskUpdateData> update = m_impl->getUpdateTask();
            ASSERT_TRUE(update);
            EXPECT_FALSE(view->enabledFlag()) << "the view is usable while its update runs";
            if (c.end == CANCELLED)
                update->cancel();
            tasks.runAll();
            // The update task is cleared however it ended.
            EXPECT_FALSE(m_impl->getUpdateTask());
        }
        EXPECT_TRUE(view->enabledFlag());
    }
}

namespace {

// A manager in a frame with the tiny result, and a configuration of its function add() whose
// views the test scripts.
class PaneLoadFailure : public ::testing::Test {
protected:
    // The manager gets the tiny result with a real search manipulator, and the layout script is
    // installed so the views follow m_script.
    void SetUp() override
    {
        ASSERT_TRUE(m_tiny.ready());
        m_frame = new wxFrame(nullptr, wxID_ANY, "pane", wxPoint(0, 0), wxSize(640, 480));
        m_frame->Show();
        m_manager = Manager::createManager(m_frame);
        m_manager->addResult(m_tiny.result(), TV_2_8::createSearchManipulator());
        brisel_test::FakeLayout::install(&m_script);
    }
    // The script is uninstalled before the manager is released. The test then waits up to 2000 ms
    // for all top-level windows to close, so the next test starts with none.
    void TearDown() override
    {
        brisel_test::FakeLayout::install(nullptr);
        m_manager.reset();
        m_frame->Destroy();
        brisel_test::waitFor([] { return wxTopLevelWindows.empty(); }, 2000);
    }

    brisel_test::TinyAddLoad m_tiny;
    wxFrame* m_frame = nullptr;
    sptr_t<Manager> m_manager;
    brisel_test::LayoutScript m_script;
};

} // namespace

// The source view fails to initialise. Its own error text is shown verbatim when present, and the
// generic internalError message is shown when the view gives none.
TEST_F(PaneLoadFailure, ShowsTheErrorHeaderAndTheErrorTextInThePane)
{
    const struct Case {
        const char* what;
        std::wstring layoutError;
        std::wstring shown;
    } cases[] = {
        {"the view says why", L"The records of this view could not be read.",
         L"The records of this view could not be read."},
        {"the view says nothing", L"", getMessage(L"internalError")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set per case, before the configuration is created, so each init sees that case's
        // outcome.
        m_script.sourceResult = init_failed;
        m_script.errorText = c.layoutError;
        // A recorder per case, so runAll only runs this case's tasks.
        brisel_test::TaskRecorder tasks(*m_manager);
        const sptr_t<Configuration> configuration = m_manager->createConfigurationQuintor();
        ASSERT_EQ(configuration->init(m_tiny.session(), L"hotspots", false, DoiDescriptor(), {}, nullptr),
                  init_success);
        const sptr_t<Pane> pane = m_manager->createPane(m_frame, nullptr, L"add");
        const sptr_t<PaneImpl> impl = toPaneImpl(pane);
        configuration->fillPane(pane);
        tasks.runAll();

        EXPECT_EQ(pane->getState(), PANE_STATE_MESSAGE);
        const auto& stack = impl->getMessageStack();
        ASSERT_TRUE(stack);
        // Exactly one item means the error replaced the loading message instead of stacking on top
        // of it.
        ASSERT_EQ(stack->getItemCount(), 1u) << "the loading message was left in the pane";
        EXPECT_TRUE(stack->isItemShown(0));
        EXPECT_EQ(stack->getItem(0)->getTitle(), getMessage(L"errorHeaderText"));
        const auto* text = dynamic_cast<pindar_1_0::InplaceStaticText*>(stack->getItem(0)->getBody());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->getText(), c.shown);
        EXPECT_TRUE(text->IsShownOnScreen());
        // The pane is closed at the end of each case before the next one starts.
        m_manager->deletePane(pane);
    }
}

// The source view has nothing to show and the assembly view is not tried: the pane says why, by
// what the file questions of the load were answered.
TEST_F(PaneLoadFailure, ANoSourceNoteOnlyWhenTheSourceFileWasSkipped)
{
    const std::wstring chosen = L"/moved/src/kernels.c";
    const struct Case {
        const char* what;
        std::function<void(FileSearchCallback&)> answer;
        std::wstring title, text;
    } cases[] = {
        {"the source file skipped", [](FileSearchCallback& search) { search.m_sourceSkipped = true; },
         getMessage(L"noSourceFileHeaderText"), getMessage(L"sourceFileSkippedText")},
        {"another file's question answered", [](FileSearchCallback&) {}, getMessage(L"errorHeaderText"),
         getMessage(L"noDataForViewText")},
        {"a source file chosen", [&](FileSearchCallback& search) { search.m_chosenSourceFile = chosen; },
         getMessage(L"errorHeaderText"), getMessage(L"chosenSourceFileUnreadableText", chosen)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The source view reports not available rather than failed, which is the path that
        // consults the file-question answers.
        m_script.sourceResult = init_not_available;
        // Runs when the source view initialises, so the answers are in place before the pane
        // decides which message to show. c is captured by reference and outlives the case.
        m_script.onSourceInit = [&c](ConfigurationQuintor& configuration) {
            // A question was answered without asking for the assembly view.
            configuration.getFileSearchCallback().m_showAssembly = false;
            c.answer(configuration.getFileSearchCallback());
        };
        brisel_test::TaskRecorder tasks(*m_manager);
        const sptr_t<Configuration> configuration = m_manager->createConfigurationQuintor();
        ASSERT_EQ(configuration->init(m_tiny.session(), L"hotspots", false, DoiDescriptor(), {}, nullptr),
                  init_success);
        const sptr_t<Pane> pane = m_manager->createPane(m_frame, nullptr, L"add");
        configuration->fillPane(pane);
        tasks.runAll();

        EXPECT_EQ(pane->getState(), PANE_STATE_MESSAGE);
        const auto& stack = toPaneImpl(pane)->getMessageStack();
        ASSERT_TRUE(stack);
        ASSERT_EQ(stack->getItemCount(), 1u);
        EXPECT_EQ(stack->getItem(0)->getTitle(), c.title);
        const auto* text = dynamic_cast<pindar_1_0::InplaceStaticText*>(stack->getItem(0)->getBody());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->getText(), c.text);
        m_manager->deletePane(pane);
    }
}
