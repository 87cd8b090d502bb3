// The grid control's wx side: its windows, the painting of cells, headers, footer and the areas
// outside the cells through the drawing models, and the translation of wx's keyboard, mouse,
// selection and column events into the control's signals and the models' calls.
#include <algorithm>
#include <cmath>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/sizer.h>

#include "ulmo/colour.h"
#include "zindel/alignment.h"
#include "zindel/c_header_drawer.h"
#include "zindel/kryn_grid_core.h"
#include "zindel/sys_window.h"
#include "zindel/wx_painter.h"

namespace zindelgrid_61 {

using zindel_61::SysPalette;

namespace {

// Looks a colour up by its SysPalette index in the shared system palette. The file's default
// window, text, highlight and frame colours all come through here.
ulmo::_color paletteColour(int index)
{
    return zindel_61::GetSysPalette().GetColour(index);
}

// Only red, green and blue are carried over, so wx always receives an opaque colour; any other
// fields of the colour are dropped.
wxColour toWx(const ulmo::_color& colour)
{
    return wxColour(colour.red, colour.green, colour.blue);
}

// Every wx handler reaches the control through the table, which outlives the windows and forgets
// the control when it goes; an event for a control that is gone takes wx's own course.
template <class Event> auto route(GridTable* table, void (GridCore::*method)(Event&))
{
    // The lambda captures the table, not the control, so it finds the control anew at each event.
    // Once the control is gone, m_core is null and Skip hands the event to wx's default handling.
    return [table, method](Event& event) {
        if (GridCore* core = table->m_core)
            (core->*method)(event);
        else
            event.Skip();
    };
}

// The button-down events (with the double click and moves when asked) of a window to one handler.
template <class Handler> void bindMouse(wxWindow* window, const Handler& handler, bool movesAndDoubleClicks)
{
    // The three button-down events are always bound. The footer passes false here, so it never
    // sees double clicks or moves.
    window->Bind(wxEVT_LEFT_DOWN, handler);
    window->Bind(wxEVT_RIGHT_DOWN, handler);
    window->Bind(wxEVT_MIDDLE_DOWN, handler);
    if (movesAndDoubleClicks) {
        window->Bind(wxEVT_LEFT_DCLICK, handler);
        window->Bind(wxEVT_MOTION, handler);
    }
}

// Paints every cell through the control (the drawing model decides what it looks like).
class CellRenderer final : public wxGridCellRenderer {
public:
    // Clone hands the same table reference to every copy wx makes, so all renderers reach the same
    // control.
    explicit CellRenderer(GridTable& table) : m_table(table) {}

    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override
    {
        // Falls back to wx's plain renderer once the control has detached from the table.
        if (GridCore* core = m_table.m_core)
            core->drawCell(dc, rect, row, col, isSelected);
        else
            wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
    }
    // Reports the grid's default column width and row height whatever the cell holds. Column
    // sizing is done by the control itself in onColAutoSize, not from this size.
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr&, wxDC&, int, int) override
    {
        return wxSize(grid.GetDefaultColSize(), grid.GetDefaultRowSize());
    }
    wxGridCellRenderer* Clone() const override { return new CellRenderer(m_table); }

private:
    // A reference to the panel-owned table, which the grid's renderers rely on staying alive while
    // the grid exists.
    GridTable& m_table;
};

} // namespace

// ---- the wx classes

const wxString GridTable::kTypeName = wxS("zindel-cell");

// Returns an empty text when no control is attached. Range checks and the mapping from position to
// model column happen in cellValue.
wxString GridTable::GetValue(int row, int col)
{
    return m_core ? m_core->cellValue(row, col) : wxString();
}

// Returns an empty caption when no control is attached; otherwise caption maps the position
// through the control's column list.
wxString GridTable::GetColLabelValue(int col)
{
    return m_core ? m_core->caption(col) : wxString();
}

// m_owner is the control that this panel deletes in its destructor; the panel is the owning end of
// that pair.
GridPanel::GridPanel(wxWindow* parent, KrynGrid* owner)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE), m_owner(owner)
{
}

// m_owner is taken into a local and cleared first, so the panel no longer points at the control
// while the control is told its window is going and then deleted.
GridPanel::~GridPanel()
{
    KrynGrid* owner = m_owner;
    m_owner = nullptr;
    if (owner)
        owner->m_core->windowGone();
    // The grid reads its table until it is destroyed: the children go first.
    DestroyChildren();
    // The table is released only after DestroyChildren, because the grid child reads it until it
    // is destroyed. Reversing these two steps would leave the grid reading a freed table.
    m_table.reset();
    // The window tree destroyed the control's window: the control goes with it.
    delete owner;
}

// wxWANTS_CHARS makes wx deliver keys such as Enter and Tab to the grid, so onKeyDown sees them
// instead of dialog navigation.
GridView::GridView(wxWindow* parent, GridTable& table)
    : wxGrid(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxBORDER_NONE), m_table(table)
{
}

// The header rectangle is built from the column's left edge, its width and the full header height,
// and then handed to the control's header drawing.
void GridView::DrawColLabel(wxDC& dc, int col)
{
    if (GridCore* core = m_table.m_core)
        core->drawHeaderCell(dc, wxRect(GetColLeft(col), 0, GetColWidth(col), GetColLabelSize()), col);
    else
        wxGrid::DrawColLabel(dc, col);
}

// Only horizontal scrolling notifies the control, because the footer lines up with the columns
// sideways but is unaffected by vertical scrolling.
void GridView::ScrollWindow(int dx, int dy, const wxRect* rect)
{
    wxGrid::ScrollWindow(dx, dy, rect);
    if (dx != 0)
        if (GridCore* core = m_table.m_core)
            core->onHorizontalScroll();
}

