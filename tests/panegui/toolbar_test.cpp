/*
 * Tests the pane's toolbar: the tools it builds with their pictures and catalog tooltips, how
 * their enabled states follow the active sub-pane's hotspots and whether it is a source view, and
 * how tool clicks become moves on the active sub-pane. Clicks are sent as synthetic wxEVT_TOOL
 * events through click, and a handler bound on the frame counts any click that gets past the
 * toolbar. The last test checks that the toolbar still takes clicks and refreshes, and does
 * nothing with them, once no pane owns it.
 */
#include <wx/toolbar.h>

#include "core/messages.h"
#include "pane_fixture.h"
#include "subpane/toolbar.h"

using namespace brisel_2_9;
using brisel_test::FakeSubPane;

namespace {

class ToolBarTest : public brisel_test::PaneFixture {
protected:
    // Sends the tool event straight to the toolbar's own handlers; the result is true when some
    // handler on the way processed the event.
    bool click(ToolBar* toolBar, int id)
    {
        wxCommandEvent event(wxEVT_TOOL, id);
        event.SetEventObject(toolBar);
        return toolBar->ProcessWindowEvent(event);
    }
};

} // namespace

TEST_F(ToolBarTest, ToolsInOrderWithPicturesAndTexts)
{
    m_impl->createGUI(L"t");
    ToolBar* toolBar = m_impl->getToolBar();
    struct Expected {
        int id;
        const wchar_t* toolTip;
    } expected[] = {
        {TOOL_LARGEST_HOTSPOT, L"largestHotspotToolTip"},
        {TOOL_PREVIOUS_HOTSPOT, L"previousHotspotToolTip"},
        {TOOL_NEXT_HOTSPOT, L"nextHotspotToolTip"},
        {TOOL_SMALLEST_HOTSPOT, L"smallestHotspotToolTip"},
        {wxID_SEPARATOR, nullptr},
        {TOOL_OPEN_SOURCE_EDITOR, L"goToEditorToolTip"},
    };
    // The separator counts as a tool position too, so the six entries here mean six positions.
    ASSERT_EQ(toolBar->GetToolsCount(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const wxToolBarToolBase* tool = toolBar->GetToolByPos(static_cast<int>(i));
        if (!expected[i].toolTip) {
            EXPECT_TRUE(tool->IsSeparator());
            continue;
        }
        EXPECT_EQ(tool->GetId(), expected[i].id);
        EXPECT_TRUE(tool->GetNormalBitmap().IsOk()) << i;
        EXPECT_EQ(tool->GetShortHelp(), wxString(getMessage(expected[i].toolTip)));
        // A lookup that fell back to the key itself would pass the check above; this one proves a
        // real text came back.
        EXPECT_NE(tool->GetShortHelp(), wxString(expected[i].toolTip)); // the catalog has a text
    }
    // Treats the four hotspot ids as consecutive from largest to smallest; right after createGUI
    // they start enabled, while the editor tool starts disabled.
    for (int id = TOOL_LARGEST_HOTSPOT; id <= TOOL_SMALLEST_HOTSPOT; ++id)
        EXPECT_TRUE(toolBar->GetToolEnabled(id));
    EXPECT_FALSE(toolBar->GetToolEnabled(TOOL_OPEN_SOURCE_EDITOR));
}

TEST_F(ToolBarTest, EnabledStatesFollowTheActiveSubPane)
{
    FakeSubPane* sub = fillFrame(FakeSubPane::Kind::ASSEMBLY);
    ToolBar* toolBar = m_impl->getToolBar();
    EXPECT_FALSE(toolBar->GetToolEnabled(TOOL_OPEN_SOURCE_EDITOR));

    sub->setHotspots(false, true, false, true);
    sub->m_changed.emit(); // the pane refreshes the tools on every change of the view
    const bool expected[] = {false, true, false, true};
    // Reads the hotspot tools as consecutive ids, pairing index i with the i-th flag given to
    // setHotspots.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(toolBar->GetToolEnabled(TOOL_LARGEST_HOTSPOT + i), expected[i]) << i;

    auto* source = new FakeSubPane(m_impl->getContentPanel(), FakeSubPane::Kind::SOURCE);
    m_impl->addSubPane(source);
    // Adding a source sub-pane enables the editor tool, and making the assembly view active again
    // disables it, so the tool follows the active sub-pane and not the set of sub-panes.
    EXPECT_TRUE(toolBar->GetToolEnabled(TOOL_OPEN_SOURCE_EDITOR));
    m_impl->setActiveSubPane(sub);
    EXPECT_FALSE(toolBar->GetToolEnabled(TOOL_OPEN_SOURCE_EDITOR));
}

TEST_F(ToolBarTest, ClicksMoveTheActiveSubPaneAndStayInTheToolBar)
{
    FakeSubPane* sub = fillFrame();
    ToolBar* toolBar = m_impl->getToolBar();
    int reachedParent = 0;
    m_frame->Bind(wxEVT_TOOL, [&](wxCommandEvent&) { ++reachedParent; });
    // Five clicks give four moves: the last id produces none, and none of the five reaches the
    // frame's handler.
    for (int id : std::initializer_list<int>{TOOL_NEXT_HOTSPOT, TOOL_LARGEST_HOTSPOT, TOOL_SMALLEST_HOTSPOT,
                                             TOOL_PREVIOUS_HOTSPOT, 6999})
        click(toolBar, id);
    EXPECT_EQ(sub->moves(), (std::vector<std::string>{"next", "largest", "smallest", "previous"}));
    EXPECT_EQ(reachedParent, 0);
}

TEST_F(ToolBarTest, NothingHappensWithoutAnActiveSubPaneOrAfterThePaneIsGone)
{
    m_impl->createGUI(L"t");
    ToolBar* toolBar = m_impl->getToolBar();
    int reachedParent = 0;
    m_frame->Bind(wxEVT_TOOL, [&](wxCommandEvent&) { ++reachedParent; });
    const auto toolStates = [&] {
        std::vector<bool> states;
        for (int id = TOOL_LARGEST_HOTSPOT; id <= TOOL_OPEN_SOURCE_EDITOR; ++id)
            states.push_back(toolBar->GetToolEnabled(id));
        return states;
    };
    // The tool is switched off by hand so that any refresh that rewrote the states would show up
    // as a change.
    toolBar->EnableTool(TOOL_NEXT_HOTSPOT, false);
    const std::vector<bool> before = toolStates();
    m_impl->updateHotspotTools(); // no sub-pane: states stay
    toolBar->updateEditorTool();
    EXPECT_EQ(toolStates(), before);
    EXPECT_TRUE(click(toolBar, TOOL_NEXT_HOTSPOT)); // taken, and dropped
    EXPECT_EQ(reachedParent, 0);
    // The dropped click started nothing: the pane is still in its loading state.
    EXPECT_EQ(m_impl->getState(), PANE_STATE_LOADING);

    // Sub-panes, none of them active: a click moves none of them.
    auto* sub = new FakeSubPane(m_impl->getContentPanel(), FakeSubPane::Kind::SOURCE);
    m_impl->addSubPane(sub);
    m_impl->setActiveSubPane(nullptr);
    sub->setHotspots(false, false, false, false);
    m_impl->updateHotspotTools();
    for (int id : {TOOL_LARGEST_HOTSPOT, TOOL_NEXT_HOTSPOT, TOOL_OPEN_SOURCE_EDITOR})
        EXPECT_TRUE(click(toolBar, id));
    EXPECT_TRUE(sub->moves().empty());
    EXPECT_TRUE(toolBar->GetToolEnabled(TOOL_LARGEST_HOTSPOT)); // not the inactive sub-pane's answer

    m_impl->setActiveSubPane(sub);
    m_manager->deletePane(m_pane);
    m_impl.reset();
    m_pane.reset(); // the pane is gone; its toolbar and sub-pane stay with the frame
    // The toolbar outlives the pane but no longer names it; the click, refresh and editor launch
    // that follow must all do nothing.
    EXPECT_EQ(toolBar->getOwner(), nullptr);
    EXPECT_TRUE(click(toolBar, TOOL_LARGEST_HOTSPOT));
    toolBar->updateHotspotTools();
    toolBar->launchNativeEditor();
    EXPECT_TRUE(sub->moves().empty());
    EXPECT_TRUE(toolBar->GetToolEnabled(TOOL_LARGEST_HOTSPOT));
    EXPECT_EQ(reachedParent, 0);
}
