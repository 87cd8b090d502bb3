/*
 * Checks the window side of a pane, using the fixture's frame and a manager whose state
 * notifications are counted in m_notified. createGUI builds the content panel and toolbar only
 * once. The message operations move the pane between LOADING and MESSAGE with set notifications,
 * and switching to messages tears the frame down. The state and icon follow the loaded content,
 * sub-panes receive data of interest and refreshes, and releasing a pane leaves its windows in
 * place.
 */
#include <wx/panel.h>
#include <wx/sizer.h>

#include "core/messages.h"
#include "pane_fixture.h"
#include "subpane/toolbar.h"

using namespace brisel_2_9;
using brisel_test::FakeSubPane;

namespace {

using PaneFrame = brisel_test::PaneFixture;

// Counts only the direct children of type T; used to show that a second createGUI adds no second
// toolbar.
template <class T> int countChildren(wxWindow* parent)
{
    int n = 0;
    for (wxWindow* child : parent->GetChildren())
        n += dynamic_cast<T*>(child) != nullptr ? 1 : 0;
    return n;
}

} // namespace

TEST_F(PaneFrame, FrameIsBuiltOnceWithANamedContentPanel)
{
    m_impl->createGUI(L"kernels.c");
    wxWindow* panel = m_impl->getContentPanel();
    ToolBar* toolBar = m_impl->getToolBar();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(toolBar, nullptr);
    // The panel name is "brl_panel:" followed by the name passed to createGUI, and the toolbar is
    // parented to the frame rather than to the panel.
    EXPECT_EQ(panel->GetName(), "brl_panel:kernels.c");
    EXPECT_EQ(toolBar->GetParent(), m_frame);

    // A second call keeps the first panel and toolbar and ignores the new name.
    m_impl->createGUI(L"other");
    EXPECT_EQ(m_impl->getContentPanel(), panel);
    EXPECT_EQ(countChildren<ToolBar>(m_frame), 1);
    EXPECT_EQ(m_frame->FindWindowByName("brl_panel:other"), nullptr);
    EXPECT_EQ(m_pane->getState(), PANE_STATE_LOADING); // building the frame sets no state
}

TEST_F(PaneFrame, MessageOperationsSetStatesAndNotifyAsTheHostExpects)
{
    struct Step {
        const char* what;
        std::function<void()> run;
        int state;
        int notifications;
        std::size_t items;
    };
    wxPanel* warning = nullptr;
    // Trace expected by the table: switch gives 0 items and no notification; loading gives 1 item
    // and one notification; hide(false) keeps the item and the state; warning gives MESSAGE with 2
    // items; text and pop change only the count; hide(true) returns to LOADING with one
    // notification; error gives MESSAGE with 3 items and no notification.
    const Step steps[] = {
        {"switch", [&] { m_impl->switchToMessageMode(); }, PANE_STATE_LOADING, 0, 0},
        {"loading", [&] { m_impl->showLoadingMessage(); }, PANE_STATE_LOADING, 1, 1},
        {"hide", [&] { m_impl->hideLastMessage(false); }, PANE_STATE_LOADING, 0, 1},
        {"warning",
         [&] {
             // The warning panel must be a child of the pane's in-place control parent window.
             warning = new wxPanel(m_impl->getInplaceControlParent().getWindow());
             m_impl->showWarningPanel(L"Missing file", warning);
         },
         PANE_STATE_MESSAGE, 1, 2},
        {"text", [&] { m_impl->addTextMessage(nullptr, L"header", L"text"); }, PANE_STATE_MESSAGE, 0, 3},
        {"pop", [&] { m_impl->popMessage(); }, PANE_STATE_MESSAGE, 0, 2},
        {"restore", [&] { m_impl->hideLastMessage(true); }, PANE_STATE_LOADING, 1, 2},
        {"error", [&] { m_impl->showErrorMessage(L"Cannot show", L"why"); }, PANE_STATE_MESSAGE, 0, 3},
    };
    for (const Step& step : steps) {
        const int before = m_notified;
        step.run();
        EXPECT_EQ(m_pane->getState(), step.state) << step.what;
        EXPECT_EQ(m_notified - before, step.notifications) << step.what;
        ASSERT_TRUE(m_impl->getMessageStack()) << step.what;
        EXPECT_EQ(m_impl->getMessageStack()->getItemCount(), step.items) << step.what;
    }
    // After the steps, item 0 is the loading message, hidden behind the warning panel; item 1 is
    // the warning panel, still shown; item 2 is the error.
    const auto& stack = m_impl->getMessageStack();
    EXPECT_EQ(stack->getItem(0)->getTitle(), getMessage(L"loadingHeaderText"));
    EXPECT_FALSE(stack->isItemShown(0)); // hidden for the warning panel
    EXPECT_TRUE(stack->isItemShown(1));
    EXPECT_EQ(stack->getItem(2)->getTitle(), L"Cannot show");

    // Building the frame drops the whole stack.
    m_impl->createGUI(L"x");
    EXPECT_FALSE(m_impl->getMessageStack());
    EXPECT_NE(m_impl->getToolBar(), nullptr);
}

