// The tabular sub-pane's grid side: selecting rows, hotspot moves, the hottest row, keeping the
// selection across updates, the target mark's tooltip, and what the pane asks of it.
#include <gtest/gtest.h>

#include "core/messages.h"
#include "subpane/sub_pane_visitor.h"
#include "subpanegui/sub_pane_fixture.h"

using namespace brisel_test;
using zindelgrid_61::IGridControl;

namespace {

// Adds nothing of its own; fill, load, model, grid, settle and the pane come from SubPaneFixture.
class SubPaneView : public SubPaneFixture {};

// The values cycle 0 to 4, so many(7) gives 0, 1, 2, 3, 4, 0, 1; only the row count matters to
// most tests.
std::vector<olmix2::variant_t> many(int rows)
{
    std::vector<olmix2::variant_t> values;
    for (int i = 0; i < rows; ++i)
        values.emplace_back(double(i % 5));
    return values;
}

} // namespace

TEST_F(SubPaneView, SelectRowMakesTheRowCurrentAloneAndInView)
{
    fill(many(200));
    m_pane->selectRow(150);
    // settle lets the grid finish scrolling and layout before the visibility check.
    settle();
    EXPECT_EQ(grid().GetCurrentRow(), 150);
    EXPECT_EQ(selectedRows(), (std::vector<int>{150}));
    EXPECT_TRUE(grid().RowIsVisible(150));
    EXPECT_EQ(m_pane->getCurrentRow(), 150);

    // Rows outside the model change nothing.
    for (int row : {-1, 200, 1000}) {
        // -1, one past the last of the 200 rows, and a far row are all ignored: the current row
        // and the selection stay on row 150.
        m_pane->selectRow(row);
        EXPECT_EQ(grid().GetCurrentRow(), 150) << row;
        EXPECT_EQ(selectedRows(), (std::vector<int>{150})) << row;
    }
}

TEST_F(SubPaneView, HotspotMovesStayInTheRowWindow)
{
    // CPU values by row: 0 5 3 5 3 1 9 7; the window holds rows 1-5.
    fill(seconds({0, 5, 3, 5, 3, 1, 9, 7}));
    model().selectDoiColumn(1);
    m_pane->setRowWindow(1, 5);

    // With no current row the largest hotspot is reachable, but there is no next hotspot to go to.
    EXPECT_TRUE(m_pane->canGoToLargestHotspot()); // no current row yet
    EXPECT_FALSE(m_pane->canGoToNextHotspot());
    m_pane->goToLargestHotspot();
    EXPECT_EQ(m_pane->getCurrentRow(), 1);
    std::vector<int> walk{1};
    while (m_pane->canGoToNextHotspot() && walk.size() < 10) {
        m_pane->goToNextHotspot();
        walk.push_back(m_pane->getCurrentRow());
        EXPECT_EQ(selectedRows(), (std::vector<int>{walk.back()}));
    }
    // Rows 1 to 5 hold 5, 3, 5, 3, 1, and the walk goes from the greatest value down, with equal
    // values in row order: 1 and 3 with 5, then 2 and 4 with 3, then 5 with 1. Rows 6 and 7 lie
    // outside the window, so the 9 in row 6 is never visited.
    EXPECT_EQ(walk, (std::vector<int>{1, 3, 2, 4, 5}));
    // Row 5 already holds the smallest value, so there is nothing smaller to go to.
    EXPECT_FALSE(m_pane->canGoToSmallestHotspot());

    // With no next hotspot the current row and the selection stay.
    m_pane->goToNextHotspot();
    EXPECT_EQ(m_pane->getCurrentRow(), 5);
    EXPECT_EQ(selectedRows(), (std::vector<int>{5}));

    // Previous steps back one place in the walk, to row 4; smallest and largest jump to its two
    // ends.
    m_pane->goToPreviousHotspot();
    EXPECT_EQ(m_pane->getCurrentRow(), 4);
    m_pane->goToSmallestHotspot();
    EXPECT_EQ(m_pane->getCurrentRow(), 5);
    m_pane->goToLargestHotspot();
    EXPECT_EQ(m_pane->getCurrentRow(), 1);
}

