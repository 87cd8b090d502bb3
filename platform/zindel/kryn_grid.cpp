// The grid control's state and its interface: models, rows, columns, selection, widths and the hit
// test. The wx windows, painting and event handling are in kryn_grid_view.cpp.
#include "zindel/kryn_grid.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "zindel/c_header_drawer.h"
#include "zindel/desktop_system.h"
#include "zindel/kryn_grid_core.h"
#include "zindel/system.h"
#include "zindel/visible_columns.h"

namespace zindelgrid_61 {

// Raises both counters rather than setting flags, so scopes nest: while m_muteSelection is above
// zero, announceSelection only marks the selection dirty, and m_internal marks the wx events
// raised meanwhile as the control's own.
Quiet::Quiet(GridCore& core, bool announce) : m_core(core), m_announce(announce)
{
    ++m_core.m_internal;
    ++m_core.m_muteSelection;
}

// Lowers the counters in the reverse order of the constructor. Only the outermost scope, the one
// that brings m_muteSelection back to 0, announces, and only when a change was held back during
// the scope. With announce false the caller decides, as onRowsChanged does by comparing the blocks
// before and after.
Quiet::~Quiet()
{
    --m_core.m_muteSelection;
    --m_core.m_internal;
    if (m_announce && m_core.m_muteSelection == 0 && m_core.m_selectionDirty)
        m_core.announceSelection();
}

// ---- KrynGrid

KrynGrid::KrynGrid(zindel_61::ISysWindow& host) : m_core(std::make_unique<GridCore>(*this, host)) {}

// Resetting the core runs GridCore's destructor, which drops the model links and then destroys or
// schedules the destruction of the wx window.
KrynGrid::~KrynGrid()
{
    // Detaching touches neither the models nor their virtual functions: a model deletes its
    // control from its destructor, when its derived parts are gone.
    m_core.reset();
}

void KrynGrid::SetModel(IGridModel* model, int mainColumn, IHeaderVisModel* header, bool rebuild)
{
    m_core->setModel(model, mainColumn, header, rebuild);
}

// A null model is allowed: drawing() then falls back to the default drawing model. Styles and
// colours may change with the model, so everything is repainted.
void KrynGrid::SetDrawingModel(IDrawingModel* model)
{
    m_core->m_drawing = model;
    m_core->refreshAll();
}

void KrynGrid::SetResizingModel(IResizingModel* model)
{
    m_core->setResizingModel(model);
}

void KrynGrid::SetFooterModel(IFooterModel* model)
{
    m_core->setFooterModel(model);
}

// No repaint: the tooltip model is only read when a tooltip is asked for, and null falls back to
// the default tooltip model.
void KrynGrid::SetTooltipModel(ITooltipModel* model)
{
    m_core->m_tooltip = model;
}

IGridModel* KrynGrid::GetModel() const
{
    return m_core->m_model;
}

// Without a grid model there is no header root, even when a header tree was passed to SetModel.
IHeaderVisItem* KrynGrid::GetHeaderRoot() const
{
    return m_core->m_model ? m_core->m_header : nullptr;
}

void KrynGrid::Update(int updateType)
{
    m_core->update(updateType);
}

void KrynGrid::SetCurrentRow(int row)
{
    m_core->setCurrentRow(row);
}

int KrynGrid::GetCurrentRow() const
{
    return m_core->m_currentRow;
}

void KrynGrid::CurrentRowToView()
{
    m_core->currentRowToView();
}

bool KrynGrid::RowIsVisible(int row) const
{
    return m_core->rowIsVisible(row);
}

// Every row has the same height, so the row argument is ignored.
int KrynGrid::GetRowHeight(int /*row*/) const
{
    return m_core->m_rowHeight;
}

void KrynGrid::SetTopRow(int row)
{
    m_core->setTopRow(row);
}

int KrynGrid::GetTopRow() const
{
    return m_core->topRow();
}

ISelection& KrynGrid::GetSelection()
{
    return m_core->m_selection;
}

const ISelection& KrynGrid::GetSelection() const
{
    return m_core->m_selection;
}

IGridControl::HitTestResult KrynGrid::HitTest(int x, int y) const
{
    return m_core->hitTest(x, y);
}

void KrynGrid::SetHeaderStyle(int style)
{
    m_core->m_headerStyle = style;
}

int KrynGrid::GetHeaderHeight() const
{
    return m_core->m_headerHeight;
}

void KrynGrid::ExpandLastColumn(bool expand)
{
    m_core->expandLastColumn(expand);
}

void KrynGrid::SetNavigationStyle(int style)
{
    m_core->m_navigationStyle = style;
}

void KrynGrid::UseIndent(bool indent)
{
    m_core->m_useIndent = indent;
    m_core->refreshAll();
}

void KrynGrid::SetCentralColumnExtent(int extent)
{
    m_core->m_centralExtent = extent;
}

int KrynGrid::GetCellSpace() const
{
    return GridCore::kCellSpace;
}

// Once the window is gone this does nothing, and IsEnabled below reports false.
void KrynGrid::SetEnabled(bool enabled)
{
    if (m_core->m_panel)
        m_core->m_panel->Enable(enabled);
}

bool KrynGrid::IsEnabled() const
{
    return m_core->m_panel && m_core->m_panel->IsEnabled();
}

void KrynGrid::SetCursor(int cursor)
{
    m_core->setCursor(cursor);
}

// The adapter forwards every call to the core's column functions, by position.
IResizingModel::IHeader& KrynGrid::GetHeader()
{
    return m_core->m_headerAdapter;
}

int KrynGrid::GetCursor() const
{
    return m_core->m_cursor;
}

wxWindow* KrynGrid::GetWindow() const
{
    return m_core->m_panel;
}

wxGrid* KrynGrid::GetGrid() const
{
    return m_core->m_grid;
}

wxWindow* KrynGrid::GetGridWindow() const
{
    return m_core->m_grid ? m_core->m_grid->GetGridWindow() : nullptr;
}

wxWindow* KrynGrid::GetHeaderWindow() const
{
    return m_core->m_grid ? m_core->m_grid->GetGridColLabelWindow() : nullptr;
}

wxWindow* KrynGrid::GetFooterWindow() const
{
    return m_core->m_footerStrip;
}

// ---- GridCore: life

GridCore::GridCore(KrynGrid& owner, zindel_61::ISysWindow& host) : m_owner(owner)
{
    // Runs before GetCurrentSystem is asked for the default text style on the next line.
    zindel_61::installDesktopSystem();
    m_defaultStyle = zindel_61::GetCurrentSystem().GetDefaultTextStyle();
    // The windows must exist before bindEvents can bind handlers to them.
    createWindows(host.GetWindow());
    bindEvents();
}

GridCore::~GridCore()
{
    detachFromWindow();
}

// The signal links go first, so a model emitting from now on no longer reaches this core. The
// table's and the panel's back pointers are cut before the window goes, so anything wx still runs
// on them, such as a queued selection announcement that reads m_table->m_core, finds no core. The
// members are nulled before Destroy, so nothing reached from there sees a half-detached window.
void GridCore::detachFromWindow()
{
    m_modelLink.reset();
    m_footerLink.reset();
    m_model = nullptr;
    m_header = nullptr;
    m_drawing = nullptr;
    m_resizing = nullptr;
    m_footer = nullptr;
    m_tooltip = nullptr;
    if (!m_panel)
        return;
    m_table->m_core = nullptr;
    m_panel->m_owner = nullptr;
    GridPanel* panel = m_panel;
    m_panel = nullptr;
    m_grid = nullptr;
    m_footerStrip = nullptr;
    m_table = nullptr;
    // m_handlerDepth is raised by guarded() while a signal is emitted from an event handler.
    if (m_handlerDepth > 0) {
        // Deleted from inside one of its own event handlers: wx still uses the window when the
        // handler returns, so it goes a little later, hidden and cut off from the control.
        panel->Hide();
        panel->CallAfter([panel] { panel->Destroy(); });
    } else {
        panel->Destroy();
    }
}

// The window went first: only the wx pointers are dropped, the models and their links stay.
// m_table may already be null when this runs twice.
void GridCore::windowGone()
{
    if (m_table)
        m_table->m_core = nullptr;
    m_panel = nullptr;
    m_grid = nullptr;
    m_footerStrip = nullptr;
    m_table = nullptr;
}

// Each link forwards straight to its core; destroying the link ends the connections made through
// it.
void SignalLink::rowsChanged()
{
    m_core.onRowsChanged();
}

void SignalLink::gridChanged()
{
    m_core.onGridChanged();
}

void SignalLink::footerChanged()
{
    m_core.onFooterChanged();
}

// ---- models

void GridCore::setModel(IGridModel* model, int mainColumn, IHeaderVisModel* header, bool rebuild)
{
    // A different header alone keeps the current row and selection but forces a column rebuild.
    // Example: same model, new header gives modelChanged false, headerChanged true, so
    // syncColumns(true) runs.
    const bool modelChanged = model != m_model;
    const bool headerChanged = header != m_header;
    if (modelChanged) {
        m_modelLink.reset();
        m_model = model;
        if (model) {
            m_modelLink = std::make_unique<SignalLink>(*this);
            model->m_rowsChanged.connect(m_modelLink.get(), &SignalLink::rowsChanged);
            model->m_gridChanged.connect(m_modelLink.get(), &SignalLink::gridChanged);
        }
        // Row numbers of another model mean nothing here.
        m_currentRow = -1;
        // Clearing happens inside a Quiet scope: selection changes wx reports here are held back
        // and announced once when the scope ends.
        if (m_grid) {
            Quiet quiet(*this);
            m_grid->ClearSelection();
        }
    }
    m_mainColumn = mainColumn;
    m_header = header;
    // The default style is read again on each SetModel, so a changed system style reaches the next
    // measurement.
    m_defaultStyle = zindel_61::GetCurrentSystem().GetDefaultTextStyle();
    // Without a window only the pointers are stored.
    if (!m_grid)
        return;
    setRowCount(model ? model->GetRowCount() : 0);
    // A current row past the new end is dropped: row 10 with 8 rows becomes -1.
    if (m_currentRow >= m_table->m_rows)
        m_currentRow = -1;
    // Unforced, syncColumns rebuilds only when the visible columns differ from the ones on show.
    syncColumns(rebuild || modelChanged || headerChanged);
    refreshAll();
}

// Initialisation waits for a grid with a positive width; until then m_resizingReady stays false
// and new columns are not sized through the model.
void GridCore::setResizingModel(IResizingModel* model)
{
    m_resizing = model;
    m_resizingReady = false;
    m_sizedByUser = false;
    if (model && availableWidth() > 0)
        initResizing();
}

// The width passed to Init is kept in m_lastWidth; the last column is then stretched again, since
// the model may have set every width.
void GridCore::initResizing()
{
    m_resizingReady = true;
    m_lastWidth = availableWidth();
    m_resizing->Init(&m_headerAdapter, m_lastWidth);
    applyExpandLastColumn();
    refreshAll();
}

// Installing the same footer model again keeps its link and only repaints the strip.
void GridCore::setFooterModel(IFooterModel* model)
{
    if (model != m_footer) {
        m_footerLink.reset();
        m_footer = model;
        if (model) {
            m_footerLink = std::make_unique<SignalLink>(*this);
            model->m_footerChanged.connect(m_footerLink.get(), &SignalLink::footerChanged);
        }
    }
    if (m_footerStrip)
        m_footerStrip->Refresh();
}

void GridCore::update(int updateType)
{
    if (!m_grid)
        return;
    // Only the UPDATE_ROWS bit touches rows and columns; any other update just repaints.
    if (updateType & IGridControl::UPDATE_ROWS) {
        const int rows = m_model ? m_model->GetRowCount() : 0;
        setRowCount(rows);
        if (m_currentRow >= rows)
            m_currentRow = -1;
        syncColumns(false);
    }
    refreshAll();
}

void GridCore::onRowsChanged()
{
    if (!m_model || !m_grid)
        return;
    // The model's translator is current only during this emission: move the current row and
    // the selection now.
    const int rows = m_model->GetRowCount();
    // The current row follows its translation: row 5 moved to 7 with only 6 rows is clamped to 5;
    // a negative translation drops it.
    int current = m_currentRow;
    if (current >= 0) {
        bool removed = false;
        current = m_model->TranslateIndex(current, &removed);
        if (current < 0 || rows == 0)
            current = -1;
        else if (current >= rows)
            current = rows - 1;
    }
    // Each selected row is translated one by one and consecutive results are merged into runs.
    // Example: rows 2 to 4 selected, 2 goes to 5, 3 is removed, 4 goes to 6, giving the run (5,6).
    const std::vector<std::pair<int, int>> before = selectedBlocks();
    std::vector<std::pair<int, int>> runs;
    for (const auto& [first, last] : before)
        for (int row = first; row <= last; ++row) {
            bool removed = false;
            const int moved = m_model->TranslateIndex(row, &removed);
            if (removed || moved < 0 || moved >= rows)
                continue;
            if (!runs.empty() && runs.back().second + 1 == moved)
                runs.back().second = moved;
            else
                runs.emplace_back(moved, moved);
        }
    // A new order may scatter the runs: sort and join them.
    std::sort(runs.begin(), runs.end());
    // Runs that touch or overlap are joined: sorted (3,4),(5,5),(8,9) become (3,5),(8,9), because
    // 5 is at most 4+1.
    std::vector<std::pair<int, int>> joined;
    for (const auto& run : runs)
        if (!joined.empty() && run.first <= joined.back().second + 1)
            joined.back().second = std::max(joined.back().second, run.second);
        else
            joined.push_back(run);
    {
        // The selection is cleared before the row count changes, so no old block names rows that a
        // shrink removes; then the joined blocks are selected across all columns. Announcing is
        // left to the code below.
        Quiet quiet(*this, false);
        m_grid->ClearSelection();
        setRowCount(rows);
        const int lastColumn = std::max(0, m_table->m_cols - 1);
        for (const auto& [first, last] : joined)
            m_grid->SelectBlock(first, 0, last, lastColumn, true);
    }
    // Anything held back inside the scope is dropped here, because the comparison below decides
    // whether subscribers hear of it.
    m_selectionDirty = false;
    m_currentRow = current;
    // m_currentRow is set first, since moveCursor reads it.
    moveCursor();
    // When every selected row kept its number the selection is not announced.
    if (joined != before)
        announceSelection();
    refreshAll();
}

void GridCore::onGridChanged()
{
    if (!m_grid)
        return;
    syncColumns(false);
    refreshAll();
}

void GridCore::onFooterChanged()
{
    if (m_footerStrip)
        m_footerStrip->Refresh();
}

// ---- rows

void GridCore::setRowCount(int count)
{
    // The table's count is set before wx is told, so wx reads the new count when it asks. A shrink
    // removes rows from the end: 10 to 6 deletes 4 rows at position 6.
    const int old = m_table->m_rows;
    if (count == old)
        return;
    Quiet quiet(*this);
    m_table->m_rows = count;
    if (count > old) {
        wxGridTableMessage message(m_table, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, count - old);
        m_grid->ProcessTableMessage(message);
    } else {
        wxGridTableMessage message(m_table, wxGRIDTABLE_NOTIFY_ROWS_DELETED, count, old - count);
        m_grid->ProcessTableMessage(message);
    }
}

// Out-of-range rows clear the current row: row 7 of 7 rows becomes -1.
void GridCore::setCurrentRow(int row)
{
    const int rows = m_table ? m_table->m_rows : 0;
    m_currentRow = row >= 0 && row < rows ? row : -1;
    moveCursor();
    refreshRows();
}

void GridCore::moveCursor()
{
    // wx keeps a cursor of its own for keyboard navigation: it follows the current row.
    if (!m_grid || m_currentRow < 0 || m_table->m_cols == 0)
        return;
    // The cursor sits in the main column when it is on show; otherwise it keeps wx's column,
    // clamped into range: column 5 after the columns shrank to 3 becomes 2.
    int column = visibleIndex(m_mainColumn);
    if (column < 0)
        column = std::clamp(m_grid->GetGridCursorCol(), 0, m_table->m_cols - 1);
    // Keeps the cursor move from being reported as the user's.
    Quiet quiet(*this);
    m_grid->SetGridCursor(m_currentRow, column);
}

int GridCore::visibleRowCount() const
{
    if (!m_grid || m_rowHeight <= 0)
        return 0;
    // Only whole rows count: a client height of 95 with 20-pixel rows gives 4.
    return m_grid->GetGridWindow()->GetClientSize().y / m_rowHeight;
}

void GridCore::currentRowToView()
{
    if (!m_grid || m_currentRow < 0)
        return;
    // The row goes to the middle of the rows in view, also when it is in view already, so that
    // the code around it (what follows a target line above all) shows too; near either end of
    // the rows the scroll stops where they do. Whoever moves the current row decides whether a
    // row in view is scrolled at all.
    const int visible = std::max(1, visibleRowCount());
    // Example: current row 30 with 9 rows in view gives top row 26, so rows 26 to 34 show with 30
    // in the middle. setTopRow clamps the result.
    setTopRow(std::max(0, m_currentRow - (visible - 1) / 2));
}

bool GridCore::rowIsVisible(int row) const
{
    if (!m_grid || row < 0 || row >= m_table->m_rows)
        return false;
    // Only a fully shown row counts; a row cut at either edge is not visible.
    const int top = m_grid->scrollY();
    const int height = m_grid->GetGridWindow()->GetClientSize().y;
    return m_grid->rowTop(row) >= top && m_grid->rowBottom(row) <= top + height;
}

void GridCore::setTopRow(int row)
{
    if (!m_grid || m_table->m_rows == 0)
        return;
    // One scroll unit is one row.
    m_grid->Scroll(-1, std::clamp(row, 0, m_table->m_rows - 1));
}

int GridCore::topRow() const
{
    if (!m_grid || m_table->m_rows == 0 || m_rowHeight <= 0)
        return 0;
    // The scroll offset in pixels over the row height: 130 with 20-pixel rows gives 6.
    return std::min(m_grid->scrollY() / m_rowHeight, m_table->m_rows - 1);
}

// ---- columns

void GridCore::syncColumns(bool force)
{
    // No model or no header gives no columns, and the comparison then removes every column. The
    // comparison includes the item pointers, so a replaced item in the same place also rebuilds.
    std::vector<Column> columns;
    if (m_model && m_header) {
        std::vector<const IHeaderVisItem*> items;
        collectVisibleItems(m_header, items);
        for (const IHeaderVisItem* item : items)
            columns.push_back({item, item->GetColumn(), item->GetKind()});
    }
    if (!force && columns == m_columns)
        return;
    rebuildColumns(std::move(columns));
}

void GridCore::rebuildColumns(std::vector<Column> columns)
{
    // The column messages and width changes below make wx raise events; the scope keeps them from
    // the subscribers.
    Quiet quiet(*this);
    const int old = m_table->m_cols;
    const int count = int(columns.size());
    // wx keeps selected rows as blocks over the columns they spanned: once columns go, they would
    // name columns past the end (and clearing them asserts). They are selected again afterwards.
    std::vector<std::pair<int, int>> selected;
    // The selection is saved only when the column count changes; with the same count its blocks
    // stay valid.
    if (count != old) {
        selected = selectedBlocks();
        if (!selected.empty())
            m_grid->ClearSelection();
    }
    m_columns = std::move(columns);
    m_table->m_cols = count;
    // Batching holds back wx's repaints until EndBatch, after all widths are set.
    m_grid->BeginBatch();
    if (count < old) {
        wxGridTableMessage message(m_table, wxGRIDTABLE_NOTIFY_COLS_DELETED, count, old - count);
        m_grid->ProcessTableMessage(message);
    } else if (count > old) {
        wxGridTableMessage message(m_table, wxGRIDTABLE_NOTIFY_COLS_APPENDED, count - old);
        m_grid->ProcessTableMessage(message);
    }
    // Resets wx's column order, so position n shows m_columns[n] again after a column was moved.
    m_grid->ResetColPos();
    // Columns keep their widths across rebuilds; a column new to the grid asks the resizing
    // model, and gets its optimal width when the model gives none.
    std::vector<int> unsized;
    // Widths are looked up by model column, not position: with m_widths {3:120}, model column 3
    // shown at position 0 gets 120.
    for (int position = 0; position < count; ++position) {
        const auto known = m_widths.find(m_columns[std::size_t(position)].column);
        if (known != m_widths.end())
            applyWidth(position, known->second);
        else
            unsized.push_back(position);
    }
    // Known widths are all applied before any unsized column is measured. The resizing model may
    // store a width through the header adapter, which lands in m_widths, so the count check falls
    // back to the optimal width only when it did not.
    for (int position : unsized) {
        if (m_resizing && m_resizingReady)
            m_resizing->OnSetColumnOptimalWidth(position);
        if (!m_widths.count(m_columns[std::size_t(position)].column))
            setColumnWidth(position, optimalWidth(position, false));
    }
    applyExpandLastColumn();
    // Without columns there is nothing to select into, so the saved rows are lost.
    if (count > 0)
        for (const auto& [first, last] : selected)
            m_grid->SelectBlock(first, 0, last, count - 1, true);
    m_grid->EndBatch();
}

void GridCore::applyWidth(int position, int width)
{
    // wx takes a width of 0 as "hidden".
    m_grid->SetColSize(position, std::max(width, kMinimumWidth));
}

void GridCore::setColumnWidth(int position, int width)
{
    // Stores the width under the model column, so it survives a rebuild or a move, then repaints
    // the cells, header and footer that show widths.
    if (!m_grid || position < 0 || position >= columnCount())
        return;
    m_widths[m_columns[std::size_t(position)].column] = width;
    applyWidth(position, width);
    applyExpandLastColumn();
    m_grid->GetGridWindow()->Refresh();
    m_grid->GetGridColLabelWindow()->Refresh();
    m_footerStrip->Refresh();
}

int GridCore::columnWidth(int position) const
{
    if (!m_grid || position < 0 || position >= columnCount())
        return 0;
    // Reads wx's width, so a stored width below the minimum comes back as 4, and the stretched
    // last column returns its stretched width.
    return m_grid->GetColSize(position);
}

int GridCore::modelIndex(int position) const
{
    return position >= 0 && position < columnCount() ? m_columns[std::size_t(position)].column : -1;
}

int GridCore::visibleIndex(int modelColumn) const
{
    if (modelColumn < 0)
        return -1;
    // Linear search; -1 for a model column not on show.
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].column == modelColumn)
            return int(i);
    return -1;
}