// Unscrolling the window origin (0,0) gives the logical coordinate at the window's left edge,
// which is the horizontal scroll offset in pixels. For example, scrolled by 120 px gives x = 120.
int GridView::scrollX() const
{
    int x = 0, y = 0;
    CalcUnscrolledPosition(0, 0, &x, &y);
    return x;
}

// Same as scrollX for the vertical axis. With rows of 21 px and three rows scrolled off, y = 63.
int GridView::scrollY() const
{
    int x = 0, y = 0;
    CalcUnscrolledPosition(0, 0, &x, &y);
    return y;
}

// The wxPaintDC must be made inside the paint event. PrepareDCFor applies the scroll origin, so
// cells are drawn in logical grid coordinates and only those in the update region are repainted.
void GridView::onPaintCells(GridCore& core)
{
    wxWindow* window = GetGridWindow();
    wxPaintDC dc(window);
    PrepareDCFor(dc, m_gridWin);
    paintCells(core, dc, window->GetUpdateRegion());
}

// Paints the whole visible client area into any DC, for example a memory DC, rather than just a
// paint event's update region. It does nothing once the control is gone.
void GridView::renderCells(wxDC& dc)
{
    if (GridCore* core = m_table.m_core) {
        const wxSize size = GetGridWindow()->GetClientSize();
        PrepareDCFor(dc, m_gridWin);
        paintCells(*core, dc, wxRegion(0, 0, size.x, size.y));
    }
}

// Cells, outside areas and lines are painted in that order, so the grid lines end up over the cell
// backgrounds.
void GridView::paintCells(GridCore& core, wxDC& dc, const wxRegion& region)
{
    // wx's own painting of the grid window, with the areas outside the cells left to the drawing
    // model.
    wxWindow* window = GetGridWindow();
    // CalcCellsExposed lists the cells that intersect the region; only those are drawn.
    const wxGridCellCoordsArray cells = CalcCellsExposed(region, m_gridWin);
    DrawGridCellArea(dc, cells);

    // Left, top, right and bottom are the visible window in logical coordinates. For example, a
    // window 500×400 scrolled by (0,63) gives 0..500 and 63..463.
    const wxSize size = window->GetClientSize();
    const int left = scrollX(), top = scrollY();
    const int right = left + size.x, bottom = top + size.y;
    // With no columns or no rows, the edge is 0, so the whole visible area counts as outside.
    const int columnsRight = m_numCols > 0 ? GetColRight(m_numCols - 1) : 0;
    const int rowsBottom = m_numRows > 0 ? GetRowBottom(m_numRows - 1) : 0;
    // Area 1 is the strip right of the last column, at full visible height. wxRect from two points
    // includes both corners, hence the -1. With columns ending at 420 and a right edge of 500, it
    // covers x 420..499.
    if (right > columnsRight)
        core.drawArea(dc, 1, wxRect(wxPoint(columnsRight, top), wxPoint(right - 1, bottom - 1)));
    // Area 2 lies below the last row and stops at the last column's edge, so the corner is painted
    // once, as part of area 1. With rows ending at 300 it covers y 300..bottom-1 and x left..419.
    // It is skipped when no column is visible.
    if (bottom > rowsBottom && std::min(right, columnsRight) > left)
        core.drawArea(dc, 2, wxRect(wxPoint(left, rowsBottom), wxPoint(std::min(right, columnsRight) - 1, bottom - 1)));

    DrawAllGridWindowLines(dc, region, m_gridWin);
}

// wxBG_STYLE_PAINT tells wx that the paint handler covers the whole background, so no erase
// happens first. Full repaint on resize keeps the column texts aligned when the width changes.
FooterStrip::FooterStrip(wxWindow* parent, GridTable& table)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
      m_table(table)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &FooterStrip::onPaint, this);
}

// A wxPaintDC is required inside a paint handler; all drawing goes through render.
void FooterStrip::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    render(dc);
}

// When no control is attached, nothing is drawn.
void FooterStrip::render(wxDC& dc)
{
    if (GridCore* core = m_table.m_core)
        core->paintFooter(dc, GetClientSize());
}

// ---- building the windows

