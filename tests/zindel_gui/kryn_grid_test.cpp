// The grid control's model side under Xvfb: what it asks the models, how it keeps rows and the
// selection across the models' changes, its hit test, the signals its handlers raise, the header
// the resizing model sees, the clipboard copy, tooltips and its lifetime.
#include <memory>
#include <string>

#include <wx/tooltip.h>

#include "grid_fixture.h"
#include "zindel/clipboard.h"
#include "zindel/def_tooltip_model.h"
#include "zindel/grid_control_ptr.h"

namespace brisel_test {
namespace {

using zindelgrid_61::IGridControl;
using zindelgrid_61::IHeaderVisItem;

class GridControl : public GridFixture {};

TEST_F(GridControl, ShowsTheColumnsOfTheHeaderTreeInOrder)
{
    // The group "Metrics" stands for its two children.
    zindelgrid_61::IResizingModel::IHeader& header = m_control->GetHeader();
    ASSERT_EQ(header.GetColumnCount(), 5);
    const int expected[] = {GridTestModel::COL_LINE, GridTestModel::COL_SOURCE, GridTestModel::COL_TIME,
                            GridTestModel::COL_COUNT, GridTestModel::COL_SELF};
    for (int position = 0; position < 5; ++position) {
        EXPECT_EQ(header.GetModelIndex(position), expected[position]);
        EXPECT_EQ(header.GetVisibleIndex(expected[position]), position);
    }
    EXPECT_EQ(header.GetModelIndex(5), -1);
    EXPECT_EQ(header.GetVisibleIndex(GridTestModel::COL_METRICS), -1);
    EXPECT_EQ(grid().GetNumberCols(), 5);
    EXPECT_EQ(grid().GetNumberRows(), 100);

    // Folded, the group is one column of its own.
    m_model.m_header.GetChild(3)->SetKind(IHeaderVisItem::KIND_FOLDED);
    m_control->SetModel(&m_model, GridTestModel::COL_SOURCE, &m_model.m_header, true);
    ASSERT_EQ(header.GetColumnCount(), 4);
    EXPECT_EQ(header.GetModelIndex(3), GridTestModel::COL_METRICS);
}

TEST_F(GridControl, CellsHeaderAndFooterAreDrawnFromTheModel)
{
    for (int position = 0; position < 5; ++position)
        m_control->GetHeader().SetColumnWidth(position, 100);
    settle();
    m_model.resetCounters();
    m_control->GetWindow()->Refresh();
    settle();
    // Every visible row was drawn through the drawing model, every caption and footer text read.
    const int visible = gridWindow().GetClientSize().y / m_control->GetRowHeight(0);
    EXPECT_GE(int(m_model.m_drawnRows.size()), visible);
    EXPECT_EQ(*m_model.m_drawnRows.begin(), 0);
    EXPECT_GE(m_model.m_captionCalls, 5);
    EXPECT_GE(m_model.m_footerCalls, 5);
    // The table wx reads is the model.
    EXPECT_EQ(grid().GetCellValue(3, 1), "source line 4 // a comment that runs on beyond the width of its column");
    EXPECT_EQ(grid().GetColLabelValue(2), "Time");

    // Text shows as dark pixels in the cell, the header cell and the footer cell of "Source".
    const wxImage cells = renderCells();
    const wxRect sourceCell = grid().CellToRect(0, 1);
    int dark = 0;
    for (int x = sourceCell.x; x < sourceCell.GetRight(); ++x)
        for (int y = sourceCell.y; y < sourceCell.GetBottom(); ++y)
            dark += pixel(cells, x, y).red < 100;
    EXPECT_GT(dark, 20);
    auto darkIn = [](const wxImage& image, int left, int right) {
        int count = 0;
        for (int x = left; x < right; ++x)
            for (int y = 2; y < image.GetHeight() - 2; ++y)
                count += image.GetRed(x, y) < 100;
        return count;
    };
    const wxRect column = grid().CellToRect(0, 1);
    EXPECT_GT(darkIn(renderHeader(), column.x, column.GetRight()), 10);
    EXPECT_GT(darkIn(renderFooter(), column.x, column.GetRight()), 10);
    // "Line" has no footer text.
    const wxRect line = grid().CellToRect(0, 0);
    EXPECT_EQ(darkIn(renderFooter(), line.x + 1, line.GetRight() - 1), 0);
}

TEST_F(GridControl, SelectionIteratesOverBlocksAndIgnoresRowsOutside)
{
    zindelgrid_61::ISelection& selection = m_control->GetSelection();
    selection.SelectRange(2, 4);
    selection.SelectRow(8, true);
    selection.SelectRow(100, true); // past the end
    selection.SelectRow(-1, true);  // none
    selection.SelectRange(30, 20);  // reversed
    selection.SelectRange(95, 100); // runs past the end
    selection.SelectRange(-3, 1);   // starts before the rows
    EXPECT_EQ(selectedRows(), (std::vector<int>{2, 3, 4, 8}));
    EXPECT_EQ(selection.GetSelectedCount(), 4);
    EXPECT_TRUE(selection.IsRowSelected(3));
    EXPECT_FALSE(selection.IsRowSelected(5));
    EXPECT_FALSE(selection.IsRowSelected(100));

    selection.SelectRow(3, false);
    EXPECT_EQ(selectedRows(), (std::vector<int>{2, 4, 8}));
    int row = 8;
    EXPECT_FALSE(selection.GetNextSelectedRow(row));

    selection.ClearSelection();
    EXPECT_EQ(selection.GetSelectedCount(), 0);
    row = -1;
    EXPECT_FALSE(selection.GetNextSelectedRow(row));
}

TEST_F(GridControl, SelectionChangesAreAnnouncedOncePerBurst)
{
    m_selectionChanges = 0;
    m_control->GetSelection().SelectRange(2, 4);
    m_control->GetSelection().SelectRow(8, true);
    EXPECT_EQ(m_selectionChanges, 0); // from the event loop, not inside the change
    settle();
    EXPECT_EQ(m_selectionChanges, 1);
}

TEST_F(GridControl, CurrentRowIsIndependentOfTheSelection)
{
    EXPECT_EQ(m_control->GetCurrentRow(), -1); // wx's own cursor at 0,0 is not a current row
    m_control->SetCurrentRow(7);
    EXPECT_EQ(m_control->GetCurrentRow(), 7);
    EXPECT_EQ(m_control->GetSelection().GetSelectedCount(), 0);
    m_control->SetCurrentRow(100);
    EXPECT_EQ(m_control->GetCurrentRow(), -1);
    m_control->SetCurrentRow(-5);
    EXPECT_EQ(m_control->GetCurrentRow(), -1);
}

TEST_F(GridControl, ScrollsByRows)
{
    EXPECT_GT(m_control->GetRowHeight(0), 10);
    EXPECT_EQ(m_control->GetTopRow(), 0);
    EXPECT_TRUE(m_control->RowIsVisible(0));
    EXPECT_FALSE(m_control->RowIsVisible(60));

    // The current row goes to the middle of the rows in view, from far below or far above and
    // also when it is in view already, with rows after it showing; near the ends the scroll
    // stops where the rows do.
    const int visible = gridWindow().GetClientSize().y / m_control->GetRowHeight(0);
    ASSERT_GE(visible, 9);
    const auto toView = [&](int row) {
        m_control->SetCurrentRow(row);
        m_control->CurrentRowToView();
        EXPECT_TRUE(m_control->RowIsVisible(row)) << row;
        return row - m_control->GetTopRow();
    };
    for (int row : {60, 40}) {
        EXPECT_EQ(toView(row), (visible - 1) / 2) << row;
        EXPECT_TRUE(m_control->RowIsVisible(row + visible / 3)) << row;
    }
    for (int top : {0, 20, 70}) {
        SCOPED_TRACE(top);
        m_control->SetTopRow(top);
        EXPECT_EQ(toView(top + visible - 2), (visible - 1) / 2);
        m_control->SetTopRow(top);
        EXPECT_EQ(toView(top + 1), top + 1 >= (visible - 1) / 2 ? (visible - 1) / 2 : top + 1);
    }
    EXPECT_EQ(toView(1), 1);
    EXPECT_TRUE(m_control->RowIsVisible(0));
    toView(99);
    EXPECT_TRUE(m_control->RowIsVisible(99 - visible + 1));
    // The last whole row in view is in view; the row just below it, at most partly shown, is
    // not, so a move to it scrolls.
    m_control->SetTopRow(20);
    EXPECT_TRUE(m_control->RowIsVisible(20 + visible - 1));
    EXPECT_FALSE(m_control->RowIsVisible(20 + visible));

    m_control->SetTopRow(20);
    EXPECT_EQ(m_control->GetTopRow(), 20);
    EXPECT_TRUE(m_control->RowIsVisible(20));
    EXPECT_FALSE(m_control->RowIsVisible(19));
    m_control->SetTopRow(500); // past the end: as far as it goes
    EXPECT_TRUE(m_control->RowIsVisible(99));
}

// A change of the model's rows moves the current row and the selection with the rows they were on.
struct RowsChangedCase {
    const char* name;
    void (*change)(GridTestModel&);
    int current;               // after the change
    std::vector<int> selected; // after the change
};

class GridRowsChanged : public GridControl, public ::testing::WithParamInterface<RowsChangedCase> {};

TEST_P(GridRowsChanged, KeepsCurrentRowAndSelectionWhereTheTranslatorMovesThem)
{
    m_model.fill(20, {4});
    m_control->SetModel(&m_model, GridTestModel::COL_SOURCE, &m_model.m_header, true);
    m_control->SetCurrentRow(5);
    m_control->GetSelection().SelectRange(3, 6);
    m_control->GetSelection().SelectRow(10, true);
    settle();
    m_selectionChanges = 0;

    GetParam().change(m_model);
    EXPECT_EQ(grid().GetNumberRows(), m_model.GetRowCount());
    EXPECT_EQ(m_control->GetCurrentRow(), GetParam().current);
    EXPECT_EQ(selectedRows(), GetParam().selected);
    settle();
    const std::vector<int> unchanged{3, 4, 5, 6, 10};
    EXPECT_EQ(m_selectionChanges, GetParam().selected == unchanged ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, GridRowsChanged,
    ::testing::Values(
        // Two children inserted after row 4: the rows behind it move down by two.
        RowsChangedCase{"Expand", [](GridTestModel& m) { m.ExpandRow(4, true); }, 7, {3, 4, 7, 8, 12}},
        // A refresh without a translator keeps everything.
        RowsChangedCase{"Refresh", [](GridTestModel& m) { m.m_rowsChanged.emit(); }, 5, {3, 4, 5, 6, 10}},
        // Sorted by "Count" (item * 13 % 50): each row goes where its item went.
        RowsChangedCase{"Sort",
                        [](GridTestModel& m) { m.SortByColumn(GridTestModel::COL_COUNT, true); },
                        // counts: 0:0 1:13 2:26 3:39 4:2 5:15 6:28 7:41 8:4 9:17 10:30 11:43
                        //         12:6 13:19 14:32 15:45 16:8 17:21 18:34 19:47
                        // order: 0 4 8 12 16 1 5 9 13 17 2 6 10 14 18 3 7 11 15 19
                        6,
                        {1, 6, 11, 12, 15}}),
    [](const ::testing::TestParamInfo<RowsChangedCase>& info) { return std::string(info.param.name); });

TEST_F(GridControl, CollapsedRowsLeaveTheSelectionAndTheCurrentRowMovesToTheirPlace)
{
    m_model.fill(20, {4});
    m_control->SetModel(&m_model, GridTestModel::COL_SOURCE, &m_model.m_header, true);
    m_model.ExpandRow(4, true);
    m_control->SetCurrentRow(6); // the second child
    m_control->GetSelection().SelectRange(5, 7);
    m_model.ExpandRow(4, false);
    EXPECT_EQ(m_model.GetRowCount(), 20);
    EXPECT_EQ(m_control->GetCurrentRow(), 4);
    EXPECT_EQ(selectedRows(), (std::vector<int>{5})); // row 7 was item 5
}

TEST_F(GridControl, UpdateRereadsTheRowCount)
{
    m_control->GetSelection().SelectRange(40, 60);
    m_control->SetCurrentRow(80);
    m_model.fill(50);
    m_control->Update(IGridControl::UPDATE_ROWS);
    EXPECT_EQ(grid().GetNumberRows(), 50);
    EXPECT_EQ(m_control->GetCurrentRow(), -1);
    EXPECT_EQ(selectedRows().back(), 49);
    m_model.fill(200);
    m_control->Update(IGridControl::UPDATE_ROWS);
    EXPECT_EQ(grid().GetNumberRows(), 200);
}

TEST_F(GridControl, HitTestKindsAndModelColumnsAfterAColumnMoved)
{
    // "Line" moves behind "Time": position 0 now shows "Source".
    m_model.m_header.MoveChild(0, 3);
    m_control->SetModel(&m_model, GridTestModel::COL_SOURCE, &m_model.m_header, true);
    settle();
    const wxPoint cellCentre = toControl(gridWindow(), cellPoint(2, 0));
    const wxRect cellRect = grid().CellToRect(2, 0);

    struct Probe {
        const char* where;
        wxPoint point;
        int kind, row, column;
    };
    wxWindow& header = *m_control->GetHeaderWindow();
    wxWindow& footer = *m_control->GetFooterWindow();
    const int lineX = grid().CellToRect(0, 2).x + 3;
    const Probe probes[] = {
        {"cell", cellCentre, IGridControl::HIT_CELL, 2, GridTestModel::COL_SOURCE},
        {"moved cell", toControl(gridWindow(), wxPoint(lineX, cellPoint(5, 2).y)), IGridControl::HIT_CELL, 5,
         GridTestModel::COL_LINE},
        {"header", toControl(header, wxPoint(lineX, 5)), IGridControl::HIT_HEADER, -1, GridTestModel::COL_LINE},
        {"footer", toControl(footer, wxPoint(cellRect.x + 5, 5)), IGridControl::HIT_FOOTER, -1,
         GridTestModel::COL_SOURCE},
        {"right of the columns", toControl(gridWindow(), wxPoint(grid().CellToRect(0, 4).GetRight() + 20, 10)),
         IGridControl::HIT_NONE, -1, -1},
        {"outside", wxPoint(-5, -5), IGridControl::HIT_NONE, -1, -1},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.where);
        const IGridControl::HitTestResult hit = m_control->HitTest(probe.point.x, probe.point.y);
        EXPECT_EQ(hit.kind, probe.kind);
        EXPECT_EQ(hit.row, probe.row);
        EXPECT_EQ(hit.column, probe.column);
    }

    // The cell rectangle, in control coordinates, also after scrolling.
    m_control->SetTopRow(10);
    const wxPoint scrolled = toControl(gridWindow(), cellPoint(12, 0));
    const IGridControl::HitTestResult hit = m_control->HitTest(scrolled.x, scrolled.y);
    EXPECT_EQ(hit.row, 12);
    const wxPoint topLeft = toControl(gridWindow(), grid().CalcScrolledPosition(grid().CellToRect(12, 0).GetTopLeft()));
    EXPECT_EQ(hit.rect.left, topLeft.x);
    EXPECT_EQ(hit.rect.top, topLeft.y);
    EXPECT_EQ(hit.rect.right, topLeft.x + grid().GetColSize(0));
    EXPECT_EQ(hit.rect.bottom, topLeft.y + m_control->GetRowHeight(12));
}

TEST_F(GridControl, ScreenPointsThroughTheHostWrapperAreControlCoordinates)
{
    // What the sub-pane's tooltip model does with the mouse position.
    zindel_61::ISysWindow& host = *zindel_61::CreateWrapperForWx(m_frame);
    const wxPoint screen = gridWindow().ClientToScreen(cellPoint(4, 1));
    const ulmo::point<int> point = host.ScreenToClient({screen.x, screen.y});
    const IGridControl::HitTestResult hit = m_control->HitTest(point.x, point.y);
    EXPECT_EQ(hit.kind, IGridControl::HIT_CELL);
    EXPECT_EQ(hit.row, 4);
    EXPECT_EQ(hit.column, GridTestModel::COL_SOURCE);
}

TEST_F(GridControl, KeysReachSubscribersWithModifiersAndUpperCaseLetters)
{
    struct Key {
        int code;
        bool control, shift;
        Emission expected;
    };
    const Key keys[] = {
        {'C', true, false, {"key", 0, 0, IGridControl::MOD_CTRL, 'C'}},
        {'c', true, true, {"key", 0, 0, IGridControl::MOD_CTRL | IGridControl::MOD_SHIFT, 'C'}},
        {WXK_RETURN, false, false, {"key", 0, 0, 0, 13}},
        {WXK_NUMPAD_ENTER, true, false, {"key", 0, 0, IGridControl::MOD_CTRL, 13}},
        {WXK_DOWN, false, false, {"key", 0, 0, 0, WXK_DOWN}},
    };
    for (const Key& key : keys) {
        m_emitted.clear();
        sendKey(key.code, key.control, key.shift);
        ASSERT_EQ(m_emitted.size(), 1u);
        EXPECT_EQ(m_emitted[0], key.expected);
    }
}

TEST_F(GridControl, EnterAndCtrlLettersAreTheSubscribersAlone)
{
    m_control->SetCurrentRow(3);
    m_control->GetGridWindow()->SetFocus();
    sendKey(WXK_RETURN);
    sendKey('A', true);
    settle();
    // wx would have moved down a row and selected everything.
    EXPECT_EQ(m_control->GetCurrentRow(), 3);
    EXPECT_EQ(m_control->GetSelection().GetSelectedCount(), 0);
    // Navigation keys still move the current row.
    sendKey(WXK_DOWN);
    settle();
    EXPECT_EQ(m_control->GetCurrentRow(), 4);
}

TEST_F(GridControl, MouseSignalsCarryControlCoordinates)
{
    const wxPoint inCells = cellPoint(3, 1);
    const wxPoint control = toControl(gridWindow(), inCells);
    ASSERT_EQ(control.y, inCells.y + m_control->GetHeaderHeight());

    sendMouse(gridWindow(), wxEVT_RIGHT_DOWN, inCells);
    const std::vector<Emission> rightClick{{"button", control.x, control.y, 0, IGridControl::BUTTON_RIGHT},
                                           {"context", control.x, control.y, 0, 0}};
    EXPECT_EQ(m_emitted, rightClick);

    m_emitted.clear();
    sendMouse(gridWindow(), wxEVT_LEFT_DCLICK, inCells, true);
    settle();
    EXPECT_EQ(m_emitted, (std::vector<Emission>{
                             {"double", control.x, control.y, IGridControl::MOD_CTRL, IGridControl::BUTTON_LEFT}}));

    m_moves.clear();
    sendMouse(gridWindow(), wxEVT_MOTION, inCells);
    EXPECT_EQ(m_moves, (std::vector<Emission>{{"move", control.x, control.y, 0, IGridControl::BUTTON_NONE}}));

    // A right click on a header asks for the context menu too, at its own point.
    m_emitted.clear();
    sendMouse(*m_control->GetHeaderWindow(), wxEVT_RIGHT_DOWN, wxPoint(30, 8));
    const wxPoint header = toControl(*m_control->GetHeaderWindow(), wxPoint(30, 8));
    ASSERT_EQ(m_emitted.size(), 2u);
    EXPECT_EQ(m_emitted[1], (Emission{"context", header.x, header.y, 0, 0}));
    EXPECT_EQ(m_control->HitTest(header.x, header.y).kind, IGridControl::HIT_HEADER);
}

TEST_F(GridControl, LeftButtonSignalFollowsTheGridsOwnClick)
{
    // The subscriber sees the click's selection: a jump made from it is not undone by wx.
    struct Jumper : olmix2::subscriber_base_t {
        zindelgrid_61::KrynGrid* control;
        std::vector<int> seen;
        void onButton(int, int, int, unsigned, int button)
        {
            if (button != IGridControl::BUTTON_LEFT)
                return;
            seen.push_back(control->GetCurrentRow());
            control->SetCurrentRow(40);
            control->GetSelection().ClearSelection();
            control->GetSelection().SelectRow(40, true);
        }
    } jumper;
    jumper.control = m_control;
    m_control->m_mouseButton.connect(&jumper, &Jumper::onButton);
    sendMouse(gridWindow(), wxEVT_LEFT_DOWN, cellPoint(2, 1));
    sendMouse(gridWindow(), wxEVT_LEFT_UP, cellPoint(2, 1));
    settle();
    EXPECT_EQ(jumper.seen, (std::vector<int>{2}));
    EXPECT_EQ(m_control->GetCurrentRow(), 40);
    EXPECT_EQ(selectedRows(), (std::vector<int>{40}));
}

TEST_F(GridControl, CursorFollowsWhatTheMoveSubscriberAsks)
{
    // As the assembly view does over its jump links: the hand over one cell, the arrow elsewhere.
    struct Hand : olmix2::subscriber_base_t {
        zindelgrid_61::KrynGrid* control;
        void onMove(int, int x, int y, unsigned, int)
        {
            const IGridControl::HitTestResult hit = control->HitTest(x, y);
            control->SetCursor(hit.kind == IGridControl::HIT_CELL && hit.row == 2 && hit.column == 1
                                   ? IGridControl::CURSOR_HAND
                                   : IGridControl::CURSOR_ARROW);
        }
    } hand;
    hand.control = m_control;
    m_control->m_mouseMove.connect(&hand, &Hand::onMove);
    sendMouse(gridWindow(), wxEVT_MOTION, cellPoint(2, 1));
    EXPECT_EQ(m_control->GetCursor(), IGridControl::CURSOR_HAND);
    EXPECT_TRUE(gridWindow().GetCursor().IsOk());
    sendMouse(gridWindow(), wxEVT_MOTION, cellPoint(2, 2));
    EXPECT_EQ(m_control->GetCursor(), IGridControl::CURSOR_ARROW);
}

TEST_F(GridControl, TooltipsComeFromTheTooltipModel)
{
    // Like the target mark: an own text in the first 12 pixels of one cell, the cell's cut text
    // elsewhere.
    struct Tips : zindelgrid_61::CDefTooltipModel {
        bool HasTooltip(int row, int column) override { return !(row == 1 && column == 1); }
        std::wstring GetTooltipText(int row, int column) override
        {
            return row == 1 && column == 1 ? L"the mark" : L"";
        }
        void TooltipHook4(int row, int column, const ulmo::rectangle<double>& cell,
                          ulmo::rectangle<double>& area) override
        {
            if (row == 1 && column == 1)
                area = {cell.left, cell.top, cell.left + 12, cell.bottom};
        }
    } tips;
    m_control->SetTooltipModel(&tips);
    m_control->GetHeader().SetColumnWidth(1, 120); // "source line 4 // a comment..." is cut
    settle();
    const wxRect mark = grid().CellToRect(1, 1);
    struct Probe {
        const char* where;
        wxPoint point;
        const char* tip;
    };
    const Probe probes[] = {
        {"on the mark", grid().CalcScrolledPosition(mark.GetTopLeft() + wxPoint(5, 5)), "the mark"},
        {"beside the mark", grid().CalcScrolledPosition(mark.GetTopLeft() + wxPoint(20, 5)), ""},
        {"a cut text", cellPoint(3, 1), "source line 4 // a comment that runs on beyond the width of its column"},
        {"a text that fits", cellPoint(4, 1), ""},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.where);
        sendMouse(gridWindow(), wxEVT_MOTION, probe.point);
        EXPECT_EQ(gridWindow().GetToolTipText(), probe.tip);
    }
    sendMouse(*m_control->GetHeaderWindow(), wxEVT_MOTION, wxPoint(grid().CellToRect(0, 2).x + 5, 5));
    EXPECT_EQ(m_control->GetHeaderWindow()->GetToolTipText(), "about Time");
    m_control->SetTooltipModel(nullptr);
}

TEST_F(GridControl, AVeryLongCellTextIsMeasuredAndShownOnlyAsFarAsItIsShown)
{
    // A source line of 2 MB: the column's optimal width and the cut cell's tooltip take what the
    // cell shows of it (its first characters and "..."), and the cell paints.
    struct Model : GridTestModel {
        std::wstring line;
        std::wstring GetCellText(int row, int column) const override
        {
            if (row == 3 && column == COL_SOURCE && !line.empty())
                return line;
            return GridTestModel::GetCellText(row, column);
        }
    } model;
    install(model);
    zindelgrid_61::CDefTooltipModel tips;
    m_control->SetTooltipModel(&tips);
    zindelgrid_61::IResizingModel::IHeader& header = m_control->GetHeader();
    const int source = header.GetVisibleIndex(GridTestModel::COL_SOURCE);
    ASSERT_GE(source, 0);
    const std::wstring huge(2 * 1024 * 1024, L'x');
    const std::wstring shown = zindelfrw_61::ShownText(huge);
    ASSERT_EQ(shown, std::wstring(zindelfrw_61::kLongestShownText, L'x') + L"...");

    model.line = shown;
    const int bounded = header.GetColumnOptimalWidth(source, false);
    model.line = huge;
    EXPECT_EQ(header.GetColumnOptimalWidth(source, false), bounded);
    EXPECT_EQ(header.GetColumnOptimalWidth(source, true), bounded);

    header.SetColumnWidth(source, 300);
    settle();
    sendMouse(gridWindow(), wxEVT_MOTION, cellPoint(3, source));
    EXPECT_EQ(gridWindow().GetToolTipText(), wxString(shown));
    m_control->SetTooltipModel(nullptr);
    install(m_model);
}

TEST_F(GridControl, ResizingModelGetsTheHeaderOnceSizedAndOnAutoSize)
{
    struct Recorder : zindelgrid_61::COptimalWidthResizingModel {
        std::vector<std::pair<IHeader*, int>> inits;
        std::vector<int> optimal;
        void OnInitInt(IHeader* header, int width) override { inits.push_back({header, width}); }
        void OnSetColumnOptimalWidth(int position) override
        {
            optimal.push_back(position);
            COptimalWidthResizingModel::OnSetColumnOptimalWidth(position);
        }
    } recorder;
    m_control->SetResizingModel(&recorder);
    ASSERT_EQ(recorder.inits.size(), 1u);
    EXPECT_EQ(recorder.inits[0].first, &m_control->GetHeader());
    EXPECT_EQ(recorder.inits[0].second, grid().GetClientSize().x);

    // A double click on a column's border.
    m_control->GetHeader().SetColumnWidth(0, 200);
    wxGridSizeEvent event(grid().GetId(), wxEVT_GRID_COL_AUTO_SIZE, &grid(), 0);
    grid().GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(recorder.optimal, (std::vector<int>{0}));
    EXPECT_LT(grid().GetColSize(0), 60); // "Line" with numbers up to 100
    EXPECT_EQ(m_control->GetHeader().GetColumnWidth(0), grid().GetColSize(0));
    m_control->SetResizingModel(nullptr);
}

TEST_F(GridControl, AnOptimalWidthFitsARepeatedTextInEveryStyleItComesIn)
{
    // "Self" shows 0 .. 9 over and over; row 17 shows the "7" of row 7 in a far larger font.
    struct Model : GridTestModel {
        int bigRow = -1;
        void GetCellStyle(int row, int column, zindel_61::TextStyle& style, ulmo::_color& text, ulmo::_color& back,
                          int state) override
        {
            GridTestModel::GetCellStyle(row, column, style, text, back, state);
            if (row == bigRow && column == COL_SELF)
                style.m_pointSize = 40;
        }
    } model;
    m_control->SetModel(&model, GridTestModel::COL_SOURCE, &model.m_header, true);
    m_control->SetDrawingModel(&model);
    zindelgrid_61::IResizingModel::IHeader& header = m_control->GetHeader();
    const int self = header.GetVisibleIndex(GridTestModel::COL_SELF);
    ASSERT_GE(self, 0);
    const int plain = header.GetColumnOptimalWidth(self, false);
    model.bigRow = 17;
    const int fitted = header.GetColumnOptimalWidth(self, false);
    EXPECT_GT(fitted, plain);
    m_control->SetDrawingModel(&m_model);
    m_control->SetModel(&m_model, GridTestModel::COL_SOURCE, &m_model.m_header, true);
}

TEST_F(GridControl, AnOptimalWidthHasRoomForTheFooterText)
{
    // The footer of "Count" (a selection total) can be wider than every cell and the caption:
    // the column then gets the room a cell with that text would get.
    struct Model : GridTestModel {
        std::wstring wide;
        bool inFooter = false;
        std::wstring GetCellText(int row, int column) const override
        {
            if (!wide.empty() && !inFooter && row == 5 && column == COL_COUNT)
                return wide;
            return GridTestModel::GetCellText(row, column);
        }
        std::wstring GetFooterText(int column) const override
        {
            if (!wide.empty() && inFooter && column == COL_COUNT)
                return wide;
            return GridTestModel::GetFooterText(column);
        }
    } model;
    install(model);
    zindelgrid_61::IResizingModel::IHeader& header = m_control->GetHeader();
    const int count = header.GetVisibleIndex(GridTestModel::COL_COUNT);
    ASSERT_GE(count, 0);
    const int plain = header.GetColumnOptimalWidth(count, false);
    model.wide = L"Selected: 123456789.5 of 987654321.25";
    const int asCell = header.GetColumnOptimalWidth(count, false);
    EXPECT_GT(asCell, plain + 100);
    model.inFooter = true;
    EXPECT_EQ(header.GetColumnOptimalWidth(count, false), asCell);
    EXPECT_EQ(header.GetColumnOptimalWidth(count, true), asCell);
    install(m_model);
}

TEST_F(GridControl, ANewWidthLaysTheColumnsOutAfreshUntilTheUserSizesOne)
{
    struct Recorder : zindelgrid_61::COptimalWidthResizingModel {
        std::vector<int> inits;
        std::vector<std::pair<int, int>> updates;
        void OnInitInt(IHeader*, int width) override { inits.push_back(width); }
        void Update(int width, int oldWidth) override { updates.push_back({width, oldWidth}); }
    } recorder;
    m_control->SetResizingModel(&recorder);
    ASSERT_EQ(recorder.inits.size(), 1u);
    // The window grows before anyone touched a column: the model lays the columns out again.
    const int first = recorder.inits.back();
    m_frame->SetSize(wxSize(900, 400));
    ASSERT_TRUE(waitFor([&] { return recorder.inits.size() == 2; }));
    EXPECT_GT(recorder.inits.back(), first);
    EXPECT_EQ(recorder.inits.back(), grid().GetClientSize().x);
    EXPECT_TRUE(recorder.updates.empty());

    // Once the user has dragged a column border, a new width only updates what is there.
    wxGridSizeEvent dragged(grid().GetId(), wxEVT_GRID_COL_SIZE, &grid(), 1);
    grid().GetEventHandler()->ProcessEvent(dragged);
    const int inits = int(recorder.inits.size());
    m_frame->SetSize(wxSize(700, 400));
    ASSERT_TRUE(waitFor([&] { return !recorder.updates.empty(); }));
    EXPECT_EQ(int(recorder.inits.size()), inits);
    m_control->SetResizingModel(nullptr);
}

TEST_F(GridControl, WidthsStayWithTheirColumnsWhenTheColumnsAreRebuilt)
{
    zindelgrid_61::IResizingModel::IHeader& header = m_control->GetHeader();
    header.SetColumnWidth(2, 77); // "Time"
    // "Line" hidden: "Time" is at position 1 now and keeps its width.
    m_model.m_header.RemoveAllChildren();
    m_model.m_header.AddChild(zindelgrid_61::CHeaderVisItem(GridTestModel::COL_SOURCE, 0));
    m_model.m_header.AddChild(zindelgrid_61::CHeaderVisItem(GridTestModel::COL_TIME, 0));
    m_control->SetModel(&m_model, GridTestModel::COL_SOURCE, &m_model.m_header, true);
    ASSERT_EQ(header.GetColumnCount(), 2);
    EXPECT_EQ(header.GetColumnWidth(1), 77);

    // Shown again, the columns are where they were, "Time" still 77 wide.
    m_model.fill(100);
    m_control->SetModel(&m_model, GridTestModel::COL_SOURCE, &m_model.m_header, true);
    ASSERT_EQ(header.GetColumnCount(), 5);
    EXPECT_EQ(header.GetColumnWidth(2), 77);
    EXPECT_GT(header.GetColumnWidth(0), 10);
}

TEST_F(GridControl, SelectionSurvivesColumnsGoingAndComing)
{
    m_control->GetSelection().SelectRange(3, 5);
    m_control->SetCurrentRow(4);
    // Hidden as the pane's models do it: the tree refilled, the model installed again, the rows
    // announced.
    m_model.m_header.RemoveAllChildren();
    m_model.m_header.AddChild(zindelgrid_61::CHeaderVisItem(GridTestModel::COL_SOURCE, 0));
    m_control->SetModel(&m_model, GridTestModel::COL_SOURCE, &m_model.m_header, true);
    m_model.m_rowsChanged.emit();
    m_control->Update(IGridControl::UPDATE_ROWS);
    EXPECT_EQ(selectedRows(), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(m_control->GetCurrentRow(), 4);
    m_model.fill(100);
    m_control->SetModel(&m_model, GridTestModel::COL_SOURCE, &m_model.m_header, true);
    m_model.m_rowsChanged.emit();
    EXPECT_EQ(selectedRows(), (std::vector<int>{3, 4, 5}));
    m_control->GetSelection().ClearSelection();
    EXPECT_EQ(m_control->GetSelection().GetSelectedCount(), 0);
}

TEST_F(GridControl, ExpandLastColumnFillsTheWidth)
{
    for (int position = 0; position < 5; ++position)
        m_control->GetHeader().SetColumnWidth(position, 60);
    const int available = grid().GetClientSize().x;
    m_control->ExpandLastColumn(true);
    int sum = 0;
    for (int position = 0; position < 5; ++position)
        sum += grid().GetColSize(position);
    EXPECT_GE(sum, available);
    EXPECT_GT(grid().GetColSize(4), 60);
    m_control->ExpandLastColumn(false);
    EXPECT_EQ(grid().GetColSize(4), 60);
}

TEST_F(GridControl, CopyWritesTheSelectedRowsOfTheVisibleColumns)
{
    std::vector<std::wstring> copied;
    const zindelgrid_61::ClipboardSink before = zindelgrid_61::SetClipboardSink([&](const std::wstring& text) {
        copied.push_back(text);
        return true;
    });
    m_control->GetSelection().SelectRow(3, true);
    m_control->GetSelection().SelectRow(1, true);
    EXPECT_TRUE(
        zindelgrid_61::CopyToClipboard(m_control->GetModel(), m_control->GetHeaderRoot(), m_control->GetSelection()));
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0], L"2\tsource line 2\t87.0\t13\t1\n"
                         L"4\tsource line 4 // a comment that runs on beyond the width of its column\t61.0\t39\t3\n");

