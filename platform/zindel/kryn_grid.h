// The kit's grid control on screen: IGridControl on a wxGrid with a virtual table, a header drawn
// through the drawing model and a footer strip. The tabular sub-pane creates one in its grid host
// window and hands it to its model, which deletes it; deleting it destroys its window, and a
// window tree that destroys the window first deletes the control with it.
//
// What the models can rely on beyond IGridControl:
// - Only the rows in view are measured and drawn; an optimal width reads the rows in view and a
//   bounded sample of the others.
// - Cells are painted with the painter's origin at the cell's top-left corner: DrawCell gets the
//   content rectangle (left edge = the indent, right edge = the cell's width), DrawCellDecoration
//   the whole cell from 0,0. Hit-test rectangles are in control coordinates.
// - The header tree given to SetModel may change only together with a SetModel, a model-changed
//   emission or an Update(UPDATE_ROWS): the control keeps pointers to its column items.
// - Signals: keys and mouse moves are emitted while the event is handled; the button and
//   double-click signals after the grid's own handling of the click (the selection has changed
//   when subscribers run); selection-changed once per burst of changes, from the event loop.
// GUI thread only.
#pragma once

#include <memory>

#include "zindel/grid_control.h"
#include "zindel/sys_window.h"

class wxGrid;
class wxWindow;

namespace zindelgrid_61 {

class GridCore;

class KrynGrid final : public IGridControl {
public:
    // Creates the control's window in the host window, filling its client area.
    explicit KrynGrid(zindel_61::ISysWindow& host);
    ~KrynGrid() override;

    void SetModel(IGridModel* model, int mainColumn, IHeaderVisModel* header, bool rebuild) override;
    void SetDrawingModel(IDrawingModel* model) override;
    void SetResizingModel(IResizingModel* model) override;
    void SetFooterModel(IFooterModel* model) override;
    void SetTooltipModel(ITooltipModel* model) override;
    IGridModel* GetModel() const override;
    IHeaderVisItem* GetHeaderRoot() const override;
    void Update(int updateType) override;

    void SetCurrentRow(int row) override;
    int GetCurrentRow() const override;
    void CurrentRowToView() override;
    bool RowIsVisible(int row) const override;
    int GetRowHeight(int row) const override;
    void SetTopRow(int row) override;
    int GetTopRow() const override;
    ISelection& GetSelection() override;
    const ISelection& GetSelection() const override;
    HitTestResult HitTest(int x, int y) const override;

    void SetHeaderStyle(int style) override;
    int GetHeaderHeight() const override;
    void ExpandLastColumn(bool expand) override;
    int GetSortColumn() const override { return -1; }
    bool IsSortAscending() const override { return true; }

    void SetNavigationStyle(int style) override;
    void UseIndent(bool indent) override;
    void SetCentralColumnExtent(int extent) override;
    int GetCellSpace() const override;
    void SetEnabled(bool enabled) override;
    bool IsEnabled() const override;
    void SetCursor(int cursor) override;

    // The header the resizing model is initialised with (positions, widths, optimal widths).
    IResizingModel::IHeader& GetHeader();
    // The cursor_t last set.
    int GetCursor() const;

    // The wx side; null once the window is gone. The control's window fills the host window; the
    // grid window shows the cells (mouse and key events go there), the header window the column
    // captions, the footer window the footer strip.
    wxWindow* GetWindow() const;
    wxGrid* GetGrid() const;
    wxWindow* GetGridWindow() const;
    wxWindow* GetHeaderWindow() const;
    wxWindow* GetFooterWindow() const;

private:
    friend class GridCore;
    friend class GridPanel;
    std::unique_ptr<GridCore> m_core;
};

} // namespace zindelgrid_61