void GridCore::createWindows(wxWindow* host)
{
    // The panel owns the table through a unique_ptr, and m_table is only a borrowed pointer.
    // Setting m_core links the table back to this control for every routed event and paint.
    m_panel = new GridPanel(host, &m_owner);
    m_panel->m_table = std::make_unique<GridTable>();
    m_table = m_panel->m_table.get();
    m_table->m_core = this;

    {
        // Rows fit the taller of the default and the fixed-pitch font (the views' text columns).
        wxBitmap bitmap(1, 1);
        // A 1×1 memory bitmap gives a DC for measuring text only; nothing is drawn to it.
        wxMemoryDC dc(bitmap);
        zindel_61::WxPainter painter(dc);
        zindel_61::TextStyle fixed = m_defaultStyle;
        fixed.m_family = zindel_61::TextStyle::FAMILY_FIXED;
        // "Mg" spans an ascender and a descender, so its height covers a full line in each font.
        const double height = std::max(painter.GetTextSize(m_defaultStyle, L"Mg", -1, true, true).height,
                                       painter.GetTextSize(fixed, L"Mg", -1, true, true).height);
        // Rounding up keeps text from being clipped by a fraction of a pixel.
        m_lineHeight = int(std::ceil(height));
    }
    // For example, a 15 px line gives 21 px rows and a 36 px header.
    m_rowHeight = m_lineHeight + 6;
    // Room for a caption and, in metric headers, the model's legend in the lower third.
    m_headerHeight = m_lineHeight * 2 + 6;

    m_grid = new GridView(m_panel, *m_table);
    // One vertical scroll unit is one row: the top row is the scroll position.
    m_grid->SetScrollLineY(m_rowHeight);
    // The table is not handed to wx to own, because the panel's unique_ptr frees it after the grid
    // is gone. Selection works on whole rows.
    m_grid->SetTable(m_table, false, wxGrid::wxGridSelectRows);
    // Cells of type kTypeName are painted by CellRenderer. The text editor is only registered,
    // since editing is disabled next.
    m_grid->RegisterDataType(GridTable::kTypeName, new CellRenderer(*m_table), new wxGridCellTextEditor);
    m_grid->EnableEditing(false);
    m_grid->SetRowLabelSize(0);
    m_grid->SetColLabelSize(m_headerHeight);
    // Passing true resizes any existing rows as well as setting the default.
    m_grid->SetDefaultRowSize(m_rowHeight, true);
    m_grid->SetColMinimalAcceptableWidth(kMinimumWidth);
    m_grid->DisableDragRowSize();
    m_grid->DisableDragGridSize();
    m_grid->EnableDragColMove(true);
    // The generic header window is the one that calls DrawColLabel, which GridView overrides for
    // the control's own header drawing.
    m_grid->UseNativeColHeader(false);
    m_grid->SetDefaultCellOverflow(false);
    // The current row is drawn by the control, not as wx's cell cursor.
    m_grid->SetCellHighlightPenWidth(0);
    m_grid->SetCellHighlightROPenWidth(0);
    m_grid->SetDefaultCellBackgroundColour(toWx(paletteColour(SysPalette::SYS_WINDOW)));
    m_grid->SetLabelBackgroundColour(toWx(paletteColour(SysPalette::SYS_BUTTON_FACE)));
    // Grid lines use the shadow colour lightened by 55, so they stay fainter than the row frames
    // drawn in drawCell.
    m_grid->SetGridLineColour(toWx(ulmo::lightenHsl(paletteColour(SysPalette::SYS_SHADOW), 55)));
    // A vertical scroll bar that is always there keeps the width the columns share steady.
    m_grid->ShowScrollbars(wxSHOW_SB_DEFAULT, wxSHOW_SB_ALWAYS);

    m_footerStrip = new FooterStrip(m_panel, *m_table);
    // The extra pixel is the shadow line paintFooter draws across the top of the strip.
    m_footerStrip->SetMinSize(wxSize(-1, m_rowHeight + 1));

    // The grid takes all spare height and the footer keeps its minimum height below it.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND);
    sizer->Add(m_footerStrip, 0, wxEXPAND);
    m_panel->SetSizer(sizer);

    // The panel joins the host's existing sizer, or fills a new one when the host has none, so it
    // stretches with the host either way.
    if (wxSizer* hostSizer = host->GetSizer()) {
        hostSizer->Add(m_panel, 1, wxEXPAND);
    } else {
        auto* fill = new wxBoxSizer(wxVERTICAL);
        fill->Add(m_panel, 1, wxEXPAND);
        host->SetSizer(fill);
    }
    host->Layout();
}

void GridCore::bindEvents()
{
    // This needs the windows from createWindows. Every handler captures only the table pointer, so
    // events that arrive after the control is gone fall through to wx.
    GridTable* table = m_table;
    m_grid->Bind(wxEVT_SIZE, route(table, &GridCore::onSize));
    m_grid->Bind(wxEVT_GRID_SELECT_CELL, route(table, &GridCore::onSelectCell));
    m_grid->Bind(wxEVT_GRID_RANGE_SELECTED, route(table, &GridCore::onRangeSelected));
    m_grid->Bind(wxEVT_KEY_DOWN, route(table, &GridCore::onKeyDown));
    m_grid->Bind(wxEVT_GRID_COL_SIZE, route(table, &GridCore::onColSize));
    m_grid->Bind(wxEVT_GRID_COL_AUTO_SIZE, route(table, &GridCore::onColAutoSize));
    m_grid->Bind(wxEVT_GRID_COL_MOVE, route(table, &GridCore::onColMove));

    wxWindow* cells = m_grid->GetGridWindow();
    GridView* view = m_grid;
    // This replaces wx's own paint handler for the cell window, so that the areas outside the
    // cells go through the drawing model.
    cells->Bind(wxEVT_PAINT, [table, view](wxPaintEvent& event) {
        if (GridCore* core = table->m_core)
            view->onPaintCells(*core);
        else
            event.Skip();
    });
    bindMouse(cells, route(table, &GridCore::onGridMouse), true);
    // Skip comes first so wx keeps its own focus handling. Rows are then repainted because the
    // selection and frame colours depend on m_focused.
    auto focus = [table](wxFocusEvent& event) {
        event.Skip();
        if (GridCore* core = table->m_core) {
            core->m_focused = event.GetEventType() == wxEVT_SET_FOCUS;
            core->refreshRows();
        }
    };
    cells->Bind(wxEVT_SET_FOCUS, focus);
    cells->Bind(wxEVT_KILL_FOCUS, focus);

    wxWindow* header = m_grid->GetGridColLabelWindow();
    bindMouse(header, route(table, &GridCore::onHeaderMouse), true);
    // The footer gets only button downs, with no moves, so it offers no tooltips.
    bindMouse(m_footerStrip, route(table, &GridCore::onFooterMouse), false);
}

// ---- what wx asks of the table

