// A grid control without a window for model tests: it keeps what the models install, counts the
// calls the models make (SetModel, Update, ExpandLastColumn), holds a row selection and a current
// row, and tells when it is destroyed. Header-only; link the test with zindel.
#pragma once

#include <algorithm>
#include <set>
#include <vector>

#include "zindel/grid_control.h"

namespace brisel_test {

// Selected rows live in an ordered set, so duplicates collapse and GetNextSelectedRow walks them
// in ascending order.
class FakeSelection : public zindelgrid_61::ISelection {
public:
    // A test lowers it to the grid's row count to see out-of-range selections dropped; until then
    // any non-negative row is accepted.
    int m_rowCount = 1 << 30; // rows at or past it are ignored
    std::set<int> m_rows;

    int GetSelectedCount() const override { return int(m_rows.size()); }
    bool IsRowSelected(int row) const override { return m_rows.count(row) > 0; }
    // Moves row to the first selected row strictly after it, so starting from -1 yields the first;
    // with rows {2, 5}, row 2 becomes 5, and row 5 answers false and is left unchanged.
    bool GetNextSelectedRow(int& row) const override
    {
        const auto it = m_rows.upper_bound(row);
        if (it == m_rows.end())
            return false;
        row = *it;
        return true;
    }
    void SelectRow(int row, bool select) override
    {
        if (row < 0 || row >= m_rowCount)
            return;
        if (select)
            m_rows.insert(row);
        else
            m_rows.erase(row);
    }
    // A range with either end out of bounds, or with last before first, is rejected whole rather
    // than clipped; a valid one adds to the existing selection without clearing it.
    void SelectRange(int first, int last) override
    {
        if (first < 0 || last < first || last >= m_rowCount)
            return;
        for (int r = first; r <= last; ++r)
            m_rows.insert(r);
    }
    void ClearSelection() override { m_rows.clear(); }
};

// Keeps the model pointers it is given without owning them, and records calls so tests can assert
// on them.
class FakeGridControl : public zindelgrid_61::IGridControl {
public:
    // destroyed may be null; otherwise the bool it points to must outlive the control, which sets
    // it to true in the destructor.
    explicit FakeGridControl(bool* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~FakeGridControl() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }

    // Every call overwrites all four values and adds to m_setModelCalls, so a test can tell a
    // single install from a repeated one and check the rebuild flag of the last call.
    void SetModel(zindelgrid_61::IGridModel* model, int mainColumn, zindelgrid_61::IHeaderVisModel* header,
                  bool rebuild) override
    {
        m_model = model;
        m_mainColumn = mainColumn;
        m_header = header;
        m_rebuild = rebuild;
        ++m_setModelCalls;
    }
    void SetDrawingModel(zindelgrid_61::IDrawingModel* model) override { m_drawing = model; }
    void SetResizingModel(zindelgrid_61::IResizingModel* model) override { m_resizing = model; }
    void SetFooterModel(zindelgrid_61::IFooterModel* model) override { m_footer = model; }
    void SetTooltipModel(zindelgrid_61::ITooltipModel* model) override { m_tooltip = model; }
    zindelgrid_61::IGridModel* GetModel() const override { return m_model; }
    zindelgrid_61::IHeaderVisItem* GetHeaderRoot() const override { return m_header; }
    // Each update type is appended in call order, repeats kept.
    void Update(int updateType) override { m_updates.push_back(updateType); }

    // A row outside the installed model's rows becomes -1; with 10 rows, 9 is kept and 10 becomes
    // -1, and with no model every row becomes -1.
    void SetCurrentRow(int row) override
    {
        const int rows = m_model ? m_model->GetRowCount() : 0;
        m_currentRow = row >= 0 && row < rows ? row : -1;
    }
    int GetCurrentRow() const override { return m_currentRow; }
    // Only counts the request; m_topRow does not move.
    void CurrentRowToView() override { ++m_scrolls; }
    // With the defaults (top row 0, 20 visible rows), rows 0 to 19 count as visible.
    bool RowIsVisible(int row) const override { return row >= m_topRow && row < m_topRow + m_visibleRows; }
    int GetRowHeight(int) const override { return m_rowHeight; }
    void SetTopRow(int row) override { m_topRow = row; }
    int GetTopRow() const override { return m_topRow; }
    zindelgrid_61::ISelection& GetSelection() override { return m_selection; }
    const zindelgrid_61::ISelection& GetSelection() const override { return m_selection; }
    // The coordinates are ignored; the test sets m_hit to the answer it wants.
    HitTestResult HitTest(int, int) const override { return m_hit; }

    void SetHeaderStyle(int style) override { m_headerStyle = style; }
    int GetHeaderHeight() const override { return m_headerHeight; }
    // Each flag is appended, so a test sees both how often and with what value the column was
    // expanded.
    void ExpandLastColumn(bool expand) override { m_expandLastColumn.push_back(expand); }
    int GetSortColumn() const override { return m_sortColumn; }
    bool IsSortAscending() const override { return true; }
    void SetNavigationStyle(int style) override { m_navigationStyle = style; }
    void UseIndent(bool indent) override { m_useIndent = indent; }
    void SetCentralColumnExtent(int extent) override { m_centralExtent = extent; }
    int GetCellSpace() const override { return m_cellSpace; }
    void SetEnabled(bool enabled) override { m_enabled = enabled; }
    bool IsEnabled() const override { return m_enabled; }
    void SetCursor(int cursor) override { m_cursor = cursor; }

    bool* m_destroyed;
    zindelgrid_61::IGridModel* m_model = nullptr;
    zindelgrid_61::IHeaderVisModel* m_header = nullptr;
    zindelgrid_61::IDrawingModel* m_drawing = nullptr;
    zindelgrid_61::IResizingModel* m_resizing = nullptr;
    zindelgrid_61::IFooterModel* m_footer = nullptr;
    zindelgrid_61::ITooltipModel* m_tooltip = nullptr;
    // Stays -1 until SetModel installs a main column.
    int m_mainColumn = -1;
    bool m_rebuild = false;
    int m_setModelCalls = 0;
    std::vector<int> m_updates;
    std::vector<bool> m_expandLastColumn;
    int m_currentRow = -1;
    int m_scrolls = 0;
    int m_topRow = 0;
    int m_visibleRows = 20;
    int m_rowHeight = 18;
    int m_headerHeight = 24;
    int m_sortColumn = -1;
    int m_cellSpace = 4;
    int m_headerStyle = 0, m_navigationStyle = 0, m_centralExtent = 0, m_cursor = 1;
    bool m_useIndent = true, m_enabled = true;
    HitTestResult m_hit;
    FakeSelection m_selection;
};

} // namespace brisel_test