    // Nothing selected: the clipboard is left alone.
    m_control->GetSelection().ClearSelection();
    EXPECT_FALSE(
        zindelgrid_61::CopyToClipboard(m_control->GetModel(), m_control->GetHeaderRoot(), m_control->GetSelection()));
    EXPECT_EQ(copied.size(), 1u);
    zindelgrid_61::SetClipboardSink(before);
}

TEST_F(GridControl, EnabledStateIsTheWindows)
{
    EXPECT_TRUE(m_control->IsEnabled());
    m_control->SetEnabled(false);
    EXPECT_FALSE(m_control->IsEnabled());
    EXPECT_FALSE(gridWindow().IsEnabled());
    m_control->SetEnabled(true);
    EXPECT_TRUE(m_control->IsEnabled());
}

TEST_F(GridControl, DetachingTheModelEmptiesTheGrid)
{
    m_control->SetModel(nullptr, -1, nullptr, true);
    EXPECT_EQ(m_control->GetModel(), nullptr);
    EXPECT_EQ(m_control->GetHeaderRoot(), nullptr);
    EXPECT_EQ(grid().GetNumberRows(), 0);
    EXPECT_EQ(grid().GetNumberCols(), 0);
    m_control->GetWindow()->Refresh();
    settle();
    EXPECT_EQ(m_control->HitTest(10, 50).kind, IGridControl::HIT_NONE);
}

