// The grid view the source and assembly sub-panes share: grid control, selection, hotspot moves,
// target-mark tooltip, column context menu and keys, and the heat strip when "EXPERIMENTAL" is set.
// The data layouts drive it after filling its model; the pane and toolbar use SubPaneBase. GUI only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "layout/target_row_view.h"
#include "stavro/session_storage.h"
#include "subpane/sub_pane_base.h"
#include "vantri/result_descriptor.h"
#include "zindel/def_tooltip_model.h"
#include "zindel/grid_control.h"
#include "zindel/sys_window.h"

class wxMenu;

namespace tarn_1_18 {
class Result;
}

namespace vantri_1_4 {
class StorageParser;
}

namespace brisel_2_9 {

class HeatMap;
class ModelTabular;

// Command ids of the sub-panes' context menus and commands.
enum sub_pane_command_t {
    ID_COPY_TO_CLIPBOARD = 6000,
    ID_EXPORT_HTML = 6001,
    ID_EXPORT_CSV = 6002,
    ID_SELECT_ALL = 6003,
    ID_SET_COLUMN_AS_DOI = 6004,
    ID_HIDE_COLUMN = 6005,
    ID_SHOW_ALL_COLUMNS = 6006,
    // 6007 + j shows the clicked column in its j-th display format.
    ID_SHOW_DATA_AS_FIRST = 6007,
    ID_GO_TO_EDITOR = 6099,
};

class SubPaneTabular : public SubPaneBase, public zindelgrid_61::CDefTooltipModel, public ITargetRowView {
public:
    // Shows a context menu at (x, y) of window and answers the command chosen, wxID_NONE for none.
    using MenuPresenter = std::function<int(wxWindow& window, wxMenu& menu, int x, int y)>;
    // Replaces the popup (tests record the menu and answer an id); an empty function restores the
    // toolkit's popup. Answers the presenter in use before.
    static MenuPresenter setMenuPresenter(MenuPresenter presenter);

    // What the export commands ask the file chooser for: a file to save to (flags 6: save, with a
    // prompt before an existing file is overwritten).
    struct ExportFileRequest {
        std::wstring title;
        std::wstring fileName;
        std::wstring wildcard;
        long flags = 0;
        wxWindow* parent = nullptr;
    };
    // Answers the chosen path, or empty text when the user cancelled. By default the toolkit's
    // modal file selector; tests install their own.
    using ExportFileChooser = std::function<std::wstring(const ExportFileRequest&)>;
    // An empty function restores the file selector; answers the chooser in use before.
    static ExportFileChooser setExportFileChooser(ExportFileChooser chooser);

    // Deletes neither the grid control nor its host wrapper: the model that received the control
    // deletes it, and one no model received goes with its window.
    ~SubPaneTabular() override;

    // SubPaneBase ---------------------------------------------------------------------------------

    // The model's can-go queries from the grid's current row.
    bool canGoToLargestHotspot() override;
    bool canGoToPreviousHotspot() override;
    bool canGoToNextHotspot() override;
    bool canGoToSmallestHotspot() override;
    // Select the model's answer (when it is a row) without forcing a scroll.
    void goToLargestHotspot() override;
    void goToPreviousHotspot() override;
    void goToNextHotspot() override;
    void goToSmallestHotspot() override;
    // What the grid's host window reports: 0 while it shows its content.
    int getState() override;
    // The model resolves the descriptor; the grid is redrawn, then m_changed is emitted.
    void setDoi(const vantri_1_4::DoiDescriptor& doi) override;
    void refresh() override;
    // visitTabular, else visitBase.
    bool accept(SubPaneVisitor& visitor) override;
    void setEnabled(bool enabled) override;

    // The tabular interface -----------------------------------------------------------------------

    // The model's row window, then its hotspot rows over it. Nothing is redrawn.
    void setRowWindow(int firstRow, int rowCount) override;
    // The concrete sub-pane's embedded model, three ways.
    virtual zindelgrid_61::IGridModel* getGridModel() = 0;
    virtual ModelTabular* getModel() = 0;
    virtual const ModelTabular* getConstModel() const = 0;
    // The grid's keys: Ctrl+C copies, Ctrl+A selects the row window, whatever else is held.
    virtual void onKeyDown(int unused, unsigned modifiers, int keyCode);
    // The common items for the clicked column: show data as, hide, show all, set as data of
    // interest, copy, select all.
    virtual void fillContextMenu(wxMenu& menu);
    // The display-format submenu (radio items from firstId, the current format checked); null for
    // the view's own columns. The caller owns it.
    virtual wxMenu* createShowDataAsMenu(int column, int firstId);
    // Items a concrete sub-pane puts above the common ones; none here.
    virtual void addExtraMenuItems(wxMenu& menu);
    // Runs a context-menu or sub-pane command by its id (sub_pane_command_t).
    virtual void onMenuCommand(wxCommandEvent& event);
    // The clicked column's display format of that index; other indexes change nothing.
    virtual void applyDataFormat(int index);

    // Entry points of the data layouts ------------------------------------------------------------

