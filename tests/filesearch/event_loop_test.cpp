// A question asked on the GUI thread itself: the finder's call runs a nested event loop, in which
// the question is shown and then answered from its panel, or cancelled from another thread.
#include <gtest/gtest.h>

#include <thread>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include "filesearch/file_search_panel.h"
#include "panel_driver.h"
#include "search_harness.h"
#include "support/test_files.h"
#include "support/test_task.h"
#include "support/wx_wait.h"

using namespace brisel_2_9;
using brisel_test::AskingConfiguration;
using brisel_test::questionOf;

namespace {

constexpr long kBoundMs = 10000;

class GuiThreadQuestion : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "pane", wxPoint(0, 0), wxSize(640, 600));
        m_frame->Show();
        m_manager = Manager::createManager(m_frame);
        m_pane = toPaneImpl(m_manager->createPane(m_frame, nullptr, L"pane"));
        m_configuration = new AskingConfiguration(*m_manager, m_finder);
        m_pane->setConfiguration(m_configuration);
        m_configuration->setAssociatedPane(m_pane);
        m_pane->switchToMessageMode();
        m_pane->showLoadingMessage();
    }
    void TearDown() override
    {
        m_manager->deletePane(sptr_t<Pane>(m_pane));
        m_pane.reset();
        m_configuration.reset();
        m_manager.reset();
        m_frame->Destroy();
        brisel_test::waitFor([] { return wxTopLevelWindows.empty(); }, 2000);
    }

    // Calls onShown on the GUI thread, from inside the nested loop, once the question's panel is
    // on screen. Past the bound it cancels the question instead, so that no run hangs.
    void whenShown(std::function<void(TaskFileSearch&, FileSearchPanel&)> onShown)
    {
        m_timer.Bind(wxEVT_TIMER, [this, onShown](wxTimerEvent&) {
            const sptr_t<TaskFileSearch> question = questionOf(m_pane);
            if (m_watch.Time() > kBoundMs) {
                m_timer.Stop();
                if (question)
                    question->cancel();
                return;
            }
            FileSearchPanel* panel = question ? question->getPanel() : nullptr;
            if (!panel || !panel->IsShownOnScreen())
                return;
            m_timer.Stop();
            m_shown = true;
            m_waitedOnCondition = question->waitsOnCondition();
            onShown(*question, *panel);
        });
        m_watch.Start();
        m_timer.Start(20);
    }

    brisel_test::TempDir m_dir;
    TV_2_8::ObjectPtr<TV_2_8::ISearchManipulator> m_finder = TV_2_8::createSearchManipulator();
    wxFrame* m_frame = nullptr;
    sptr_t<Manager> m_manager;
    sptr_t<PaneImpl> m_pane;
    sptr_t<AskingConfiguration> m_configuration;
    wxTimer m_timer;
    wxStopWatch m_watch;
    bool m_shown = false;
    bool m_waitedOnCondition = true;
};

} // namespace

TEST_F(GuiThreadQuestion, TheNestedLoopShowsTheQuestionAndItsPanelAnswersIt)
{
    brisel_test::writeBytes(m_dir.file("kernels.c"), "int add(int a, int b) { return a + b; }\n");
    const std::wstring chosen = m_dir.wfile("kernels.c");
    whenShown([&](TaskFileSearch&, FileSearchPanel& panel) {
        brisel_test::typePath(&panel, chosen);
        EXPECT_TRUE(panel.getOkButton()->IsEnabled());
        brisel_test::clickButton(&panel, wxID_OK);
    });
    brisel_test::TestTask load;
    m_configuration->fillPaneData(load); // the finder's call, on this (the GUI) thread
    EXPECT_LT(m_watch.Time(), kBoundMs) << "the answer did not end the nested loop";
    EXPECT_TRUE(m_shown);
    EXPECT_FALSE(m_waitedOnCondition);
    EXPECT_EQ(m_configuration->found(), chosen);
    EXPECT_EQ(m_pane->getState(), PANE_STATE_LOADING);
    EXPECT_FALSE(m_pane->getFileSearchTask());
    // The chosen file is remembered: the next look-up finds it without asking.
    EXPECT_EQ(m_finder->getSearchHistory()->lookup(TV_2_8::FILE_TYPE_SOURCE, L"/gone/kernels.c"), chosen);
}

TEST_F(GuiThreadQuestion, ACancelFromAnotherThreadEndsTheNestedLoop)
{
    std::thread canceller;
    whenShown(
        [&](TaskFileSearch&, FileSearchPanel&) { canceller = std::thread([this] { m_configuration->cancel(); }); });
    brisel_test::TestTask load;
    m_configuration->fillPaneData(load);
    if (canceller.joinable())
        canceller.join();
    EXPECT_LT(m_watch.Time(), kBoundMs) << "the cancel did not end the nested loop";
    EXPECT_TRUE(m_shown);
    EXPECT_EQ(m_configuration->found(), L"");
    EXPECT_FALSE(m_configuration->showAssemblyAfter());
}