wxString GridCore::cellValue(int row, int position) const
{
    // A position is a visible column index; m_columns maps it to the model's column. Any position
    // or row out of range gives an empty text.
    if (!m_model || row < 0 || row >= m_model->GetRowCount() || position < 0 || position >= columnCount())
        return wxString();
    return wxString(m_model->GetCellText(row, m_columns[std::size_t(position)].column));
}

wxString GridCore::caption(int position) const
{
    // Out-of-range positions and a missing model give an empty caption.
    if (!m_model || position < 0 || position >= columnCount())
        return wxString();
    return wxString(m_model->GetColumnCaption(m_columns[std::size_t(position)].column));
}

// ---- painting

void GridCore::cellColours(bool selected, ulmo::_color& text, ulmo::_color& back) const
{
    // Unselected cells use window colours, and focused selections use highlight colours. A
    // selection without focus keeps the normal text colour on a highlight lightened by 65.
    if (!selected) {
        text = paletteColour(SysPalette::SYS_WINDOW_TEXT);
        back = paletteColour(SysPalette::SYS_WINDOW);
    } else if (m_focused) {
        text = paletteColour(SysPalette::SYS_HIGHLIGHT_TEXT);
        back = paletteColour(SysPalette::SYS_HIGHLIGHT);
    } else {
        // A selection without the focus stays visible, quieter.
        text = paletteColour(SysPalette::SYS_WINDOW_TEXT);
        back = ulmo::lightenHsl(paletteColour(SysPalette::SYS_HIGHLIGHT), 65);
    }
}

// Text starts kTextPadding in from the left and stops kCellSpace before the right edge. It is
// skipped when the text is empty or when nothing of that width is left.
void GridCore::drawText(zindel_61::IPainter& painter, const ulmo::rectangle<double>& area, const std::wstring& text,
                        int alignment) const
{
    if (text.empty())
        return;
    const ulmo::rectangle<int> rect{int(area.left) + kTextPadding, int(area.top), int(area.right) - kCellSpace,
                                    int(area.bottom)};
    if (rect.right <= rect.left)
        return;
    zindelfrw_61::DrawLabel(painter, rect, text, alignment, 0, nullptr, -1, m_layout, L" \n");
}

void GridCore::drawCell(wxDC& dc, const wxRect& rect, int row, int position, bool selected)
{
    // The painter's origin is the cell's corner, so everything below draws in local coordinates
    // from 0 to width and 0 to height.
    zindel_61::WxPainter painter(dc, rect.x, rect.y);
    const double width = rect.width, height = rect.height;
    // Rows or positions beyond the model, as well as a missing model, are filled with the window
    // colour only.
    if (!m_model || row >= m_model->GetRowCount() || position >= columnCount()) {
        painter.SetBrush(paletteColour(SysPalette::SYS_WINDOW), zindel_61::IPainter::BRUSH_SOLID);
        painter.FillRect(0, 0, width, height);
        return;
    }
    const int column = m_columns[std::size_t(position)].column;
    // State bits tell the model whether the cell is selected, in the current row, and whether the
    // grid has focus.
    const int state = (selected ? IDrawingModel::STATE_SELECTED : 0) |
                      (row == m_currentRow ? IDrawingModel::STATE_CURRENT : 0) |
                      (m_focused ? IDrawingModel::STATE_FOCUSED : 0);
    IDrawingModel& model = drawing();

    zindel_61::TextStyle style = m_defaultStyle;
    ulmo::_color text, back;
    cellColours(selected, text, back);
    // The model may change the font, text colour and background, starting from the palette
    // defaults just set.
    model.GetCellStyle(row, column, style, text, back, state);

    // The clip keeps both the model's drawing and the text inside this cell.
    painter.SetClip(0, 0, width, height);
    painter.SetBrush(back, zindel_61::IPainter::BRUSH_SOLID);
    painter.FillRect(0, 0, width, height);

    // Outline indent is the row level times kLevelIndent, for example level 2 gives
    // 2×kLevelIndent. The model may adjust it; the content area then starts that far in.
    double indent = m_useIndent ? m_model->GetRowLevel(row) * kLevelIndent : 0;
    model.GetCellIndent(row, column, state, indent);
    const ulmo::rectangle<double> content{indent, 0, width, height};
    painter.SetFont(style);
    painter.SetTextColour(text);
    bool drawDefault = true;
    // The model may draw the cell itself and clear drawDefault to suppress the plain text.
    model.DrawCell(painter, content, row, column, state, drawDefault);
    if (drawDefault) {
        // Font and colour are set again because the model's drawing may have changed them.
        painter.SetFont(style);
        painter.SetTextColour(text);
        drawText(painter, content, ShownCellText(*m_model, row, column), m_model->GetCellAlignment(row, column));
    }
    bool decorationDefault = true;
    // Decoration covers the whole cell, including the indent, and is drawn after the content.
    model.DrawCellDecoration(painter, {0, 0, width, height}, row, column, state, decorationDefault);

    // Top and bottom lines go on every cell, the left line only on the first position and the
    // right line only on the last, so the pieces join into one rectangle around the row.
    if (state & IDrawingModel::STATE_CURRENT) {
        // A frame around the whole current row, one cell at a time.
        ulmo::_color frame = paletteColour(SysPalette::SYS_HIGHLIGHT);
        // The frame is the shadow colour without focus, and the plain highlight when focused but
        // not selected. On a focused selection it is the highlight darkened to 60%, so a component
        // of 200 becomes 120 and stays visible on the highlight background.
        if (!m_focused)
            frame = paletteColour(SysPalette::SYS_SHADOW);
        else if (selected)
            frame = {std::uint8_t(frame.red * 6 / 10), std::uint8_t(frame.green * 6 / 10),
                     std::uint8_t(frame.blue * 6 / 10), 255, 0};
        painter.SetBrush(frame, zindel_61::IPainter::BRUSH_SOLID);
        painter.FillRect(0, 0, width, 1);
        painter.FillRect(0, height - 1, width, height);
        if (position == 0)
            painter.FillRect(0, 0, 1, height);
        if (position == columnCount() - 1)
            painter.FillRect(width - 1, 0, width, height);
    }
    painter.ResetClip();
}