// Switching empties the frame: toolbar, panel, sub-panes and active sub-pane are gone and the
// stack has no items. The windows themselves are not expected to vanish at once, so the weak
// references are polled with waitFor.
TEST_F(PaneFrame, SwitchingToMessagesTearsTheFrameDown)
{
    installConfiguration();
    FakeSubPane* sub = fillFrame();
    wxWeakRef<wxWindow> subRef(sub), toolRef(m_impl->getToolBar());
    m_impl->switchToMessageMode();
    EXPECT_EQ(m_impl->getToolBar(), nullptr);
    EXPECT_EQ(m_impl->getContentPanel(), nullptr);
    EXPECT_TRUE(m_impl->getSubPanes().empty());
    EXPECT_EQ(m_impl->getActiveSubPane(), nullptr);
    EXPECT_EQ(m_impl->getMessageStack()->getItemCount(), 0u);
    brisel_test::waitFor([&] { return !subRef && !toolRef; });
    EXPECT_FALSE(subRef);
    EXPECT_FALSE(toolRef);
}

// showErrorMessage on a filled frame first tears the frame down, then shows the error as the only
// message and sets MESSAGE.
TEST_F(PaneFrame, AnErrorOnAShownFrameEntersMessageModeFirst)
{
    installConfiguration();
    fillFrame();
    m_impl->showErrorMessage(L"header", L"text");
    EXPECT_EQ(m_impl->getToolBar(), nullptr);
    ASSERT_TRUE(m_impl->getMessageStack());
    EXPECT_EQ(m_impl->getMessageStack()->getItemCount(), 1u);
    EXPECT_EQ(m_pane->getState(), PANE_STATE_MESSAGE);
}