int GridCore::availableWidth() const
{
    return m_grid ? m_grid->GetClientSize().x : 0;
}

void GridCore::expandLastColumn(bool expand)
{
    m_expandLastColumn = expand;
    applyExpandLastColumn();
}

void GridCore::applyExpandLastColumn()
{
    if (!m_grid || m_columns.empty())
        return;
    const int last = columnCount() - 1;
    const auto stored = m_widths.find(m_columns.back().column);
    // The stored width is the base, so turning expansion off brings the column back to it.
    // Example: available 500, other columns 100 and 150, stored 200: expanded width is 250.
    int width = stored != m_widths.end() ? stored->second : m_grid->GetColSize(last);
    if (m_expandLastColumn) {
        int others = 0;
        for (int position = 0; position < last; ++position)
            others += m_grid->GetColSize(position);
        width = std::max(width, availableWidth() - others);
    }
    // wx is told only when the floored width differs from what it has.
    if (std::max(width, kMinimumWidth) != m_grid->GetColSize(last))
        applyWidth(last, width);
}

// The width is the largest of the header caption, the sampled cells and the footer text, plus the
// grid line.
int GridCore::optimalWidth(int position, bool allRows) const
{
    if (!m_model || position < 0 || position >= columnCount())
        return 0;
    const int column = m_columns[std::size_t(position)].column;
    zindel_61::IPainter& painter = measuringPainter();
    // The header has room for two lines: a caption that the drawer splits needs its wider line.
    const auto [first, second] = CHeaderDrawer::SplitCaption(m_model->GetColumnCaption(column));
    double width = painter.GetTextSize(m_defaultStyle, first, -1, true, true).width;
    // Only a header at least two lines high shows the split caption on two lines; otherwise both
    // halves are measured as one line joined by a space.
    if (!second.empty() && m_headerHeight >= 2 * m_lineHeight)
        width = std::max(width, painter.GetTextSize(m_defaultStyle, second, -1, true, true).width);
    else if (!second.empty())
        width = painter.GetTextSize(m_defaultStyle, first + L' ' + second, -1, true, true).width;
    width += 2 * CHeaderDrawer::kMargin + 1;

    // The rows in view (or the first page before the control is shown) and an even sample of
    // the others: never all rows, and as many for a short model as for a long one.
    const int rows = m_model->GetRowCount();
    // top is capped at rows, so rows - top is never negative; with no rows page, others and the
    // sample are all 0.
    const int top = std::min(topRow(), rows);
    const int page = std::min(rows - top, std::max(visibleRowCount() + 1, kFirstPageRows));
    std::vector<int> sample;
    for (int row = top; row < top + page; ++row)
        sample.push_back(row);
    const int others = rows - page;
    // Example: 1000 rows, top 100, 20 rows in view: page is min(900, max(21, 40)) = 40, rows 100
    // to 139. Of the other 960, 50 are sampled: k 1 gives 19, kept below top; k 10 gives 192,
    // shifted past the page to 232.
    const int sampleSize = std::min(others, allRows ? kSampleRowsAll : kSampleRows);
    for (int k = 0; k < sampleSize; ++k) {
        // The product is taken in long long, so k times others cannot overflow int.
        const int other = int(static_cast<long long>(k) * others / sampleSize);
        sample.push_back(other < top ? other : other + page);
    }

    // drawing() is not const; it only picks the installed or the default drawing model.
    IDrawingModel& drawingModel = const_cast<GridCore*>(this)->drawing();
    // A text met again in the same style has the width it had: the sampled cells of a metric
    // column repeat their values often, and laying a text out is the dear part.
    std::map<std::wstring, std::vector<std::pair<zindel_61::TextStyle, double>>> measured;
    // Cached by text, then by style with a linear search, since one text rarely appears in many
    // styles.
    const auto widthOf = [&](const zindel_61::TextStyle& style, const std::wstring& content) {
        std::vector<std::pair<zindel_61::TextStyle, double>>& known = measured[content];
        for (const auto& [knownStyle, knownWidth] : known)
            if (knownStyle == style)
                return knownWidth;
        const double found = painter.GetTextSize(style, content, -1, true, true).width;
        known.emplace_back(style, found);
        return found;
    };
    for (int row : sample) {
        // Each cell starts from the default style and unselected colours, and the drawing model
        // may change both and the indent. With indenting on, level 2 starts at 32 pixels; a width
        // is indent + 4 + text + 4.
        zindel_61::TextStyle style = m_defaultStyle;
        ulmo::_color text, back;
        cellColours(false, text, back);
        drawingModel.GetCellStyle(row, column, style, text, back, 0);
        double indent = m_useIndent ? m_model->GetRowLevel(row) * kLevelIndent : 0;
        drawingModel.GetCellIndent(row, column, 0, indent);
        // An empty text has no width: it need not be laid out to learn that.
        const std::wstring content = ShownCellText(*m_model, row, column);
        const double textWidth = content.empty() ? 0.0 : widthOf(style, content);
        width = std::max(width, indent + kTextPadding + textWidth + kCellSpace);
    }
    if (m_footer) {
        const double footerWidth =
            painter.GetTextSize(m_defaultStyle, m_footer->GetFooterText(column), -1, true, true).width;
        width = std::max(width, kTextPadding + footerWidth + kCellSpace);
    }
    // One pixel for the grid line.
    return int(std::ceil(width)) + 1;
}

