// The grid control's painting under Xvfb: cells drawn through the drawing model into a memory DC,
// the states the model is told, the areas outside the cells, the footer strip following the
// columns, and a large model of which only the rows in view are ever drawn.
#include <gmock/gmock.h>

#include <cstdlib>
#include <map>

#include "grid_fixture.h"
#include "zindel/sys_palette.h"

namespace brisel_test {
namespace {

using zindelgrid_61::IDrawingModel;
using zindelgrid_61::IGridControl;

bool near(const ulmo::_color& a, const ulmo::_color& b, int tolerance = 8)
{
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

MATCHER_P(IsColour, colour, "")
{
    *result_listener << "is " << int(arg.red) << "," << int(arg.green) << "," << int(arg.blue);
    return near(arg, colour);
}

class GridPaint : public GridFixture {
protected:
    // The cells (no labels) rendered by wx into a memory DC through the control's renderer.
    wxImage renderWithWx(int lastRow)
    {
        // The cells' own size (grid lines included): Render scales to fit any other.
        int width = 0;
        for (int position = 0; position < 5; ++position)
            width += grid().GetColSize(position);
        wxBitmap bitmap(width, (lastRow + 1) * m_control->GetRowHeight(0));
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        grid().Render(dc, wxPoint(0, 0), bitmap.GetSize(), wxGridCellCoords(0, 0), wxGridCellCoords(lastRow, 4),
                      wxGRID_DRAW_CELL_LINES | wxGRID_DRAW_SELECTION);
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    }
};

// The first and one past the last x of the bar colour along the middle of a cell.
std::pair<int, int> barExtent(const wxImage& image, const wxRect& cell)
{
    const int y = cell.y + cell.height / 2;
    int first = -1, end = -1;
    for (int x = cell.x; x <= cell.GetRight(); ++x)
        if (near(GridFixture::pixel(image, x, y), GridTestModel::kBarColour)) {
            if (first < 0)
                first = x;
            end = x + 1;
        }
    return {first, end};
}

TEST_F(GridPaint, ModelsBackgroundAndBarAtTheExpectedPixels)
{
    for (int position = 0; position < 5; ++position)
        m_control->GetHeader().SetColumnWidth(position, 104);
    const wxImage image = renderWithWx(3);
    // Rows 0 and 2: "Time" 50 and 24; the bar starts 2 pixels in and spans that share of the
    // width less 4.
    for (int row : {0, 2}) {
        SCOPED_TRACE(row);
        const wxRect time = grid().CellToRect(row, 2);
        const int length = (time.width - 4) * GridTestModel::timeOf(row) / 100;
        const auto [first, end] = barExtent(image, time);
        EXPECT_EQ(first, time.x + 2);
        EXPECT_NEAR(end, time.x + 2 + length, 1);
        EXPECT_THAT(pixel(image, end + 3, time.y + time.height / 2), IsColour(GridTestModel::kTimeBackground));
        EXPECT_THAT(pixel(image, time.GetRight() - 1, time.y + time.height / 2),
                    IsColour(GridTestModel::kTimeBackground));
    }
    // Other cells keep the window colour.
    const wxRect count = grid().CellToRect(1, 3);
    EXPECT_THAT(pixel(image, count.x + 2, count.y + 2),
                IsColour(zindel_61::GetSysPalette().GetColour(zindel_61::SysPalette::SYS_WINDOW)));
}

TEST_F(GridPaint, SelectedCellsAreProposedTheHighlightAndTheModelIsToldTheState)
{
    struct States : GridTestModel {
        std::map<int, int> stateOfRow;
        void GetCellStyle(int row, int column, zindel_61::TextStyle& style, ulmo::_color& text, ulmo::_color& back,
                          int state) override
        {
            stateOfRow[row] = state;
            GridTestModel::GetCellStyle(row, column, style, text, back, state);
        }
    } model;
    install(model);
    gridWindow().SetFocus();
    m_control->GetSelection().SelectRow(2, true);
    m_control->SetCurrentRow(4);
    settle();
    model.stateOfRow.clear();
    const wxImage image = renderWithWx(5);
    EXPECT_EQ(model.stateOfRow[1] & ~IDrawingModel::STATE_FOCUSED, 0);
    EXPECT_EQ(model.stateOfRow[2] & ~IDrawingModel::STATE_FOCUSED, IDrawingModel::STATE_SELECTED);
    EXPECT_EQ(model.stateOfRow[4] & ~IDrawingModel::STATE_FOCUSED, IDrawingModel::STATE_CURRENT);

    // A selected "Time" cell keeps the grid's highlight (the model changes unselected ones only).
    const zindel_61::SysPalette& palette = zindel_61::GetSysPalette();
    const ulmo::_color highlight = model.stateOfRow[2] & IDrawingModel::STATE_FOCUSED
                                       ? palette.GetColour(zindel_61::SysPalette::SYS_HIGHLIGHT)
                                       : ulmo::lightenHsl(palette.GetColour(zindel_61::SysPalette::SYS_HIGHLIGHT), 65);
    const wxRect selected = grid().CellToRect(2, 2);
    EXPECT_THAT(pixel(image, selected.GetRight() - 2, selected.y + 2), IsColour(highlight));
    m_control->SetModel(&m_model, GridTestModel::COL_SOURCE, &m_model.m_header, true);
    install(m_model);
}

TEST_F(GridPaint, AreasOutsideTheCellsAreTheDrawingModels)
{
    struct Areas : GridTestModel {
        void DrawAreaBackground1(zindel_61::IPainter& painter, const ulmo::rectangle<double>& rect, int, int,
                                 bool& drawDefault) override
        {
            painter.SetBrush({200, 0, 0, 255, 0}, zindel_61::IPainter::BRUSH_SOLID);
            painter.FillRect(rect.left, rect.top, rect.right, rect.bottom);
            drawDefault = false;
        }
        void DrawAreaBackground2(zindel_61::IPainter&, const ulmo::rectangle<double>&, int, int,
                                 bool& drawDefault) override
        {
            drawDefault = true; // the grid fills it
        }
    } model;
    model.fill(3);
    install(model);
    for (int position = 0; position < 5; ++position)
        m_control->GetHeader().SetColumnWidth(position, 60);
    settle(100);
    const wxImage image = renderCells();
    const int right = grid().CellToRect(0, 4).GetRight() + 1;
    const int below = grid().CellToRect(2, 0).GetBottom() + 1;
    EXPECT_THAT(pixel(image, right + 20, 5), IsColour(ulmo::_color{200, 0, 0, 255, 0}));
    EXPECT_THAT(pixel(image, 30, below + 20),
                IsColour(zindel_61::GetSysPalette().GetColour(zindel_61::SysPalette::SYS_WINDOW)));
    m_control->SetModel(&m_model, GridTestModel::COL_SOURCE, &m_model.m_header, true);
    install(m_model);
}

// The footer strip draws a separator at the right edge of each column.
std::vector<int> separators(const wxImage& footer)
{
    const ulmo::_color shadow = zindel_61::GetSysPalette().GetColour(zindel_61::SysPalette::SYS_SHADOW);
    std::vector<int> found;
    const int y = footer.GetHeight() / 2;
    for (int x = 0; x < footer.GetWidth(); ++x)
        if (near(GridFixture::pixel(footer, x, y), shadow, 2) &&
            near(GridFixture::pixel(footer, x, footer.GetHeight() - 2), shadow, 2))
            found.push_back(x);
    return found;
}

TEST_F(GridPaint, FooterFollowsColumnResizeAndHorizontalScroll)
{
    zindelgrid_61::IResizingModel::IHeader& header = m_control->GetHeader();
    for (int position = 0; position < 5; ++position)
        header.SetColumnWidth(position, 100 + 10 * position);
    settle(100);
    EXPECT_EQ(separators(renderFooter()), (std::vector<int>{99, 209, 329, 459, 599}));

    header.SetColumnWidth(0, 150);
    settle(100);
    EXPECT_EQ(separators(renderFooter()), (std::vector<int>{149, 259, 379, 509}));

    // Scrolled right by some pixels, the separators move left by as many.
    grid().Scroll(3, -1);
    settle(100);
    const int shift = grid().GetViewStart().x * grid().GetScrollLineX();
    ASSERT_GT(shift, 0);
    const std::vector<int> after = separators(renderFooter());
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0], 149 - shift);