TEST_F(SubPaneView, TheHottestRowIsTheFirstGreatestValueOfTheWindow)
{
    fill(many(10));
    model().selectDoiColumn(1);
    struct Case {
        const char* what;
        std::vector<olmix2::variant_t> values;
        int first, count;
        // Each case gives the values, the row window as first and count, and the row that should
        // end up selected.
        int selected; // -1: nothing selected
    };
    const olmix2::variant_t empty;
    // Traces: with window 0, 0, the two 4s are in rows 1 and 3 and the first wins; window 2, 2
    // covers rows 2 and 3 with 2 and 4, so row 3, and row 4's 9 is outside; with only empties and
    // zeros nothing counts and row 1, the window's first row, is taken; integer 3 in row 1 beats
    // double 2.5 in row 0, so integers and doubles are compared by value.
    const Case cases[] = {
        {"greatest wins, the first of equals", seconds({1, 4, 2, 4, 0}), 0, 0, 1},
        {"only the window counts", seconds({1, 4, 2, 4, 9}), 2, 2, 3},
        {"nothing counts: the window's first row", {empty, 0.0, empty, 0.0, 0.0}, 1, 3, 1},
        {"an integer above a smaller double",
         {olmix2::variant_t(2.5), olmix2::variant_t(std::int64_t(3)), olmix2::variant_t(std::int64_t(2)), empty, empty},
         0,
         0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* records = new MemoryRecordSet;
        records->add(L"CPU", quor4_2::FT_TIME, c.values);
        model().setRowWindow(c.first, c.count);
        // Clearing first means any selection comes from selectHottestRow alone.
        grid().GetSelection().ClearSelection();
        m_pane->selectHottestRow(share(records));
        EXPECT_EQ(selectedRows(), (std::vector<int>{c.selected}));
        EXPECT_EQ(m_pane->getCurrentRow(), c.selected);
    }
    // Without records: the window's first row.
    model().setRowWindow(6, 2);
    // Without records the window's first row is selected, here row 6.
    m_pane->selectHottestRow(nullptr);
    EXPECT_EQ(selectedRows(), (std::vector<int>{6}));

    // A model without rows has no first row to select.
    fill({});
    m_pane->selectHottestRow(nullptr);
    // With no rows nothing is selected and the current row reads -1.
    EXPECT_TRUE(selectedRows().empty());
    EXPECT_EQ(m_pane->getCurrentRow(), -1);
}

TEST_F(SubPaneView, TheSelectionSurvivesAValueUpdate)
{
    fill(many(100));
    m_pane->selectRow(60);
    // The true argument adds row 40 to the selection, so rows 40 and 60 are both selected.
    grid().GetSelection().SelectRow(40, true);
    grid().SetTopRow(30);
    settle();
    // The top row is read after settle, because the grid may adjust the row asked for, and the
    // check compares with what it actually shows.
    const int top = grid().GetTopRow();

    // The order matters: save before the values change, recompute, then restore. Selection,
    // current row and top row all come back.
    m_pane->saveSelection();
    load(many(100)); // new values, same columns and rows
    m_pane->recomputeStatistics();
    m_pane->restoreSelection();
    EXPECT_EQ(selectedRows(), (std::vector<int>{40, 60}));
    EXPECT_EQ(grid().GetCurrentRow(), 60);
    EXPECT_EQ(grid().GetTopRow(), top);
}

TEST_F(SubPaneView, RowsPastAShrunkenModelAreDropped)
{
    fill(many(100));
    m_pane->selectRow(80);
    grid().GetSelection().SelectRow(3, true);
    grid().GetSelection().SelectRow(20, true);
    m_pane->saveSelection();

    // A new column layout with fewer rows, installed as an update does it.
    model().setColumnHierarchy(standardColumns());
    load(many(10));
    m_pane->attachModel();
    m_pane->restoreSelection();
    m_pane->updateGrid(false);
    settle();
    EXPECT_EQ(selectedRows(), (std::vector<int>{3}));
    EXPECT_EQ(grid().GetCurrentRow(), -1);
    EXPECT_GE(grid().GetTopRow(), 0);
    EXPECT_LT(grid().GetTopRow(), 10);

    // Nothing at all left.
    m_pane->saveSelection();
    // With no rows at all, restoring leaves nothing selected.
    load({});
    m_pane->attachModel();
    m_pane->restoreSelection();
    EXPECT_TRUE(selectedRows().empty());
}

TEST_F(SubPaneView, TheSelectionTotalsFollowTheSelection)
{
    fill(seconds({1, 2, 4, 8}));
    m_pane->selectRow(1);
    grid().GetSelection().SelectRow(3, true);
    // Reset so only the change notice from the call below is counted.
    m_changedCount = 0;
    m_pane->onSelectionChanged(0);
    EXPECT_EQ(m_changedCount, 1);
    // Rows 1 and 3 are selected and hold 2 and 8 seconds, so row -1 of column 1 reads their sum,
    // 10.000s.
    EXPECT_EQ(model().GetCellText(-1, 1), L"10.000s");
    // The grid reports its own changes too.
    ASSERT_TRUE(waitFor([this] { return m_changedCount > 1; }));
}

TEST_F(SubPaneView, TheTargetMarkHasATooltipOfItsOwn)
{
    fill(many(20));
    m_pane->setTargetRow(4);
    m_pane->updateGrid(false);
    // settle gives the cells their final place before pointOf measures them.
    settle();
    FakeSystem desktop;
    // The pane reads the mouse from the current system, so the fake lets each case place the
    // pointer; the previous system is put back at the end.
    zindel_61::ISystem* previous = zindel_61::SetCurrentSystem(&desktop);
    wxWindow* host = m_pane->getGridHostWindow();
    auto place = [&](const wxPoint& control) {
        // The fake mouse is in screen coordinates, so grid points are converted first.
        const wxPoint screen = host->ClientToScreen(control);
        desktop.m_mouse = {screen.x, screen.y};
    };
    const std::wstring markText = brisel_2_9::getMessage(L"targetMarkText");
    // Guards against a lookup that found no text and returned the key itself.
    ASSERT_NE(markText, L"targetMarkText");

    struct Case {
        const char* what;
        int row, column, dx;
        bool onMark;
    };
    // The mark covers 12 pixels from the left edge of column 0 in the target row, so dx 11 is on
    // it and dx 12 is not; other cells never are.
    const Case cases[] = {
        {"the mark's left edge", 4, 0, 0, true},
        {"11 pixels in", 4, 0, 11, true},
        {"12 pixels in", 4, 0, 12, false},
        {"another row", 5, 0, 3, false},
        {"another column of the row", 4, 1, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wxPoint at = pointOf(c.row, c.column, c.dx);
        // Stops a case whose cell point could not be found.
        ASSERT_NE(at, wxPoint(-1, -1));
        place(at);
        EXPECT_EQ(m_pane->isMouseOnTargetMark(), c.onMark);
        EXPECT_EQ(m_pane->HasTooltip(c.row, c.column), !c.onMark);
        EXPECT_EQ(m_pane->GetTooltipText(c.row, c.column), c.onMark ? markText : std::wstring());
        const auto hit = grid().HitTest(at.x, at.y);
        ulmo::rectangle<double> area{-1, -1, -1, -1};
        // On the mark the hook sets the area to the mark's 12-pixel strip at the cell's left, with
        // the cell's full height; off the mark the -1 values stay.
        m_pane->TooltipHook4(c.row, c.column, hit.rect, area);
        if (c.onMark) {
            EXPECT_EQ(area.left, hit.rect.left);
            EXPECT_EQ(area.right, hit.rect.left + 12);
            EXPECT_EQ(area.top, hit.rect.top);
            EXPECT_EQ(area.bottom, hit.rect.bottom);
        } else {
            EXPECT_EQ(area.left, -1); // left alone
        }
    }
    // Without a target row there is no mark.
    m_pane->setTargetRow(-1);
    place(pointOf(4, 0, 3));
    EXPECT_FALSE(m_pane->isMouseOnTargetMark());
    zindel_61::SetCurrentSystem(previous);
}

namespace {

// Only the tabular and base visits are overridden and logged; every other visit keeps the default.
struct RecordingVisitor : brisel_2_9::SubPaneVisitorDefault {
    std::vector<std::string> visits;
    bool tabularAnswer = false;
    bool baseAnswer = false;
    bool visitTabular(brisel_2_9::SubPaneTabular&) override
    {
        visits.push_back("tabular");
        return tabularAnswer;
    }
    bool visitBase(brisel_2_9::SubPaneBase&) override
    {
        visits.push_back("base");
        return baseAnswer;
    }
};

} // namespace

TEST_F(SubPaneView, ThePaneSeesStateVisitsDoiRefreshAndEnabling)
{
    fill(many(5));
    EXPECT_EQ(m_pane->getState(), 0);

    RecordingVisitor handlesNothing;
    EXPECT_FALSE(m_pane->accept(handlesNothing));
    // The pane visits as tabular first and falls back to base when that answers false.
    EXPECT_EQ(handlesNothing.visits, (std::vector<std::string>{"tabular", "base"}));
    RecordingVisitor tabular;
    tabular.tabularAnswer = true;
    EXPECT_TRUE(m_pane->accept(tabular));
    EXPECT_EQ(tabular.visits, (std::vector<std::string>{"tabular"}));

    m_changedCount = 0;
    // The model takes column 0 and the pane sends exactly one change notice.
    m_pane->setDoi(vantri_1_4::DoiDescriptor()); // names no column: the model takes column 0
    EXPECT_EQ(model().getDoiColumn(), 0);
    EXPECT_EQ(m_changedCount, 1);

    // Enabling the pane enables its grid, and disabling it disables the grid.
    m_pane->setEnabled(false);
    EXPECT_FALSE(grid().IsEnabled());
    m_pane->setEnabled(true);
    EXPECT_TRUE(grid().IsEnabled());

    // The layouts find the view through the pane.
    EXPECT_NE(dynamic_cast<brisel_2_9::ITargetRowView*>(static_cast<brisel_2_9::SubPaneBase*>(m_pane)), nullptr);
    // No row matches this address, so the result is -1.
    EXPECT_EQ(m_pane->findRowByAddress(0x1000, true), -1);
}

TEST_F(SubPaneView, TheControlGoesWithTheModelOrElseWithItsWindow)
{
    // A sub-pane whose model never got the control (a fill that failed early) leaves no control
    // behind: it goes with its window (the sanitizer build's leak check sees the rest).
    replacePane(new TestSubPane(m_frame));
    // The weak pointer watches the control's lifetime without keeping it alive.
    std::weak_ptr<void> control = m_pane->getGridControl()->GetLifetimeToken();
    m_pane->Destroy();
    // Cleared so the fixture does not touch the destroyed pane.
    m_pane = nullptr;
    EXPECT_TRUE(control.expired());

    replacePane(new TestSubPane(m_frame));
    fill(many(3));
    control = m_pane->getGridControl()->GetLifetimeToken();
    // Once filled, the grid uses the pane's model, and destroying the pane still ends the
    // control's lifetime.
    EXPECT_EQ(grid().GetModel(), static_cast<zindelgrid_61::IGridModel*>(&model()));
    m_pane->Destroy();
    m_pane = nullptr;
    EXPECT_TRUE(control.expired());
}