void GridCore::drawHeaderCell(wxDC& dc, const wxRect& rect, int position)
{
    // As in drawCell, the painter works in header-cell coordinates and the clip keeps all drawing
    // inside the cell.
    zindel_61::WxPainter painter(dc, rect.x, rect.y);
    const ulmo::rectangle<double> area{0, 0, double(rect.width), double(rect.height)};
    painter.SetClip(area.left, area.top, area.right, area.bottom);
    // Positions past the columns, such as the header space beyond the last column, get a plain
    // button-face fill.
    if (!m_model || position < 0 || position >= columnCount()) {
        painter.SetBrush(paletteColour(SysPalette::SYS_BUTTON_FACE), zindel_61::IPainter::BRUSH_SOLID);
        painter.FillRect(area.left, area.top, area.right, area.bottom);
        painter.ResetClip();
        return;
    }
    painter.SetFont(m_defaultStyle);
    painter.SetTextColour(paletteColour(SysPalette::SYS_BUTTON_TEXT));
    // The drawer is built on each paint with the owner's current sort column and direction, so
    // sort marks follow the latest sort.
    CHeaderDrawer drawer(m_model, m_owner.GetSortColumn(), m_owner.IsSortAscending());
    const IHeaderVisItem& item = *m_columns[std::size_t(position)].item;
    bool drawDefault = true;
    // The drawing model may paint the header cell and clear drawDefault. Otherwise the drawer
    // paints its default parts, then the first area, then the content.
    drawing().DrawHeaderCell(painter, area, item, drawer, drawDefault);
    if (drawDefault) {
        drawer.DrawDefaultParts(painter, area, item);
        drawer.DrawFirstArea(painter, drawer.GetFirstArea(area, item), item);
        drawer.DrawContent(painter, drawer.GetContentArea(area, item), item);
    }
    painter.ResetClip();
}

void GridCore::drawArea(wxDC& dc, int which, const wxRect& rect)
{
    // No offset is applied: the DC is already prepared for scrolling, so the area stays in logical
    // grid coordinates.
    zindel_61::WxPainter painter(dc);
    // The inclusive wxRect becomes right and bottom edges one past the last pixel. For example, x
    // 420..499 gives left 420 and right 500.
    const ulmo::rectangle<double> area{double(rect.x), double(rect.y), double(rect.GetRight() + 1),
                                       double(rect.GetBottom() + 1)};
    bool drawDefault = true;
    // which is 1 for the strip right of the columns and 2 for the area below the rows. Without a
    // model, the plain fill is used.
    if (m_model) {
        if (which == 1)
            drawing().DrawAreaBackground1(painter, area, 0, 0, drawDefault);
        else
            drawing().DrawAreaBackground2(painter, area, 0, 0, drawDefault);
    }
    if (drawDefault) {
        painter.SetBrush(paletteColour(SysPalette::SYS_WINDOW), zindel_61::IPainter::BRUSH_SOLID);
        painter.FillRect(area.left, area.top, area.right, area.bottom);
    }
}

void GridCore::paintFooter(wxDC& dc, const wxSize& size)
{
    zindel_61::WxPainter painter(dc);
    // The strip is first filled with button face, with a one-pixel shadow line across its top.
    const double width = size.x, height = size.y;
    painter.SetBrush(paletteColour(SysPalette::SYS_BUTTON_FACE), zindel_61::IPainter::BRUSH_SOLID);
    painter.FillRect(0, 0, width, height);
    painter.SetBrush(paletteColour(SysPalette::SYS_SHADOW), zindel_61::IPainter::BRUSH_SOLID);
    painter.FillRect(0, 0, width, 1);
    if (!m_model || !m_grid)
        return;
    // Column edges are grid coordinates, so the scroll offset is subtracted. A column at 100..180
    // with a scroll of 50 sits at 50..130 in the strip.
    const int scroll = m_grid->scrollX();
    for (int position = 0; position < columnCount(); ++position) {
        const double left = m_grid->colLeft(position) - scroll;
        const double right = m_grid->colRight(position) - scroll;
        // Columns wholly outside the strip are skipped.
        if (right <= 0 || left >= width)
            continue;
        painter.SetBrush(paletteColour(SysPalette::SYS_SHADOW), zindel_61::IPainter::BRUSH_SOLID);
        // Each visible column gets a separator on its last pixel, even when there is no footer
        // model.
        painter.FillRect(right - 1, 1, right, height);
        if (!m_footer)
            continue;
        const int column = m_columns[std::size_t(position)].column;
        painter.SetFont(m_defaultStyle);
        painter.SetTextColour(paletteColour(SysPalette::SYS_BUTTON_TEXT));
        // The text area starts below the top line and stops before the separator.
        drawText(painter, {left, 1, right - 1, height}, m_footer->GetFooterText(column),
                 m_footer->GetFooterAlignment(column));
    }
}

void GridCore::onHorizontalScroll()
{
    // Only the footer needs this, because wx scrolls the header together with the cells.
    if (m_footerStrip)
        m_footerStrip->Refresh();
}

void GridCore::refreshAll()
{
    // The footer is created together with the grid in createWindows, so once the grid exists the
    // footer is refreshed without a check.
    if (!m_grid)
        return;
    m_grid->GetGridWindow()->Refresh();
    m_grid->GetGridColLabelWindow()->Refresh();
    m_footerStrip->Refresh();
}

