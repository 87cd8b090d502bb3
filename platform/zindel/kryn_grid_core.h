// Inside the grid control (KrynGrid): the state behind the control's interface (GridCore) and the
// wx classes it drives: the window that owns everything wx-side (GridPanel), the wxGrid
// (GridView) with its virtual table (GridTable) and cell renderer, and the footer strip. Only
// kryn_grid.cpp and kryn_grid_view.cpp include it, and the control's pixel tests.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/grid.h>
#include <wx/panel.h>

#include "olmix/signal.h"
#include "zindel/def_drawing_model.h"
#include "zindel/def_tooltip_model.h"
#include "zindel/kryn_grid.h"
#include "zindel/label_layout.h"
#include "zindel/sys_palette.h"
#include "zindel/text_style.h"

namespace zindel_61 {
class WxPainter;
}

namespace zindelgrid_61 {

class GridCore;
class GridView;
class FooterStrip;

// What wx asks of the table. The counts are the table's own, set by the control before it tells
// wx about a change, so wx and the table always agree even after the control has gone.
class GridTable final : public wxGridTableBase {
public:
    static const wxString kTypeName;

    GridCore* m_core = nullptr; // null once the control is gone
    int m_rows = 0;
    int m_cols = 0;

    int GetNumberRows() override { return m_rows; }
    int GetNumberCols() override { return m_cols; }
    bool IsEmptyCell(int, int) override { return false; }
    wxString GetValue(int row, int col) override;
    void SetValue(int, int, const wxString&) override {}
    wxString GetTypeName(int, int) override { return kTypeName; }
    wxString GetRowLabelValue(int) override { return wxString(); }
    wxString GetColLabelValue(int col) override;
};

// The window of the control: owns the table (wx does not) and links the control's lifetime to
// the window's.
class GridPanel final : public wxPanel {
public:
    GridPanel(wxWindow* parent, KrynGrid* owner);
    ~GridPanel() override;

    KrynGrid* m_owner;
    std::unique_ptr<GridTable> m_table;
};

class GridView final : public wxGrid {
public:
    GridView(wxWindow* parent, GridTable& table);

    void DrawColLabel(wxDC& dc, int col) override;
    void ScrollWindow(int dx, int dy, const wxRect* rect) override;

    int colLeft(int col) const { return GetColLeft(col); }
    int colRight(int col) const { return GetColRight(col); }
    int rowTop(int row) const { return GetRowTop(row); }
    int rowBottom(int row) const { return GetRowBottom(row); }
    // The unscrolled x of the first pixel in view.
    int scrollX() const;
    int scrollY() const;
    // The grid window's paint handler.
    void onPaintCells(GridCore& core);
    // Paints what the grid window shows into dc (a memory DC of its size: pixel tests read the
    // control's own painting there, which no other window on the display can cover).
    void renderCells(wxDC& dc);

private:
    void paintCells(GridCore& core, wxDC& dc, const wxRegion& region);

    GridTable& m_table;
};

class FooterStrip final : public wxWindow {
public:
    FooterStrip(wxWindow* parent, GridTable& table);
    // Paints the strip into dc (its paint handler's work; a memory DC of its size in tests).
    void render(wxDC& dc);

private:
    void onPaint(wxPaintEvent& event);
    GridTable& m_table;
};

// wx reports its own selection and cursor changes while the control changes rows or columns;
// this scope keeps them from reaching the subscribers as the user's. When it ends, a selection
// that changed meanwhile is announced once (unless the caller decides that itself).
class Quiet {
public:
    explicit Quiet(GridCore& core, bool announce = true);
    ~Quiet();
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    GridCore& m_core;
    bool m_announce;
};

// Forwards the models' signals to the core; one per installed model, so replacing a model ends
// exactly its connections.
class SignalLink final : public olmix2::subscriber_base_t {
public:
    explicit SignalLink(GridCore& core) : m_core(core) {}
    void rowsChanged();
    void gridChanged();
    void footerChanged();

private:
    GridCore& m_core;
};

class GridCore {
public:
    // Pixels between a cell's left edge (after the indent) and its text, and kept free at its right.
    static constexpr int kTextPadding = 4;
    static constexpr int kCellSpace = 4;
    // Indent per row level when indenting is on.
    static constexpr int kLevelIndent = 16;
    static constexpr int kMinimumWidth = 4;
    // Rows an optimal width samples beside the rows in view (allRows: the larger sample), and the
    // rows taken as "in view" before the control has a height.
    static constexpr int kSampleRows = 50;
    static constexpr int kSampleRowsAll = 500;
    static constexpr int kFirstPageRows = 40;