// ---- selection

std::vector<std::pair<int, int>> GridCore::selectedBlocks() const
{
    std::vector<std::pair<int, int>> blocks;
    if (!m_grid)
        return blocks;
    // Blocks are clamped to the table's rows; a block wholly past the end is dropped.
    const int rows = m_table->m_rows;
    for (const wxGridBlockCoords& block : m_grid->GetSelectedRowBlocks()) {
        const int first = std::max(0, block.GetTopRow());
        const int last = std::min(rows - 1, block.GetBottomRow());
        if (first <= last)
            blocks.emplace_back(first, last);
    }
    return blocks;
}

int GridCore::selectedCount() const
{
    int count = 0;
    for (const auto& [first, last] : selectedBlocks())
        count += last - first + 1;
    return count;
}

bool GridCore::isRowSelected(int row) const
{
    for (const auto& [first, last] : selectedBlocks())
        if (row >= first && row <= last)
            return true;
    return false;
}

bool GridCore::nextSelectedRow(int& row) const
{
    // The blocks come ordered and without overlaps.
    for (const auto& [first, last] : selectedBlocks())
        if (last > row) {
            // Returns the first selected row after row. With blocks (3,5) and (9,9): row -1 gives
            // 3, row 4 gives 5, row 5 gives 9, row 9 gives false.
            row = std::max(row + 1, first);
            return true;
        }
    return false;
}