// Repaints the cell window only; the header and footer do not depend on the current row or focus.
void GridCore::refreshRows()
{
    if (m_grid)
        m_grid->GetGridWindow()->Refresh();
}

zindel_61::IPainter& GridCore::measuringPainter() const
{
    // Text is measured with a painter for the grid window, so widths match what the cells draw.
    return zindel_61::CreateWrapperForWx(m_grid->GetGridWindow())->GetPainter();
}

// The text is measured in the unselected state, with no state bits, using the model's style and
// indent. It counts as cut when it needs more than the column's width. For example, with indent 0,
// padding and space of 4 each and text 90 px wide, 98 > 96 means a 96 px column cuts it.
bool GridCore::cellTextCut(int row, int position) const
{
    const int column = m_columns[std::size_t(position)].column;
    zindel_61::TextStyle style = m_defaultStyle;
    ulmo::_color text, back;
    cellColours(false, text, back);
    IDrawingModel& model = const_cast<GridCore*>(this)->drawing();
    model.GetCellStyle(row, column, style, text, back, 0);
    double indent = m_useIndent ? m_model->GetRowLevel(row) * kLevelIndent : 0;
    model.GetCellIndent(row, column, 0, indent);
    const double textWidth =
        measuringPainter().GetTextSize(style, ShownCellText(*m_model, row, column), -1, true, true).width;
    return indent + kTextPadding + textWidth + kCellSpace > m_grid->GetColSize(position);
}

// ---- events

unsigned GridCore::modifiers(const wxKeyboardState& state) const
{
    // Builds the control's modifier bits from wx's keyboard state.
    unsigned mods = 0;
    if (state.ShiftDown())
        mods |= IGridControl::MOD_SHIFT;
    if (state.ControlDown())
        mods |= IGridControl::MOD_CTRL;
    if (state.AltDown())
        mods |= IGridControl::MOD_ALT;
    return mods;
}

void GridCore::onKeyDown(wxKeyEvent& event)
{
    // Enter and numpad Enter both become 13, and lower-case letters are raised to upper case, so
    // 'c' (99) arrives as 'C' (67) whatever the Shift state.
    const unsigned mods = modifiers(event);
    int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)
        key = 13;
    else if (key >= 'a' && key <= 'z')
        key -= 'a' - 'A';
    // When guarded reports false, the event is neither skipped nor handled further.
    if (!guarded([&] { m_owner.m_keyPressed.emit(0, mods, key); }))
        return;
    // Enter and the Ctrl/Alt letter keys are the subscribers' (open, copy, select all); wx's
    // grid would move the cursor or select everything itself.
    if (key == 13)
        return;
    // Ctrl or Alt with a letter is kept from wx. Other keys, such as arrows and paging, go on to
    // wx's grid.
    if ((mods & (IGridControl::MOD_CTRL | IGridControl::MOD_ALT)) && key >= 'A' && key <= 'Z')
        return;
    event.Skip();
}

// Skip comes first so wx still moves its cursor. While m_internal is positive, the change is left
// to the control's own code and nothing is announced.
void GridCore::onSelectCell(wxGridEvent& event)
{
    event.Skip();
    if (m_internal > 0)
        return;
    // The user moved wx's cursor (click, arrow keys): the current row follows.
    if (event.GetRow() >= 0 && event.GetRow() < m_table->m_rows) {
        m_currentRow = event.GetRow();
        refreshRows();
    }
    announceSelection();
}

// Range selections only announce; they do not move the current row.
void GridCore::onRangeSelected(wxGridRangeSelectEvent& event)
{
    event.Skip();
    announceSelection();
}

// The point is converted into control coordinates. With later set, the signal runs after wx has
// processed the click, and the call reports true at once; otherwise it returns guarded's result.
bool GridCore::emitButton(const wxWindow* window, const wxMouseEvent& event, int button, bool later)
{
    const wxPoint point = toControl(window, event.GetPosition());
    const unsigned mods = modifiers(event);
    auto emit = [point, mods, button](GridCore& core) {
        return core.guarded([&] { core.m_owner.m_mouseButton.emit(0, point.x, point.y, mods, button); });
    };
    if (!later)
        return emit(*this);
    GridTable* table = m_table;
    // The deferred call again goes through the table, so a control deleted in between is not
    // reached.
    m_panel->CallAfter([table, emit] {
        if (GridCore* core = table->m_core)
            emit(*core);
    });
    return true;
}

void GridCore::contextMenu(const wxWindow* window, const wxPoint& point)
{
    // Like the button signal, the context menu reports its point in control coordinates.
    const wxPoint at = toControl(window, point);
    guarded([&] { m_owner.m_contextMenu.emit(0, at.x, at.y); });
}