    struct Column {
        const IHeaderVisItem* item;
        int column; // the model column
        int kind;
        bool operator==(const Column&) const = default;
    };

    GridCore(KrynGrid& owner, zindel_61::ISysWindow& host);
    ~GridCore();

    // ---- control operations (kryn_grid.cpp)
    void setModel(IGridModel* model, int mainColumn, IHeaderVisModel* header, bool rebuild);
    void setResizingModel(IResizingModel* model);
    void setFooterModel(IFooterModel* model);
    void update(int updateType);
    void setCurrentRow(int row);
    void moveCursor();
    int visibleRowCount() const;
    // Announces a change of the selection (once per burst, from the event loop).
    void announceSelection();
    void currentRowToView();
    bool rowIsVisible(int row) const;
    void setTopRow(int row);
    int topRow() const;
    IGridControl::HitTestResult hitTest(int x, int y) const;
    void expandLastColumn(bool expand);
    void setCursor(int cursor);
    void detachFromWindow();
    void windowGone();

    void onRowsChanged();
    void onGridChanged();
    void onFooterChanged();

    // ---- header positions (the resizing model's IHeader)
    int columnCount() const { return int(m_columns.size()); }
    void setColumnWidth(int position, int width);
    int columnWidth(int position) const;
    int optimalWidth(int position, bool allRows) const;
    int modelIndex(int position) const;
    int visibleIndex(int modelColumn) const;

    // ---- selection (ISelection)
    std::vector<std::pair<int, int>> selectedBlocks() const;
    int selectedCount() const;
    bool isRowSelected(int row) const;
    bool nextSelectedRow(int& row) const;
    void selectRow(int row, bool select);
    void selectRange(int first, int last);
    void clearSelection();

    // Runs f (which emits a signal) with the control's lifetime watched; false when the control
    // was deleted meanwhile: then nothing of it may be touched any more.
    template <class F> bool guarded(F&& f)
    {
        const std::weak_ptr<void> alive = m_owner.GetLifetimeToken();
        ++m_handlerDepth;
        f();
        if (alive.expired())
            return false;
        --m_handlerDepth;
        return true;
    }

    // ---- wx side (kryn_grid_view.cpp)
    void createWindows(wxWindow* host);
    void bindEvents();
    wxString cellValue(int row, int position) const;
    wxString caption(int position) const;
    void drawCell(wxDC& dc, const wxRect& rect, int row, int position, bool selected);
    void drawHeaderCell(wxDC& dc, const wxRect& rect, int position);
    void paintFooter(wxDC& dc, const wxSize& size);
    // An area of the grid window outside the cells (1: right of the columns, 2: below the rows),
    // in the window's unscrolled coordinates.
    void drawArea(wxDC& dc, int which, const wxRect& rect);
    void onHorizontalScroll();
    // The rectangle of a window inside the control, in control coordinates.
    wxRect controlRect(const wxWindow* window) const;
    wxPoint toControl(const wxWindow* window, const wxPoint& point) const;
    void refreshAll();
    void refreshRows();

    KrynGrid& m_owner;

    // Installed models; none is owned.
    IGridModel* m_model = nullptr;
    int m_mainColumn = -1;
    IHeaderVisModel* m_header = nullptr;
    IDrawingModel* m_drawing = nullptr;
    IResizingModel* m_resizing = nullptr;
    IFooterModel* m_footer = nullptr;
    ITooltipModel* m_tooltip = nullptr;
    CDefDrawingModel m_defaultDrawing;
    CDefTooltipModel m_defaultTooltip;
    std::unique_ptr<SignalLink> m_modelLink;
    std::unique_ptr<SignalLink> m_footerLink;

    // The columns on show, by position; widths by model column, kept across rebuilds.
    std::vector<Column> m_columns;
    std::map<int, int> m_widths;
    bool m_resizingReady = false;
    int m_lastWidth = 0;
    // Whether the user has sized a column since the resizing model was set: until then a new
    // width lays the columns out afresh (the first size a window gets is rarely its last).
    bool m_sizedByUser = false;
    bool m_expandLastColumn = false;