void GridCore::selectRow(int row, bool select)
{
    if (!m_grid || row < 0 || row >= m_table->m_rows)
        return;
    // Selecting adds to the selection rather than replacing it.
    if (select)
        m_grid->SelectRow(row, true);
    else
        m_grid->DeselectRow(row);
}

void GridCore::selectRange(int first, int last)
{
    if (!m_grid || first < 0 || last < first || last >= m_table->m_rows)
        return;
    // The block spans all columns so wx keeps it as a selected row block; with no columns it spans
    // column 0.
    m_grid->SelectBlock(first, 0, last, std::max(0, m_table->m_cols - 1), true);
}

void GridCore::clearSelection()
{
    if (m_grid)
        m_grid->ClearSelection();
}

void GridCore::announceSelection()
{
    // A muted call only marks the selection dirty; the Quiet scope that ends the muting calls
    // again.
    m_selectionDirty = false;
    if (m_muteSelection > 0) {
        m_selectionDirty = true;
        return;
    }
    // One emission is already queued, so this change joins it.
    if (m_selectionPending || !m_panel)
        return;
    m_selectionPending = true;
    // Coalesced: one emission for all the changes of one burst (a click selects and moves the
    // cursor, a refill clears and selects again).
    GridTable* table = m_table;
    m_panel->CallAfter([table] {
        GridCore* core = table->m_core;
        if (!core)
            return;
        core->m_selectionPending = false;
        // Running the emission through guarded raises m_handlerDepth, so a subscriber deleting the
        // control defers the window's destruction.
        core->guarded([core] { core->m_owner.m_selectionChanged.emit(0); });
    });
}