void GridCore::onGridMouse(wxMouseEvent& event)
{
    wxWindow* window = m_grid->GetGridWindow();
    const wxEventType type = event.GetEventType();
    // Move events report the first held button in the order left, right, middle. The tooltip is
    // only updated when the move signal succeeds.
    if (type == wxEVT_MOTION) {
        event.Skip();
        const wxPoint point = toControl(window, event.GetPosition());
        const int button = event.LeftIsDown()     ? IGridControl::BUTTON_LEFT
                           : event.RightIsDown()  ? IGridControl::BUTTON_RIGHT
                           : event.MiddleIsDown() ? IGridControl::BUTTON_MIDDLE
                                                  : IGridControl::BUTTON_NONE;
        const unsigned mods = modifiers(event);
        if (!guarded([&] { m_owner.m_mouseMove.emit(0, point.x, point.y, mods, button); }))
            return;
        updateTooltip(window, point);
    } else if (type == wxEVT_LEFT_DOWN) {
        // The left click is skipped to wx first and signalled later, so subscribers see the row wx
        // has just made current.
        event.Skip();
        emitButton(window, event, IGridControl::BUTTON_LEFT, true);
    } else if (type == wxEVT_LEFT_DCLICK) {
        event.Skip();
        const wxPoint point = toControl(window, event.GetPosition());
        const unsigned mods = modifiers(event);
        GridTable* table = m_table;
        // Double clicks are always deferred, for the same reason as the single left click.
        m_panel->CallAfter([table, point, mods] {
            if (GridCore* core = table->m_core)
                core->guarded([&] {
                    core->m_owner.m_mouseDoubleClick.emit(0, point.x, point.y, mods, IGridControl::BUTTON_LEFT);
                });
        });
    } else if (type == wxEVT_MIDDLE_DOWN) {
        event.Skip();
        // The middle button is signalled at once, and wx still gets the event.
        emitButton(window, event, IGridControl::BUTTON_MIDDLE, false);
    } else if (type == wxEVT_RIGHT_DOWN) {
        // The right button is the subscribers' alone (the context menu); wx does nothing with it.
        window->SetFocus();
        if (emitButton(window, event, IGridControl::BUTTON_RIGHT, false))
            contextMenu(window, event.GetPosition());
    } else {
        event.Skip();
    }
}

// Works only once the resizing model is ready. The scroll offset turns the window x into a grid x.
// XToEdgeOfCol gives the column whose border is under the pointer, or a negative value when no
// border is there.
bool GridCore::headerEdgeIsFixed(const wxMouseEvent& event) const
{
    if (!m_resizing || !m_resizingReady)
        return false;
    const int position = m_grid->XToEdgeOfCol(event.GetX() + m_grid->scrollX());
    return position >= 0 && position < columnCount() && !m_resizing->IsColumnResizable(position);
}

void GridCore::onHeaderMouse(wxMouseEvent& event)
{
    // This handles the column header window; its points are converted from header coordinates.
    wxWindow* window = m_grid->GetGridColLabelWindow();
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_RIGHT_DOWN) {
        // A right click in the header moves focus to the cell window, then signals as in the
        // cells.
        m_grid->GetGridWindow()->SetFocus();
        if (emitButton(window, event, IGridControl::BUTTON_RIGHT, false))
            contextMenu(window, event.GetPosition());
        return;
    }
    // A column the resizing model keeps fixed offers no border to drag (wx would resize it).
    if ((type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK || (type == wxEVT_MOTION && !event.Dragging())) &&
        headerEdgeIsFixed(event)) {
        if (type == wxEVT_MOTION)
            window->SetCursor(wxNullCursor);
        return;
    }
    event.Skip();
    if (type == wxEVT_LEFT_DOWN)
        emitButton(window, event, IGridControl::BUTTON_LEFT, true);
    else if (type == wxEVT_MIDDLE_DOWN)
        emitButton(window, event, IGridControl::BUTTON_MIDDLE, false);
    else if (type == wxEVT_MOTION && !event.Dragging())
        updateTooltip(window, toControl(window, event.GetPosition()));
}

void GridCore::onFooterMouse(wxMouseEvent& event)
{
    const wxEventType type = event.GetEventType();
    // Only button downs are bound on the footer, so anything that is neither left nor right is the
    // middle button.
    const int button = type == wxEVT_LEFT_DOWN    ? IGridControl::BUTTON_LEFT
                       : type == wxEVT_RIGHT_DOWN ? IGridControl::BUTTON_RIGHT
                                                  : IGridControl::BUTTON_MIDDLE;
    event.Skip();
    // The context menu is offered only for the right button, and only when its signal succeeds.
    if (emitButton(m_footerStrip, event, button, false) && type == wxEVT_RIGHT_DOWN)
        contextMenu(m_footerStrip, event.GetPosition());
}

void GridCore::updateTooltip(wxWindow* window, const wxPoint& point)
{
    std::wstring text;
    // Hit testing uses control coordinates, the same as the point passed in.
    const IGridControl::HitTestResult hit = hitTest(point.x, point.y);
    auto inside = [&](const ulmo::rectangle<double>& area) {
        return point.x >= area.left && point.x < area.right && point.y >= area.top && point.y < area.bottom;
    };
    if (m_model && hit.kind == IGridControl::HIT_CELL) {
        ITooltipModel& tips = tooltip();
        // An explicit text holds in its area; otherwise a cut cell text shows in full, as far as
        // any cell shows a text.
        const std::wstring own = tips.GetTooltipText(hit.row, hit.column);
        // TooltipHook4 may narrow the cell rectangle to the area where the model's own text
        // applies.
        ulmo::rectangle<double> area = hit.rect;
        tips.TooltipHook4(hit.row, hit.column, hit.rect, area);
        if (!own.empty()) {
            if (inside(area))
                text = own;
        } else if (tips.HasTooltip(hit.row, hit.column) && cellTextCut(hit.row, visibleIndex(hit.column))) {
            text = ShownCellText(*m_model, hit.row, hit.column);
        }
    } else if (m_model && hit.kind == IGridControl::HIT_HEADER) {
        const int position = visibleIndex(hit.column);
        ulmo::rectangle<double> area = hit.rect;
        std::wstring own;
        // The tooltip model may supply a header text with its own area. Otherwise the model's
        // column tooltip is used, without an area check.
        if (m_tooltip && position >= 0 &&
            m_tooltip->GetHeaderTooltip(point.x, point.y, *m_columns[std::size_t(position)].item, hit.rect, area,
                                        own)) {
            if (inside(area))
                text = own;
        } else {
            text = m_model->GetColumnTooltip(hit.column);
        }
    }
    const wxString wanted(text);
    // An unchanged text leaves the window's tooltip alone; an empty text removes it.
    if (window->GetToolTipText() == wanted)
        return;
    if (wanted.empty())
        window->UnsetToolTip();
    else
        window->SetToolTip(wanted);
}