    // A footer text shows where its column is: "Total" (right aligned in "Source").
    const IGridControl::HitTestResult hit =
        m_control->HitTest(259 - shift - 10, m_control->GetWindow()->GetClientSize().y - 5);
    EXPECT_EQ(hit.kind, IGridControl::HIT_FOOTER);
    EXPECT_EQ(hit.column, GridTestModel::COL_SOURCE);
}

class GridLarge : public GridFixture {
protected:
    GridLarge() : GridFixture(100000) {}
};

TEST_F(GridLarge, DrawsOnlyTheRowsInView)
{
    const int visible = gridWindow().GetClientSize().y / m_control->GetRowHeight(0) + 1;
    ASSERT_FALSE(m_model.m_drawnRows.empty());
    EXPECT_LE(*m_model.m_drawnRows.rbegin(), visible);

    // Installing the model anew reads a bounded number of texts, whatever the row count.
    m_model.resetCounters();
    m_control->SetModel(nullptr, -1, nullptr, true);
    install(m_model);
    settle();
    EXPECT_LT(m_model.m_cellTextCalls, 5 * 1000);

    m_model.resetCounters();
    m_control->SetTopRow(50000);
    settle();
    ASSERT_FALSE(m_model.m_drawnRows.empty());
    EXPECT_GE(*m_model.m_drawnRows.begin(), 50000);
    EXPECT_LE(*m_model.m_drawnRows.rbegin(), 50000 + visible);
    EXPECT_LT(m_model.m_cellTextCalls, 5 * 2 * visible);
}

TEST_F(GridPaint, Screenshot)
{
    // Not a check: with GRID_SCREENSHOT set, saves a picture of the control to look at.
    const char* path = std::getenv("GRID_SCREENSHOT");
    if (!path)
        GTEST_SKIP();
    m_frame->SetSize(760, 420);
    m_control->GetSelection().SelectRange(2, 3);
    m_control->SetCurrentRow(3);
    gridWindow().SetFocus();
    settle(200);
    captureFromDisplay(*m_control->GetWindow()).SaveFile(path, wxBITMAP_TYPE_PNG);
}

} // namespace
} // namespace brisel_test