    int m_currentRow = -1;
    int m_headerStyle = 0;
    int m_navigationStyle = 0;
    bool m_useIndent = true;
    int m_centralExtent = 0;
    int m_cursor = IGridControl::CURSOR_ARROW;
    zindel_61::TextStyle m_defaultStyle;
    int m_lineHeight = 0;
    int m_rowHeight = 0;
    int m_headerHeight = 0;

    // wx raises events of its own while the control changes rows, columns or the cursor; they
    // are not the user's.
    int m_internal = 0;
    int m_muteSelection = 0;
    bool m_selectionDirty = false;
    bool m_selectionPending = false;
    bool m_focused = false;
    // Event handlers running; the window is not deleted under them.
    int m_handlerDepth = 0;
    mutable zindelfrw_61::CLabelLayout m_layout;

    GridPanel* m_panel = nullptr;
    GridTable* m_table = nullptr;
    GridView* m_grid = nullptr;
    FooterStrip* m_footerStrip = nullptr;

private:
    void setRowCount(int count);
    void syncColumns(bool force);
    void rebuildColumns(std::vector<Column> columns);
    void applyWidth(int position, int width);
    void applyExpandLastColumn();
    void initResizing();
    void onSize(wxSizeEvent& event);
    void onSelectCell(wxGridEvent& event);
    void onRangeSelected(wxGridRangeSelectEvent& event);
    void onKeyDown(wxKeyEvent& event);
    void onGridMouse(wxMouseEvent& event);
    void onHeaderMouse(wxMouseEvent& event);
    void onFooterMouse(wxMouseEvent& event);
    void onColSize(wxGridSizeEvent& event);
    void onColAutoSize(wxGridSizeEvent& event);
    void onColMove(wxGridEvent& event);
    void finishColumnMove(int col);
    void contextMenu(const wxWindow* window, const wxPoint& point);
    // The button signal, now or after wx's own handling of the click; false when the control
    // went during the emission.
    bool emitButton(const wxWindow* window, const wxMouseEvent& event, int button, bool later);
    void updateTooltip(wxWindow* window, const wxPoint& controlPoint);
    bool headerEdgeIsFixed(const wxMouseEvent& event) const;
    int availableWidth() const;
    unsigned modifiers(const wxKeyboardState& state) const;
    zindel_61::IPainter& measuringPainter() const;
    IDrawingModel& drawing() { return m_drawing ? *m_drawing : m_defaultDrawing; }
    ITooltipModel& tooltip() { return m_tooltip ? *m_tooltip : m_defaultTooltip; }
    void cellColours(bool selected, ulmo::_color& text, ulmo::_color& back) const;
    void drawText(zindel_61::IPainter& painter, const ulmo::rectangle<double>& area, const std::wstring& text,
                  int alignment) const;
    bool cellTextCut(int row, int position) const;

    class Selection final : public ISelection {
    public:
        explicit Selection(GridCore& core) : m_core(core) {}
        int GetSelectedCount() const override { return m_core.selectedCount(); }
        bool IsRowSelected(int row) const override { return m_core.isRowSelected(row); }
        bool GetNextSelectedRow(int& row) const override { return m_core.nextSelectedRow(row); }
        void SelectRow(int row, bool select) override { m_core.selectRow(row, select); }
        void SelectRange(int first, int last) override { m_core.selectRange(first, last); }
        void ClearSelection() override { m_core.clearSelection(); }

    private:
        GridCore& m_core;
    };

    class Header final : public IResizingModel::IHeader {
    public:
        explicit Header(GridCore& core) : m_core(core) {}
        int GetColumnCount() const override { return m_core.columnCount(); }
        void SetColumnWidth(int position, int width) override { m_core.setColumnWidth(position, width); }
        int GetColumnWidth(int position) const override { return m_core.columnWidth(position); }
        int GetColumnOptimalWidth(int position, bool allRows) const override
        {
            return m_core.optimalWidth(position, allRows);
        }
        int GetModelIndex(int position) const override { return m_core.modelIndex(position); }
        int GetVisibleIndex(int modelColumn) const override { return m_core.visibleIndex(modelColumn); }

    private:
        GridCore& m_core;
    };

public:
    Selection m_selection{*this};
    Header m_headerAdapter{*this};
};

} // namespace zindelgrid_61