void GridCore::onSize(wxSizeEvent& event)
{
    event.Skip();
    const int width = availableWidth();
    // Resizing is set up the first time there is a width, and again on width changes until the
    // user sizes a column. After that, width changes go to Update with the old width, for example
    // Update(900, 800).
    if (m_resizing && width > 0 && (!m_resizingReady || (!m_sizedByUser && width != m_lastWidth))) {
        initResizing();
    } else if (m_resizing && m_resizingReady && width > 0 && width != m_lastWidth) {
        const int old = m_lastWidth;
        m_lastWidth = width;
        m_resizing->Update(width, old);
    }
    // The footer is refreshed on every size event, because the column edges it draws may have
    // moved.
    applyExpandLastColumn();
    m_footerStrip->Refresh();
}

void GridCore::onColSize(wxGridSizeEvent& event)
{
    event.Skip();
    const int position = event.GetRowOrCol();
    if (position < 0 || position >= columnCount())
        return;
    // The width is stored by model column, so it stays with the column when columns move.
    // m_sizedByUser then stops onSize from redoing the layout.
    m_widths[m_columns[std::size_t(position)].column] = m_grid->GetColSize(position);
    m_sizedByUser = true;
    applyExpandLastColumn();
    m_footerStrip->Refresh();
}

void GridCore::onColAutoSize(wxGridSizeEvent& event)
{
    // Handled here in every case: wx's own sizing would fit the caption only.
    const int position = event.GetRowOrCol();
    if (position < 0 || position >= columnCount())
        return;
    // No Skip here, so a double click on the border of a column the resizing model keeps fixed
    // does nothing.
    if (m_resizing && !m_resizing->IsColumnResizable(position))
        return;
    m_sizedByUser = true;
    // With a ready resizing model the model picks the width; otherwise the column gets its optimal
    // width directly.
    if (m_resizing && m_resizingReady)
        guarded([&] { m_resizing->OnSetColumnOptimalWidth(position); });
    else
        setColumnWidth(position, optimalWidth(position, false));
}

void GridCore::onColMove(wxGridEvent& event)
{
    const int position = event.GetCol();
    // Moves are vetoed for out-of-range columns and for columns the resizing model does not allow
    // to move.
    if (position < 0 || position >= columnCount() || (m_resizing && !m_resizing->IsColumnMovable(position, position))) {
        event.Veto();
        return;
    }
    event.Skip();
    // wx moves the column after this event; the header tree follows once it has.
    GridTable* table = m_table;
    m_panel->CallAfter([table, position] {
        if (GridCore* core = table->m_core)
            core->finishColumnMove(position);
    });
}

void GridCore::finishColumnMove(int moved)
{
    // The column count may have changed before this deferred call runs, so the moved position is
    // checked again.
    if (!m_grid || moved >= columnCount())
        return;
    const int count = columnCount();
    // target is where wx put the moved column. shown records the visible order as items before
    // that order is reset.
    const int target = m_grid->GetColPos(moved);
    std::vector<const IHeaderVisItem*> shown(std::size_t(count), nullptr);
    for (int position = 0; position < count; ++position)
        shown[std::size_t(position)] = m_columns[std::size_t(m_grid->GetColAt(position))].item;
    {
        // wx's column order stays the identity: positions are the header tree's order.
        Quiet quiet(*this);
        // Quiet holds back the selection and size handlers while wx's order returns to the
        // identity, so positions go back to matching m_columns.
        m_grid->ResetColPos();
    }
    refreshAll();
    if (target == moved || (m_resizing && !m_resizing->IsColumnMovable(moved, target)))
        return;

    // A header item moves among its siblings only: find the sibling the column now stands before
    // (or after, at the end of its siblings' run).
    IHeaderVisItem* dragged = const_cast<IHeaderVisItem*>(m_columns[std::size_t(moved)].item);
    IHeaderVisItem* parent = dragged->GetParent();
    if (!parent)
        return;
    // Climbs from the item to the ancestor that is a direct child of parent, and gives that
    // child's index, or -1 when the item lies outside parent.
    auto siblingIndex = [parent](const IHeaderVisItem* item) {
        for (const IHeaderVisItem* i = item; i; i = i->GetParent())
            if (i->GetParent() == parent)
                for (int index = 0; index < parent->GetChildCount(); ++index)
                    if (parent->GetChildConst(index) == i)
                        return index;
        return -1;
    };
    const int from = siblingIndex(dragged);
    // The new index is that of the column now after the target. If there is none, it is one past
    // the column before it. For example, with children A, B, C and C dragged to position 0, shown
    // is C, A, B, A's index is 0, and MoveChild(2, 0) follows.
    int to = target + 1 < count ? siblingIndex(shown[std::size_t(target + 1)]) : -1;
    if (to < 0 && target > 0) {
        const int before = siblingIndex(shown[std::size_t(target - 1)]);
        to = before < 0 ? -1 : before + 1;
    }
    if (from < 0 || to < 0)
        return;
    parent->MoveChild(from, to);
    // The column list is rebuilt from the reordered header tree, then all three windows repaint.
    syncColumns(true);
    refreshAll();
}

} // namespace zindelgrid_61
