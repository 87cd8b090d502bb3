/*
 * Tests the in-place window stack: a panel on a host window that lays out a column of items, each
 * a picture, a bold header and a body window, in push order. Items can be pushed shown or hidden,
 * and the top one can be hidden and shown again with hideLast. Pop and clear hide the removed
 * windows at once and destroy them later at idle time, or pop hands the body back when it is told
 * not to destroy. The tests also cover bodies and hosts destroyed behind the stack's back, a stack
 * with no window at all, and item buttons that pop their own item from inside their click handler.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/animate.h>
#include <wx/button.h>
#include <wx/generic/animate.h>
#include <wx/statbmp.h>
#include <wx/uiaction.h>

#include "pindar/inplace_static_text.h"
#include "pindar/inplace_window_stack.h"
#include "stack_fixture.h"
#include "vantri/picture.h"

using olmix2::sptr_t;
using pindar_1_0::InplaceControlParent;
using pindar_1_0::InplaceGUIItem;
using pindar_1_0::InplaceStaticText;
using pindar_1_0::InplaceWindowStack;
using vantri_1_4::getCommonPicture;
using vantri_1_4::Picture;

namespace {

// Gives each test a stack of width 360 on the fixture's host window, with helpers that build items
// as the pane does and read back the stack's titles and shown flags.
class InplaceStackTest : public brisel_test::StackFixture {
protected:
    void SetUp() override
    {
        StackFixture::SetUp();
        m_stack = new InplaceWindowStack(m_host, 360);
    }

    void TearDown() override
    {
        // The stack's reference goes before the fixture destroys the frame, which holds the host
        // and the stack's panel.
        m_stack = nullptr;
        StackFixture::TearDown();
    }

    // The stack's panel, which the helpers use as the parent of every body they create.
    wxWindow* panel() const { return m_stack->getInplaceControlParent().getWindow(); }

    // A text body as the pane makes it.
    sptr_t<InplaceGUIItem> textItem(const std::wstring& header, const std::wstring& text,
                                    sptr_t<Picture> picture = nullptr)
    {
        // Border 5 and minimum wrap 176, the values the pane passes.
        auto* body = new InplaceStaticText(m_stack->getInplaceControlParent(), text, false, 5, 176);
        return new InplaceGUIItem(header, body, std::move(picture));
    }

    // The button comes back through the out parameter so that a test can bind, click or destroy
    // it; its label Skip is what ButtonThatPopsItsOwnItemSurvivesItsHandler reads after the pop.
    sptr_t<InplaceGUIItem> buttonItem(const std::wstring& header, wxButton** button)
    {
        *button = new wxButton(panel(), wxID_ANY, "Skip");
        return new InplaceGUIItem(header, *button, nullptr);
    }

    // Index 0 is the first item pushed.
    std::vector<std::wstring> titles() const
    {
        std::vector<std::wstring> out;
        for (std::size_t i = 0; i < m_stack->getItemCount(); ++i)
            out.push_back(m_stack->getItem(i)->getTitle());
        return out;
    }

    std::vector<bool> shown() const
    {
        std::vector<bool> out;
        for (std::size_t i = 0; i < m_stack->getItemCount(); ++i)
            out.push_back(m_stack->isItemShown(i));
        return out;
    }

    sptr_t<InplaceWindowStack> m_stack;
};

TEST_F(InplaceStackTest, FillsItsWindowAndOffersItsPanelAndWidth)
{
    const InplaceControlParent parent = m_stack->getInplaceControlParent();
    ASSERT_NE(parent.getWindow(), nullptr);
    EXPECT_EQ(parent.getWindow(), m_stack->getPanel());
    EXPECT_EQ(parent.getWindow()->GetParent(), m_host);
    EXPECT_EQ(parent.getWidth(), 360);
    EXPECT_EQ(m_stack->getItemCount(), 0u);

    // The control parent keeps the width given to the stack, while the panel follows the host's
    // client size on layout.
    m_host->SetSize(500, 300);
    m_host->Layout();
    EXPECT_EQ(panel()->GetSize(), m_host->GetClientSize());
}

TEST_F(InplaceStackTest, ShowsPictureBoldHeaderAndBodyOfEachItemInPushOrder)
{
    wxButton* button = nullptr;
    // The first item has an empty text and the waiting picture; the third item has no picture at
    // all.
    m_stack->push(textItem(L"Loading", L"", getCommonPicture(L"animation-wait-24x24")), true);
    m_stack->push(textItem(L"Error", L"It failed.", getCommonPicture(L"bitmap-inplace-warn-24x24")), true);
    m_stack->push(buttonItem(L"Missing file", &button), true);
    m_host->Layout();

    EXPECT_EQ(titles(), (std::vector<std::wstring>{L"Loading", L"Error", L"Missing file"}));
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true}));
    int lastY = -1;
    for (std::size_t i = 0; i < 3; ++i) {
        wxStaticText* header = m_stack->getHeaderControl(i);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->GetLabel().ToStdWstring(), m_stack->getItem(i)->getTitle());
        EXPECT_EQ(header->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
        EXPECT_TRUE(header->IsShownOnScreen());
        wxWindow* body = m_stack->getItem(i)->getBody();
        EXPECT_EQ(body->GetParent(), panel());
        EXPECT_TRUE(body->IsShownOnScreen());
        // One under the other, each body under its header.
        EXPECT_GT(header->GetPosition().y, lastY);
        EXPECT_GE(body->GetPosition().y, header->GetRect().GetBottom());
        lastY = body->GetRect().GetBottom();
    }

    // The waiting picture plays; the warning picture is a still bitmap; no picture, no control.
    wxWindow* wait = m_stack->getPictureControl(0);
    ASSERT_NE(wait, nullptr);
    // The waiting picture's control is either the native or the generic animation control, and
    // either kind must be playing.
    if (auto* native = dynamic_cast<wxAnimationCtrl*>(wait))
        EXPECT_TRUE(native->IsPlaying());
    else if (auto* generic = dynamic_cast<wxGenericAnimationCtrl*>(wait))
        EXPECT_TRUE(generic->IsPlaying());
    else
        ADD_FAILURE() << "the waiting picture is not animated";
    EXPECT_NE(dynamic_cast<wxStaticBitmap*>(m_stack->getPictureControl(1)), nullptr);
    EXPECT_EQ(m_stack->getPictureControl(2), nullptr);
    // The picture sits to the left of its item's header.
    EXPECT_LT(wait->GetRect().GetRight(), m_stack->getHeaderControl(0)->GetPosition().x);
}

TEST_F(InplaceStackTest, HideLastHidesAndRestoresOnlyTheTopItem)
{
    // On an empty stack hideLast does nothing and must not fail.
    m_stack->hideLast(true); // nothing to hide
    m_stack->push(textItem(L"Loading", L""), true);
    m_stack->push(textItem(L"Error", L"text"), true);

    // Only the top item is hidden, header and body alike, while the item below stays shown.
    m_stack->hideLast(true);
    EXPECT_EQ(shown(), (std::vector<bool>{true, false}));
    EXPECT_FALSE(m_stack->getItem(1)->getBody()->IsShown());
    EXPECT_FALSE(m_stack->getHeaderControl(1)->IsShown());
    EXPECT_TRUE(m_stack->getItem(0)->getBody()->IsShown());

    m_stack->hideLast(false);
    EXPECT_EQ(shown(), (std::vector<bool>{true, true}));
    EXPECT_TRUE(m_stack->getItem(1)->getBody()->IsShown());
    EXPECT_TRUE(m_stack->getHeaderControl(1)->IsShown());
}

// The file search's sequence: hide the loading item, show a panel, pop it, show the loading item again.
TEST_F(InplaceStackTest, PanelOverAHiddenItemThenBack)
{
    wxButton* button = nullptr;
    m_stack->push(textItem(L"Loading", L""), true);
    // The hidden loading item stays in the stack under the panel pushed over it.
    m_stack->hideLast(true);
    m_stack->push(buttonItem(L"Missing file", &button), true);
    EXPECT_EQ(shown(), (std::vector<bool>{false, true}));

    // Popping the panel leaves the hidden loading item on top, so hideLast(false) shows it again.
    EXPECT_TRUE(m_stack->pop(true));
    m_stack->hideLast(false);
    EXPECT_EQ(titles(), (std::vector<std::wstring>{L"Loading"}));
    EXPECT_EQ(shown(), (std::vector<bool>{true}));
}

TEST_F(InplaceStackTest, ItemPushedHiddenAppearsWithHideLastFalse)
{
    // Pushed with false, the item stays hidden; as the top item it is the one hideLast(false)
    // shows.
    m_stack->push(textItem(L"Later", L"text"), false);
    EXPECT_EQ(shown(), (std::vector<bool>{false}));
    EXPECT_FALSE(m_stack->getItem(0)->getBody()->IsShown());
    m_stack->hideLast(false);
    EXPECT_TRUE(m_stack->getItem(0)->getBody()->IsShownOnScreen());
}

TEST_F(InplaceStackTest, PopHidesAtOnceAndDestroysFromIdleTime)
{
    // Pop on an empty stack returns false and changes nothing.
    EXPECT_FALSE(m_stack->pop(true));
    m_stack->push(textItem(L"first", L"a"), true);
    m_stack->push(textItem(L"second", L"b"), true);
    const sptr_t<InplaceGUIItem> second = m_stack->getItem(1);
    wxWeakRef<wxWindow> body = second->getBody();
    wxWeakRef<wxWindow> header = m_stack->getHeaderControl(1);

    // The item leaves the stack at once, but its windows are only hidden, so the weak references
    // still hold.
    EXPECT_TRUE(m_stack->pop(true));
    EXPECT_EQ(titles(), (std::vector<std::wstring>{L"first"}));
    ASSERT_TRUE(body);
    EXPECT_FALSE(body->IsShown());
    EXPECT_FALSE(header->IsShown());

    // Idle time destroys both windows, and the weak references clear as they go.
    EXPECT_TRUE(brisel_test::waitFor([&] { return !body && !header; }));
    EXPECT_EQ(second->getBody(), nullptr); // the caller's item no longer names the dead window
    EXPECT_EQ(second->ref_count(), 1u);    // the stack let go of it
}

TEST_F(InplaceStackTest, PopWithoutDestroyHandsTheBodyBack)
{
    wxButton* button = nullptr;
    m_stack->push(buttonItem(L"panel", &button), true);
    wxWeakRef<wxWindow> body = button;
    // With false the body is not destroyed: it survives idle time, hidden and out of the stack's
    // sizer, ready to be given to a new item.
    EXPECT_TRUE(m_stack->pop(false));
    pumpIdle();
    ASSERT_TRUE(body);
    EXPECT_FALSE(body->IsShown());
    EXPECT_EQ(body->GetContainingSizer(), nullptr);

    // It can be shown again.
    m_stack->push(new InplaceGUIItem(L"again", button, nullptr), true);
    EXPECT_TRUE(button->IsShownOnScreen());
}

TEST_F(InplaceStackTest, ClearRemovesEveryItemAndDestroysTheBodies)
{
    std::vector<wxWeakRef<wxWindow>> bodies;
    for (const wchar_t* title : {L"a", L"b", L"c"}) {
        m_stack->push(textItem(title, L"text"), true);
        bodies.emplace_back(m_stack->getItem(m_stack->getItemCount() - 1)->getBody());
    }
    // Hiding the top item first checks that clear also handles an item that is already hidden.
    m_stack->hideLast(true);
    m_stack->clear();
    EXPECT_EQ(m_stack->getItemCount(), 0u);
    for (const auto& body : bodies)
        EXPECT_FALSE(body && body->IsShown());
    EXPECT_TRUE(brisel_test::waitFor([&] {
        for (const auto& body : bodies)
            if (body)
                return false;
        return true;
    }));
    m_stack->clear(); // empty already

    // The stack is usable after a clear.
    m_stack->push(textItem(L"next", L""), true);
    EXPECT_EQ(titles(), (std::vector<std::wstring>{L"next"}));
}

TEST_F(InplaceStackTest, BodyFromAnotherWindowIsAdopted)
{
    // The button is created as a child of the frame, not of the stack's panel.
    auto* button = new wxButton(m_frame, wxID_ANY, "elsewhere");
    m_stack->push(new InplaceGUIItem(L"adopted", button, nullptr), true);
    EXPECT_EQ(button->GetParent(), panel());
}

TEST_F(InplaceStackTest, BodyDestroyedByItsCreatorIsSkipped)
{
    wxButton* button = nullptr;
    m_stack->push(buttonItem(L"gone", &button), true);
    // The item's body reads null once the button is gone, so the hide, show and pop that follow
    // must skip the missing window.
    button->Destroy(); // a child window goes at once
    EXPECT_EQ(m_stack->getItem(0)->getBody(), nullptr);
    m_stack->hideLast(true);
    m_stack->hideLast(false);
    EXPECT_TRUE(m_stack->pop(true));
}

TEST_F(InplaceStackTest, ItemOfOnlyAHeader)
{
    // An item may have neither body nor picture; a non-empty title still gets its header control.
    m_stack->push(new InplaceGUIItem(L"just a header", nullptr, nullptr), true);
    m_stack->push(new InplaceGUIItem(L"", nullptr, nullptr), true);
    EXPECT_NE(m_stack->getHeaderControl(0), nullptr);
    EXPECT_EQ(m_stack->getHeaderControl(1), nullptr); // no blank line for an empty title
    EXPECT_TRUE(m_stack->pop(true));
    EXPECT_TRUE(m_stack->pop(true));
}

// An item's own button removes the item: the button's handler is still running when pop returns.
TEST_F(InplaceStackTest, ButtonThatPopsItsOwnItemSurvivesItsHandler)
{
    wxButton* button = nullptr;
    m_stack->push(textItem(L"Loading", L""), true);
    m_stack->push(buttonItem(L"Missing file", &button), true);
    wxWeakRef<wxWindow> alive = button;
    wxString labelAfterPop;
    button->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) {
        // Pop hides the button and leaves its destruction to idle time, so the button stays alive
        // for the rest of this handler.
        EXPECT_TRUE(m_stack->pop(true));
        labelAfterPop = button->GetLabel(); // still a live window here
        // Skip lets processing of the event go on after this handler, though the item is already
        // gone.
        event.Skip();
    });

    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);

    EXPECT_EQ(labelAfterPop, "Skip");
    EXPECT_EQ(titles(), (std::vector<std::wstring>{L"Loading"}));
    // The button is destroyed only after the handler has returned and idle time has run.
    EXPECT_TRUE(brisel_test::waitFor([&] { return !alive; }));
}

// The pane's path when the file search answers: the handler pops the panel and the pane drops the
// whole stack (a new load starts), all inside the panel's own button handler.
TEST_F(InplaceStackTest, ReleasingTheStackFromABodyHandler)
{
    wxButton* button = nullptr;
    m_stack->push(buttonItem(L"Missing file", &button), true);
    wxWeakRef<wxPanel> stackPanel = m_stack->getPanel();
    bool handled = false;
    button->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
        // The stack is cleared and its last reference dropped while the button's handler is still
        // running.
        m_stack->clear();
        m_stack = nullptr; // the last reference
        // The button is still a live window here, so its state can be read after the stack is
        // gone.
        handled = button->IsEnabled();
    });

    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);

    EXPECT_TRUE(handled);
    ASSERT_TRUE(stackPanel);
    // The stack's panel outlives the stack until idle time, hidden and already detached from the
    // host's sizer.
    EXPECT_FALSE(stackPanel->IsShown());
    EXPECT_EQ(m_host->GetSizer()->GetItem(stackPanel.get()), nullptr);
    EXPECT_TRUE(brisel_test::waitFor([&] { return !stackPanel; }));
}

// Windows scheduled for destruction die with their parent when the host destroys it first.
TEST_F(InplaceStackTest, HostDestroysItsWindowBeforeIdleTime)
{
    wxButton* button = nullptr;
    m_stack->push(buttonItem(L"panel", &button), true);
    m_stack->push(textItem(L"text", L"body"), true);
    // The popped text item's windows are left waiting for idle time, and the stack is released
    // too, before the host goes.
    EXPECT_TRUE(m_stack->pop(true));
    m_stack = nullptr;
    wxWeakRef<wxWindow> host = m_host;
    // Destroying the host destroys its children with it, including the windows still waiting for
    // idle-time destruction.
    m_host->Destroy();
    EXPECT_FALSE(host);
    // The pending idle-time destruction must cope with windows that are already gone.
    pumpIdle();
}

TEST_F(InplaceStackTest, HostDestroysItsWindowWhileTheStackLives)
{
    m_stack->push(textItem(L"text", L"body"), true);
    const sptr_t<InplaceGUIItem> item = m_stack->getItem(0);
    m_host->Destroy();
    // The stack sees its panel go with the host, and the item's body reads null.
    EXPECT_EQ(m_stack->getPanel(), nullptr);
    EXPECT_EQ(item->getBody(), nullptr);
    // Hide, pop, push and clear must all still work on the stack after its windows are gone.
    m_stack->hideLast(true);
    EXPECT_TRUE(m_stack->pop(true));
    m_stack->push(new InplaceGUIItem(L"no window", nullptr, nullptr), true);
    m_stack->clear();
    m_stack = nullptr;
    pumpIdle();
}

TEST(InplaceStackWithoutWindow, KeepsItsItemsAndShowsNothing)
{
    // With no host the stack makes no panel, yet it still reports the width it was given.
    sptr_t<InplaceWindowStack> stack(new InplaceWindowStack(nullptr, 360));
    EXPECT_EQ(stack->getInplaceControlParent().getWindow(), nullptr);
    EXPECT_EQ(stack->getInplaceControlParent().getWidth(), 360);
    stack->push(new InplaceGUIItem(L"a", nullptr, getCommonPicture(L"bitmap-inplace-warn-24x24")), true);
    stack->push(new InplaceGUIItem(L"b", nullptr, nullptr), false);
    EXPECT_EQ(stack->getItemCount(), 2u);
    // Each item's shown flag is still kept, though no window displays it.
    EXPECT_FALSE(stack->isItemShown(1));
    stack->hideLast(false);
    EXPECT_TRUE(stack->isItemShown(1));
    // Without a window there is no header control either.
    EXPECT_EQ(stack->getHeaderControl(0), nullptr);
    EXPECT_TRUE(stack->pop(true));
    stack->clear();
    EXPECT_EQ(stack->getItemCount(), 0u);
}

// A real click through GTK; the suite name puts it under the x_input lock (see CMakeLists.txt).
class InplaceStackInput : public InplaceStackTest {};

TEST_F(InplaceStackInput, ClickOnAButtonThatPopsItsOwnItem)
{
    wxButton* button = nullptr;
    m_stack->push(buttonItem(L"Missing file", &button), true);
    // Away from the corner where the other window tests, running at the same time on the same
    // display, put their frames: the click must land on this one.
    m_frame->Move(760, 640);
    m_frame->Raise();
    m_host->Layout();
    m_frame->Update();
    wxWeakRef<wxWindow> alive = button;
    int clicks = 0;
    button->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
        ++clicks;
        m_stack->pop(true);
    });
    // The button must be on screen before its screen rectangle is used.
    ASSERT_TRUE(brisel_test::waitFor([&] { return button->IsShownOnScreen(); }));
    brisel_test::waitFor([] { return false; }, 200); // let the window settle on the display

    wxUIActionSimulator sim;
    // The pointer goes to the centre of the button, in screen coordinates.
    sim.MouseMove(button->GetScreenRect().GetPosition() + button->GetSize() / 2);
    // GTK takes a click as a press and a release that it sees apart, after the pointer entered.
    brisel_test::waitFor([] { return false; }, 300);
    sim.MouseDown();
    brisel_test::waitFor([] { return false; }, 100);
    sim.MouseUp();
    // Exactly one click arrived, and the popped button was destroyed after its handler.
    EXPECT_TRUE(brisel_test::waitFor([&] { return clicks == 1 && !alive; }));
    // The only item was popped, so the stack is empty.
    EXPECT_EQ(m_stack->getItemCount(), 0u);
}

} // namespace