// ---- hit test

IGridControl::HitTestResult GridCore::hitTest(int x, int y) const
{
    // Returned unchanged when the point lies over no column, no row or no strip.
    IGridControl::HitTestResult hit;
    if (!m_grid)
        return hit;
    const wxPoint point(x, y);
    // Points are converted to the grid's unscrolled coordinates before XToCol and YToRow, then the
    // scroll is subtracted again for the rectangle.
    const int scrollX = m_grid->scrollX();
    auto columnAt = [&](int unscrolledX) {
        const int position = m_grid->XToCol(unscrolledX);
        return position >= 0 && position < columnCount() ? position : -1;
    };

    // The header and the footer: a column over the strip's whole height.
    auto columnHit = [&](int kind, const wxRect& strip) {
        const int position = columnAt(x - strip.x + scrollX);
        if (position < 0)
            return;
        hit.kind = kind;
        hit.column = modelIndex(position);
        hit.rect = {double(strip.x + m_grid->colLeft(position) - scrollX), double(strip.y),
                    double(strip.x + m_grid->colRight(position) - scrollX), double(strip.y + strip.height)};
    };

    // The header is tested first, then the cells, then the footer; the first window that contains
    // the point decides.
    const wxRect header = controlRect(m_grid->GetGridColLabelWindow());
    if (header.Contains(point)) {
        columnHit(IGridControl::HIT_HEADER, header);
        return hit;
    }

    const wxRect cells = controlRect(m_grid->GetGridWindow());
    if (cells.Contains(point)) {
        const int scrollY = m_grid->scrollY();
        const int position = columnAt(x - cells.x + scrollX);
        const int row = m_grid->YToRow(y - cells.y + scrollY);
        // The area below the last row or right of the last column is inside the grid window but
        // gives no hit.
        if (position < 0 || row < 0 || row >= m_table->m_rows)
            return hit;
        hit.kind = IGridControl::HIT_CELL;
        hit.row = row;
        hit.column = modelIndex(position);
        hit.rect = {
            double(cells.x + m_grid->colLeft(position) - scrollX), double(cells.y + m_grid->rowTop(row) - scrollY),
            double(cells.x + m_grid->colRight(position) - scrollX), double(cells.y + m_grid->rowBottom(row) - scrollY)};
        return hit;
    }

    const wxRect footer = controlRect(m_footerStrip);
    if (footer.Contains(point))
        columnHit(IGridControl::HIT_FOOTER, footer);
    return hit;
}

wxRect GridCore::controlRect(const wxWindow* window) const
{
    if (!window || !m_panel)
        return {};
    // Starting from minus the client origin gives the window's outer top-left corner; a null
    // window or a missing panel gives an empty rectangle, which contains no point.
    return wxRect(toControl(window, window->GetClientAreaOrigin() * -1), window->GetSize());
}

wxPoint GridCore::toControl(const wxWindow* window, const wxPoint& point) const
{
    // Positions up the parent chain: no round trip to the display.
    wxPoint result = point;
    // Each step adds the window's position in its parent and the client origin, up to but not
    // including the panel.
    for (const wxWindow* w = window; w && w != m_panel; w = w->GetParent())
        result += w->GetClientAreaOrigin() + w->GetPosition();
    return result;
}

void GridCore::setCursor(int cursor)
{
    m_cursor = cursor;
    if (!m_grid)
        return;
    // Only CURSOR_HAND shows a hand; every other value shows the arrow. The value is kept even
    // without a window.
    m_grid->GetGridWindow()->SetCursor(wxCursor(cursor == IGridControl::CURSOR_HAND ? wxCURSOR_HAND : wxCURSOR_ARROW));
}

} // namespace zindelgrid_61
