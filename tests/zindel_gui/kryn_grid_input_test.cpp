// Real input on the grid control (XTest through wxUIActionSimulator): a click selects, a right
// click asks for the context menu, Ctrl+C reaches a subscriber that copies to the real clipboard,
// and a header dragged to another place moves its item in the header tree.
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/uiaction.h>

#include "grid_fixture.h"
#include "zindel/clipboard.h"

namespace brisel_test {
namespace {

using zindelgrid_61::IGridControl;

class GridInput : public GridFixture {
protected:
    // The pointer and keyboard act on whatever window is on top at the pointer: the frame sits in
    // the display's lower right, where the other test binaries open no windows, and is raised
    // before each action.
    GridInput() : GridFixture(100, wxSize(640, 400), wxPoint(640, 620)) {}

    void SetUp() override
    {
        GridFixture::SetUp();
        for (int position = 0; position < 5; ++position)
            m_control->GetHeader().SetColumnWidth(position, 100);
        m_frame->Raise();
        gridWindow().SetFocus();
        settle(200);
    }
    // Moves the pointer onto a cell and lets the move arrive.
    void pointAt(int row, int position)
    {
        m_frame->Raise();
        m_simulator.MouseMove(gridWindow().ClientToScreen(cellPoint(row, position)));
        settle(50);
    }

    // Bound of every wait for the effect of real input: generous, as a loaded machine may be slow
    // to deliver it, and the waits end as soon as the effect is there.
    static constexpr long kInputWait = 10000;

    wxUIActionSimulator m_simulator;
};

TEST_F(GridInput, ClickSelectsTheRowAndMakesItCurrent)
{
    pointAt(3, 1);
    m_simulator.MouseClick();
    ASSERT_TRUE(waitFor([this] { return m_control->GetCurrentRow() == 3 && m_selectionChanges > 0; }));
    EXPECT_EQ(selectedRows(), (std::vector<int>{3}));
    const wxPoint control = toControl(gridWindow(), cellPoint(3, 1));
    ASSERT_TRUE(waitFor([this] { return !m_emitted.empty(); }));
    EXPECT_EQ(m_emitted[0], (Emission{"button", control.x, control.y, 0, IGridControl::BUTTON_LEFT}));
}

TEST_F(GridInput, RightClickAsksForTheContextMenuAtThePointer)
{
    pointAt(5, 2);
    m_simulator.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(waitFor([this] {
        return std::any_of(m_emitted.begin(), m_emitted.end(), [](const Emission& e) { return e.signal == "context"; });
    }));
    const auto context =
        std::find_if(m_emitted.begin(), m_emitted.end(), [](const Emission& e) { return e.signal == "context"; });
    const IGridControl::HitTestResult hit = m_control->HitTest(context->x, context->y);
    EXPECT_EQ(hit.kind, IGridControl::HIT_CELL);
    EXPECT_EQ(hit.row, 5);
    EXPECT_EQ(hit.column, GridTestModel::COL_TIME);
}

TEST_F(GridInput, CtrlCCopiesTheSelectedRowsToTheClipboard)
{
    // The sub-pane's part: Ctrl+C copies.
    struct Copier : olmix2::subscriber_base_t {
        zindelgrid_61::KrynGrid* control;
        int copies = 0;
        void onKey(int, unsigned mods, int key)
        {
            if ((mods & IGridControl::MOD_CTRL) && key == 'C')
                copies += zindelgrid_61::CopyToClipboard(control->GetModel(), control->GetHeaderRoot(),
                                                         control->GetSelection());
        }
    } copier;
    copier.control = m_control;
    m_control->m_keyPressed.connect(&copier, &Copier::onKey);
    m_control->GetSelection().SelectRange(0, 1);
    ASSERT_TRUE(waitFor([this] { return m_selectionChanges > 0; }));

    // Without a window manager the keys go to the window under the pointer: the pointer must be
    // seen on the grid before the keys are sent. Two moves, since a pointer that is already in
    // place moves nothing.
    pointAt(1, 1);
    m_moves.clear();
    pointAt(0, 1);
    ASSERT_TRUE(waitFor([this] { return !m_moves.empty(); }, kInputWait));
    gridWindow().SetFocus();
    m_simulator.Char('c', wxMOD_CONTROL);
    // A slow machine may let the key repeat: every copy puts the same text on the clipboard.
    ASSERT_TRUE(waitFor([&] { return copier.copies >= 1; }, kInputWait));
    const wxString expected = "1\tsource line 1\t50.0\t0\t0\n2\tsource line 2\t87.0\t13\t1\n";
    wxString copied;
    EXPECT_TRUE(waitFor(
        [&] {
            wxClipboardLocker locker;
            wxTextDataObject text;
            if (!locker || !wxTheClipboard->GetData(text))
                return false;
            copied = text.GetText();
            return copied == expected;
        },
        kInputWait))
        << copied;
}

TEST_F(GridInput, DraggingAHeaderMovesItsItemAmongItsSiblings)
{
    wxWindow& header = *m_control->GetHeaderWindow();
    const int y = m_control->GetHeaderHeight() / 2;
    // A click on a header selects nothing (the grid selects rows, and the views never sort).
    m_frame->Raise();
    m_simulator.MouseMove(header.ClientToScreen(wxPoint(150, y)));
    settle(50);
    m_simulator.MouseClick();
    settle(100);
    EXPECT_EQ(m_control->GetSelection().GetSelectedCount(), 0);
    EXPECT_EQ(m_control->GetHeader().GetModelIndex(1), GridTestModel::COL_SOURCE);

    // "Line" (position 0) dropped on the right half of "Time" (position 2).
    m_simulator.MouseMove(header.ClientToScreen(wxPoint(50, y)));
    settle(50);
    m_simulator.MouseDown();
    for (int x = 60; x <= 280; x += 20) {
        m_simulator.MouseMove(header.ClientToScreen(wxPoint(x, y)));
        settle(20);
    }
    m_simulator.MouseUp();
    zindelgrid_61::IResizingModel::IHeader& positions = m_control->GetHeader();
    ASSERT_TRUE(waitFor([&] { return positions.GetModelIndex(0) != GridTestModel::COL_LINE; }));
    // The tree holds the new order and the grid shows it as is.
    std::vector<int> tree;
    for (int i = 0; i < m_model.m_header.GetChildCount(); ++i)
        tree.push_back(m_model.m_header.GetChildConst(i)->GetColumn());
    EXPECT_EQ(tree, (std::vector<int>{GridTestModel::COL_SOURCE, GridTestModel::COL_TIME, GridTestModel::COL_LINE,
                                      GridTestModel::COL_METRICS}));
    for (int position = 0; position < 5; ++position)
        EXPECT_EQ(grid().GetColAt(position), position);
    EXPECT_EQ(positions.GetModelIndex(2), GridTestModel::COL_LINE);
    EXPECT_EQ(positions.GetColumnWidth(2), 100);
}

} // namespace
} // namespace brisel_test