// ---- lifetime

class GridLifetime : public GridFixture {};

TEST_F(GridLifetime, DeletingTheControlDestroysItsWindow)
{
    wxWindow* window = m_control->GetWindow();
    EXPECT_EQ(m_frame->GetChildren().IndexOf(window), 0);
    delete m_control;
    EXPECT_TRUE(m_alive.expired());
    EXPECT_EQ(m_frame->GetChildren().GetCount(), 0u);
}

TEST_F(GridLifetime, DestroyingTheWindowDeletesTheControlAndItsOwnerLetsGo)
{
    zindelgrid_61::GridControlPtr owner(m_control);
    m_control->GetWindow()->Destroy();
    EXPECT_TRUE(m_alive.expired());
    EXPECT_FALSE(owner);
}

TEST_F(GridLifetime, ControlDeletedByAKeySubscriberGoesSafely)
{
    // The model owning the control may go from inside one of the control's own signals.
    struct Owner : olmix2::subscriber_base_t {
        zindelgrid_61::GridControlPtr control;
        void onKey(int, unsigned, int) { control.reset(); }
    } owner;
    owner.control.reset(m_control);
    m_control->m_keyPressed.connect(&owner, &Owner::onKey);
    sendKey('C', true);
    EXPECT_TRUE(m_alive.expired());
    settle();
    EXPECT_EQ(m_frame->GetChildren().GetCount(), 0u);
}

} // namespace
} // namespace brisel_test
