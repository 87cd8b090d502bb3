// The grid control as the models and sub-panes see it: the kit's grid (CKrynGrid in its control)
// behind an abstract interface, so models compute and are tested without a window. The wx control
// on wxGrid implements it; a model holds its control through GridControlPtr. Rows are model rows
// (-1: none); columns in hit tests are model columns; coordinates are the control's client pixels.
// GUI thread only.
#pragma once

#include <memory>

#include "olmix/signal.h"
#include "ulmo/rectangle.h"
#include "zindel/drawing_model.h"
#include "zindel/footer_model.h"
#include "zindel/grid_model.h"
#include "zindel/header_vis_model.h"
#include "zindel/resizing_model.h"
#include "zindel/selection.h"
#include "zindel/tooltip_model.h"

namespace zindelgrid_61 {

class IGridControl {
public:
    enum update_t {
        UPDATE_REPAINT = 1, // repaint what is shown
        UPDATE_ROWS = 2,    // re-read the row count, then repaint (the models' refresh)
    };
    enum hit_kind_t { HIT_NONE = 0, HIT_HEADER = 1, HIT_CELL = 2, HIT_FOOTER = 3 };
    enum cursor_t { CURSOR_ARROW = 1, CURSOR_HAND = 12 };
    // Modifier bits of the key and mouse signals; key codes are upper-case letters, 13 for Enter.
    enum modifier_t { MOD_SHIFT = 256, MOD_CTRL = 512, MOD_ALT = 1024 };
    // Mouse buttons of the button signal.
    enum button_t { BUTTON_NONE = 0, BUTTON_LEFT = 1, BUTTON_RIGHT = 2, BUTTON_MIDDLE = 3 };

    struct HitTestResult {
        int kind = HIT_NONE;
        int row = -1;                 // a data row for HIT_CELL, else -1
        int column = -1;              // the model column, -1 outside the columns
        ulmo::rectangle<double> rect; // the hit cell (or header / footer cell)
    };

    IGridControl() = default;
    IGridControl(const IGridControl&) = delete;
    IGridControl& operator=(const IGridControl&) = delete;
    // Deleting the control destroys its window.
    virtual ~IGridControl();

    // Installs a model (not owned) with its main column (-1: none), the header tree to show (not
    // owned; flattened to the visible leaves and folded groups) and whether the columns are built
    // anew. Null detaches the model. The sub-models stay installed until replaced.
    virtual void SetModel(IGridModel* model, int mainColumn, IHeaderVisModel* header, bool rebuild) = 0;
    virtual void SetDrawingModel(IDrawingModel* model) = 0;
    // Calls model->Init with the header once the control has a size.
    virtual void SetResizingModel(IResizingModel* model) = 0;
    virtual void SetFooterModel(IFooterModel* model) = 0;
    virtual void SetTooltipModel(ITooltipModel* model) = 0;
    virtual IGridModel* GetModel() const = 0;
    // The root of the installed header tree; null without a model.
    virtual IHeaderVisItem* GetHeaderRoot() const = 0;
    // An update_t.
    virtual void Update(int updateType) = 0;

    // The current row, independent of the selection; -1 for none. Setting a row outside the rows
    // makes it -1.
    virtual void SetCurrentRow(int row) = 0;
    virtual int GetCurrentRow() const = 0;
    // Scrolls the current row to the middle of the rows in view as far as the rows allow, also
    // when it is in view already: a view that opens on a row shows what follows it.
    virtual void CurrentRowToView() = 0;
    // Whether the row is fully visible.
    virtual bool RowIsVisible(int row) const = 0;
    virtual int GetRowHeight(int row) const = 0;
    virtual void SetTopRow(int row) = 0;
    virtual int GetTopRow() const = 0;
    virtual ISelection& GetSelection() = 0;
    virtual const ISelection& GetSelection() const = 0;
    virtual HitTestResult HitTest(int x, int y) const = 0;

    // Header.
    virtual void SetHeaderStyle(int style) = 0;
    virtual int GetHeaderHeight() const = 0;
    virtual void ExpandLastColumn(bool expand) = 0;
    // The model column the rows are sorted by; -1 (the views never sort).
    virtual int GetSortColumn() const = 0;
    virtual bool IsSortAscending() const = 0;

    // Viewer and look.
    virtual void SetNavigationStyle(int style) = 0;
    virtual void UseIndent(bool indent) = 0;
    virtual void SetCentralColumnExtent(int extent) = 0;
    // Pixels the grid keeps free at a cell's right edge.
    virtual int GetCellSpace() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool IsEnabled() const = 0;
    // A cursor_t for the cells.
    virtual void SetCursor(int cursor) = 0;

    // A key went down: (0, modifier_t bits, key code).
    olmix2::signal_t<int, unsigned, int> m_keyPressed;
    // The selection changed (0).
    olmix2::signal_t<int> m_selectionChanged;
    // A context menu is asked for at (x, y): (0, x, y).
    olmix2::signal_t<int, int, int> m_contextMenu;
    // Mouse: (0, x, y, modifier_t bits, button_t).
    olmix2::signal_t<int, int, int, unsigned, int> m_mouseDoubleClick;
    olmix2::signal_t<int, int, int, unsigned, int> m_mouseMove;
    olmix2::signal_t<int, int, int, unsigned, int> m_mouseButton;

    // Expires when the control is destroyed, whoever destroys it.
    std::weak_ptr<void> GetLifetimeToken() const { return m_alive; }

private:
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace zindelgrid_61