TEST_F(PaneFrame, StateAndIconFollowTheContent)
{
    // Loading without a configuration: the waiting picture.
    sptr_t<Picture> icon = m_pane->getIcon();
    ASSERT_TRUE(icon);
    EXPECT_TRUE(icon->getBitmap().IsOk());

    sptr_t<brisel_test::FakeConfiguration> c = installConfiguration();
    FakeSubPane* sub = fillFrame();
    // The first onDataLoaded gives exactly one state notification.
    m_impl->onDataLoaded(c);
    EXPECT_EQ(m_notified, 1);
    sub->setState(0);
    EXPECT_EQ(m_pane->getState(), PANE_STATE_READY);
    // Once the pane is READY, the active view's own state is what the pane reports: 0 reads as
    // READY and 7 as 7.
    sub->setState(7); // in the ready state the active view answers
    EXPECT_EQ(m_pane->getState(), 7);
    EXPECT_TRUE(m_pane->getIcon()->getBitmap().IsOk());
    EXPECT_EQ(std::wstring(m_pane->getTitle()), L"kernels.c");

    // Without sub-panes the pane falls back to LOADING.
    m_impl->destroySubPanes();
    EXPECT_EQ(m_pane->getState(), PANE_STATE_LOADING);

    m_impl->showErrorMessage(L"h", L"t");
    EXPECT_TRUE(m_pane->getIcon()->getBitmap().IsOk());

    // With a failed fill, the pane keeps the MESSAGE state that showErrorMessage set.
    c->m_fillGuiResult = false; // a failed fill leaves the state the fill set
    m_impl->onDataLoaded(c);
    EXPECT_EQ(m_pane->getState(), PANE_STATE_MESSAGE);
    m_manager->deletePane(m_pane);
    // After deletePane, onDataLoaded skips the fill, so fillPaneGUI is recorded only for the two
    // earlier calls.
    m_impl->onDataLoaded(c); // closing: nothing is filled
    EXPECT_EQ(c->m_calls, (std::vector<std::string>{"fillPaneGUI", "fillPaneGUI"}));
    EXPECT_EQ(m_pane->getState(), PANE_STATE_CLOSING);
}

// setDoi with no sub-panes does nothing. The most recently added sub-pane becomes active, but
// layoutSubPanes puts only the first into the sizer, and setDoi reaches only that first sub-pane.
TEST_F(PaneFrame, SubPanesGetDoiRefreshAndOnlyTheFirstIsLaidOut)
{
    m_pane->setDoi(DoiDescriptor()); // no sub-pane: nothing happens
    m_impl->createGUI(L"n");
    auto* first = new FakeSubPane(m_impl->getContentPanel());
    auto* second = new FakeSubPane(m_impl->getContentPanel());
    m_impl->addSubPane(first);
    m_impl->addSubPane(second, L"title");
    EXPECT_EQ(m_impl->getActiveSubPane(), second);
    m_impl->layoutSubPanes();
    wxSizer* sizer = m_impl->getContentPanel()->GetSizer();
    ASSERT_NE(sizer, nullptr);
    EXPECT_NE(sizer->GetItem(first), nullptr);
    EXPECT_EQ(sizer->GetItem(second), nullptr);

    DoiDescriptor doi;
    doi.m_bValid = true;
    doi.m_resultName = L"r";
    m_pane->setDoi(doi);
    ASSERT_EQ(first->receivedDois().size(), 1u);
    EXPECT_EQ(first->receivedDois()[0], doi);
    EXPECT_TRUE(second->receivedDois().empty());

    // refreshView reaches every sub-pane, including the one that was not laid out.
    m_pane->refreshView();
    EXPECT_EQ(first->refreshCount(), 1);
    EXPECT_EQ(second->refreshCount(), 1);

    // A data-of-interest choice inside a view reaches the host through the pane.
    struct Host : olmix2::subscriber_base_t {
        std::vector<DoiDescriptor> got;
        void onDoi(DoiDescriptor d) { got.push_back(d); }
    } host;
    m_pane->m_doiChanged.connect(&host, &Host::onDoi);
    // A signal from the second sub-pane is forwarded through the pane's m_doiChanged to the host.
    second->m_doiChanged.emit(doi);
    ASSERT_EQ(host.got.size(), 1u);
    EXPECT_EQ(host.got[0].m_resultName, L"r");
}

// Closing and releasing the pane destroys none of its windows, even after wxYield; they remain
// children of the frame and go when the fixture destroys the frame.
TEST_F(PaneFrame, ReleasingThePaneDestroysNoWindow)
{
    installConfiguration();
    FakeSubPane* sub = fillFrame();
    wxWeakRef<wxWindow> subRef(sub), toolRef(m_impl->getToolBar()), panelRef(m_impl->getContentPanel());
    m_manager->deletePane(m_pane);
    m_impl.reset();
    m_pane.reset();
    wxYield();
    EXPECT_TRUE(subRef);
    EXPECT_TRUE(toolRef);
    EXPECT_TRUE(panelRef);
}