    // Hands the model its context with this sub-pane's grid control, which the model owns from
    // now on, and points the heat strip at the model. parserOwner is the counted object that
    // holds the parser; the model keeps it alive.
    void setModelContext(const vantri_1_4::StorageParser* parser, sptr_t<stavro::ISessionStorageAccessor> storage,
                         tarn_1_18::Result* firstResult, tarn_1_18::Result* secondResult,
                         const vantri_1_4::ResultDescriptor* firstDescriptor,
                         const vantri_1_4::ResultDescriptor* secondDescriptor,
                         sptr_t<object_interface_t> parserOwner = sptr_t<object_interface_t>());
    // Installs the (re)loaded model in the grid. A column set that replaced another one is taken
    // afresh: the data of interest is resolved again from its descriptor and the hotspot rows,
    // extremes and selection totals are computed over the new columns.
    void attachModel();
    // Tells the grid the rows changed (and, with structureChanged, the columns), redraws it and
    // repaints the heat strip.
    void updateGrid(bool structureChanged);
    // Makes the row current and the only selected one and scrolls it to the middle of the rows in
    // view, visible or not: a view that opens on its target shows the code after it.
    void selectRow(int row) override;
    // As selectRow; without forceScroll only a row out of view is scrolled to (moves inside an
    // open view leave the rows in view alone). Rows outside the model's rows change nothing.
    void selectRowInView(int row, bool forceScroll);
    // Selects the row of the window whose data-of-interest value in records is greatest under the
    // models' value order (the first of equal ones); the window's first row when none counts.
    void selectHottestRow(const sptr_t<quor4_2::IRecordSet>& records) override;
    void setTargetRow(int row) override;
    // A tabular view holds no addresses: -1. The assembly view answers its own.
    int findRowByAddress(std::uint64_t address, bool skipLabels) override;
    // Remember and re-apply the selected rows, the top row and the current row across a change of
    // the model; rows the model no longer has are dropped.
    void saveSelection();
    void restoreSelection();
    // After new data in the same columns: hotspot rows, extremes, selection totals, redraw.
    void recomputeStatistics();
    // The grid's current row; -1 for none.
    int getCurrentRow() const;

    // Commands (the context menu's and the keys') -----------------------------------------------

    void copyToClipboard();
    void selectAll();
    void setColumnAsDoi();
    void hideColumn();
    void showAllColumns();
    // Save the row window's rows (whatever is selected) in the visible columns, after the two
    // header lines, to a file the user chooses; a save that fails is reported and keeps the file
    // that was there. Defined in sub_pane_export.cpp.
    void exportToHtml();
    void exportToCsv();
    // "<source or binary file text>: <resolved path>" by the content's mode; empty without a
    // configuration or for a pane that shows nothing.
    std::wstring makeExportFileHeader() const;
    // "<function text>: <name>" of the target's function; empty when it has none.
    std::wstring makeExportFunctionHeader() const;

    // The grid's signals.
    void onContextMenu(int unused, int x, int y);
    void onSelectionChanged(int unused);

    // Tooltip model: over the target mark, and only there, the "targetMarkText" message.
    bool HasTooltip(int row, int column) override;
    std::wstring GetTooltipText(int row, int column) override;
    void TooltipHook4(int row, int column, const ulmo::rectangle<double>& cell, ulmo::rectangle<double>& area) override;
    // Whether the mouse is on the 12-pixel target mark at the left of the target row's main cell.
    bool isMouseOnTargetMark();

    // The grid control; null once it is gone.
    zindelgrid_61::IGridControl* getGridControl() const;
    // The window the grid control fills.
    wxWindow* getGridHostWindow() const { return m_gridWindow ? m_gridWindow->GetWindow() : nullptr; }
    // Null without "EXPERIMENTAL".
    HeatMap* getHeatMap() const { return m_heatMap; }
    // The model column of the last context-menu click.
    int getClickedColumn() const { return m_clickedColumn; }

protected:
    // Only the concrete sub-panes construct it (in the pane's content panel).
    explicit SubPaneTabular(wxWindow* parent);

    // Appends a normal item; the pane helpers' picture of that name, when there is one, is its
    // bitmap.
    static void appendMenuItemWithBitmap(wxMenu& menu, int id, const wxString& label, const wchar_t* picture);

    zindelgrid_61::IGridControl* m_grid = nullptr;
    zindel_61::ISysWindow* m_gridWindow = nullptr;
    int m_clickedColumn = -1;
    std::vector<int> m_savedSelection;
    int m_savedTopRow = 0;
    int m_savedCurrentRow = -1;
    HeatMap* m_heatMap = nullptr;

private:
    // The selection of the grid; null without the control.
    zindelgrid_61::ISelection* selection() const;

    std::weak_ptr<void> m_gridAlive;
    // The descriptor of the data of interest as last set or chosen here: a new column set is
    // searched for it again.
    vantri_1_4::DoiDescriptor m_doi;
    bool m_hasDoi = false;

    wxDECLARE_EVENT_TABLE();
};

} // namespace brisel_2_9
