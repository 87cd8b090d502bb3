// SubPaneTabular: the grid and its host window, the heat strip, the layouts' entry points, the
// selection, hotspot moves and the target mark's tooltip. The context menu and the commands are
// in sub_pane_tabular_menu.cpp.
#include "subpane/sub_pane_tabular.h"

#include <algorithm>
#include <climits>
#include <utility>

#include <wx/sizer.h>

#include "core/messages.h"
#include "model/model_context.h"
#include "model/model_tabular.h"
#include "stavro/stavro.h"
#include "subpane/heat_map.h"
#include "subpane/sub_pane_visitor.h"
#include "zindel/kryn_grid.h"
#include "zindel/system.h"

namespace brisel_2_9 {
namespace {

using zindelgrid_61::IGridControl;

// The grid's settings for a tabular view.
constexpr int kCentralColumnExtent = 2000;
constexpr int kHeaderStyle = 5;
constexpr int kNavigationStyle = 1;
// The width of the target mark the model draws at the left of the target row's main cell.
constexpr int kTargetMarkWidth = 12;

} // namespace

SubPaneTabular::SubPaneTabular(wxWindow* parent) : SubPaneBase(parent)
{
    // The grid's host window takes all the spare width, and the heat strip, when present, sits to
    // its right at its best width.
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    auto* host = new wxWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxASCII_STR(wxPanelNameStr));
    sizer->Add(host, 1, wxEXPAND, 0);
    // The grid draws into a wrapper around the host window; m_gridWindow later serves hit-test
    // coordinates, the link painter and getState.
    m_gridWindow = zindel_61::CreateWrapperForWx(host);
    auto* grid = new zindelgrid_61::KrynGrid(*m_gridWindow);
    m_grid = grid;
    // The lifetime token lets getGridControl return null, instead of a dangling m_grid, once the
    // grid is destroyed before the sub-pane.
    m_gridAlive = grid->GetLifetimeToken();

    // Through the member pointers the concrete sub-panes' overrides receive the keys.
    m_grid->m_keyPressed.connect(this, &SubPaneTabular::onKeyDown);
    m_grid->m_selectionChanged.connect(this, &SubPaneTabular::onSelectionChanged);
    m_grid->m_contextMenu.connect(this, &SubPaneTabular::onContextMenu);

    m_grid->SetCentralColumnExtent(kCentralColumnExtent);
    m_grid->SetHeaderStyle(kHeaderStyle);
    m_grid->SetNavigationStyle(kNavigationStyle);
    m_grid->UseIndent(false);
    // The sub-pane answers the grid's tooltip queries itself, through HasTooltip, GetTooltipText
    // and TooltipHook4.
    m_grid->SetTooltipModel(this);

    // The strip exists only when the EXPERIMENTAL suite variable is non-empty; every other use
    // checks m_heatMap for null.
    if (!stavro::SuiteEnvVariable(L"EXPERIMENTAL").empty()) {
        m_heatMap = new HeatMap(this, parent->GetBackgroundColour());
        sizer->Add(m_heatMap, 0, wxEXPAND, 0);
    }
    SetSizer(sizer);
    Layout();
}

SubPaneTabular::~SubPaneTabular() = default;

zindelgrid_61::IGridControl* SubPaneTabular::getGridControl() const
{
    return m_gridAlive.expired() ? nullptr : m_grid;
}

zindelgrid_61::ISelection* SubPaneTabular::selection() const
{
    IGridControl* grid = getGridControl();
    return grid ? &grid->GetSelection() : nullptr;
}

// ---- the layouts' entry points

void SubPaneTabular::setModelContext(const vantri_1_4::StorageParser* parser,
                                     sptr_t<stavro::ISessionStorageAccessor> storage, tarn_1_18::Result* firstResult,
                                     tarn_1_18::Result* secondResult,
                                     const vantri_1_4::ResultDescriptor* firstDescriptor,
                                     const vantri_1_4::ResultDescriptor* secondDescriptor,
                                     sptr_t<object_interface_t> parserOwner)
{
    ModelContext context;
    // The context's owner is the grid, or null if the grid is already gone.
    context.owner = getGridControl();
    context.storageParser = parser;
    context.storageParserOwner = std::move(parserOwner);
    context.storage = std::move(storage);
    context.firstResult = firstResult;
    context.secondResult = secondResult;
    context.firstDescriptor = firstDescriptor;
    context.secondDescriptor = secondDescriptor;
    getModel()->setContext(std::move(context));
    // The strip reads the same model that the grid shows.
    if (m_heatMap)
        m_heatMap->setModel(getModel());
}

void SubPaneTabular::attachModel()
{
    ModelTabular* model = getModel();
    // Rows and the header model are rebuilt first, so that setDoi and computeStatistics below work
    // on the new column set.
    model->rebuildRows();
    model->getColumnHierarchy().fillToDataModel(model->getHeaderModel());
    // A column index means nothing in another column set: the data of interest is looked up
    // again by what it describes, and no hotspot record of the old columns is kept.
    if (m_hasDoi)
        model->setDoi(m_doi);
    else if (model->getDoiColumn() >= model->getColumnHierarchy().getColumnCount())
        model->setDoi(vantri_1_4::DoiDescriptor());
    model->computeStatistics();

    IGridControl* grid = getGridControl();
    if (grid) {
        grid->SetModel(model, model->GetMainColumn(), &model->getHeaderModel(), true);
        grid->SetDrawingModel(model);
        grid->SetResizingModel(model);
        grid->SetFooterModel(model);
        grid->ExpandLastColumn(false);
    }
    model->updateSelectionTotals(selection());
    // Row 0's height serves as the pitch for every mark, so at least one row is needed; otherwise
    // the strip keeps its earlier settings, which start at -1, meaning no cap.
    if (grid && m_heatMap && model->getDataRowCount() > 0) {
        m_heatMap->setRowHeight(grid->GetRowHeight(0));
        m_heatMap->setRowOffset(grid->GetHeaderHeight());
    }
}

void SubPaneTabular::updateGrid(bool structureChanged)
{
    ModelTabular* model = getModel();
    // Listeners hear m_rowsChanged first, m_gridChanged follows only for a structural change, and
    // then the grid repaints its rows.
    model->m_rowsChanged.emit();
    if (structureChanged)
        model->m_gridChanged.emit();
    if (IGridControl* grid = getGridControl())
        grid->Update(IGridControl::UPDATE_ROWS);
    if (m_heatMap) {
        // Refresh invalidates the whole strip and Update paints it now, not at a later paint
        // event.
        m_heatMap->Refresh(true);
        m_heatMap->Update();
    }
}

void SubPaneTabular::setRowWindow(int firstRow, int rowCount)
{
    ModelTabular* model = getModel();
    model->setRowWindow(firstRow, rowCount);
    // Hotspot rows are recomputed right after each change of the row window.
    model->computeHotspotRows();
}

void SubPaneTabular::selectRow(int row)
{
    // A row selected this way is always scrolled into view.
    selectRowInView(row, true);
}

void SubPaneTabular::selectRowInView(int row, bool forceScroll)
{
    IGridControl* grid = getGridControl();
    // Rows out of range, -1 included (the "none" answer of the lookups), are ignored.
    if (!grid || row < 0 || row >= getConstModel()->getDataRowCount())
        return;
    grid->SetCurrentRow(row);
    grid->GetSelection().ClearSelection();
    grid->GetSelection().SelectRow(row, true);
    // With forceScroll false, only a row that is off screen is scrolled to.
    if (forceScroll || !grid->RowIsVisible(row))
        grid->CurrentRowToView();
}

void SubPaneTabular::selectHottestRow(const sptr_t<quor4_2::IRecordSet>& records)
{
    ModelTabular* model = getModel();
    std::vector<int> fieldMap;
    model->buildFieldColumnMap(fieldMap, records);
    const int doiColumn = model->getDoiColumn();
    const std::int64_t first = model->getRowWindowFirst();
    // A negative window count counts as 0. end stays 64-bit and is clamped when passed on: first
    // 2,000,000,000 with count 500,000,000 gives 2,500,000,000, which becomes INT_MAX.
    const std::int64_t end = first + std::max(0, model->getRowWindowCount());
    // Of equal values the first row wins.
    const int best =
        model->findGreatestRow(records, fieldMap, doiColumn, int(first), int(std::min<std::int64_t>(end, INT_MAX)));
    // When no row is found (best negative), the window's first row is selected.
    selectRowInView(int(best < 0 ? first : best), true);
}

void SubPaneTabular::setTargetRow(int row)
{
    getModel()->setTargetRow(row);
}

int SubPaneTabular::findRowByAddress(std::uint64_t, bool)
{
    // A plain tabular view has no addresses; SubPaneAssembly overrides this lookup.
    return -1;
}

void SubPaneTabular::saveSelection()
{
    m_savedSelection.clear();
    IGridControl* grid = getGridControl();
    if (!grid)
        return;
    // Starting from -1, each call advances row to the next selected row until the call returns
    // false.
    for (int row = -1; grid->GetSelection().GetNextSelectedRow(row);)
        m_savedSelection.push_back(row);
    m_savedTopRow = grid->GetTopRow();
    m_savedCurrentRow = grid->GetCurrentRow();
}

void SubPaneTabular::restoreSelection()
{
    IGridControl* grid = getGridControl();
    if (!grid)
        return;
    // The same row numbers, whatever they now hold; rows past a shrunken model are dropped.
    const int rows = getConstModel()->getDataRowCount();
    grid->GetSelection().ClearSelection();
    for (int row : m_savedSelection)
        if (row >= 0 && row < rows)
            grid->GetSelection().SelectRow(row, true);
    // With an empty model the top row is left alone; otherwise it is clamped, so a saved 80 with
    // 50 rows becomes 49.
    if (rows > 0)
        grid->SetTopRow(std::clamp(m_savedTopRow, 0, rows - 1));
    // A saved current row past the end becomes -1 (no current row).
    grid->SetCurrentRow(m_savedCurrentRow < rows ? m_savedCurrentRow : -1);
}

void SubPaneTabular::recomputeStatistics()
{
    ModelTabular* model = getModel();
    model->computeStatistics();
    model->updateSelectionTotals(selection());
    updateGrid(false);
}

int SubPaneTabular::getCurrentRow() const
{
    IGridControl* grid = getGridControl();
    return grid ? grid->GetCurrentRow() : -1;
}

// ---- SubPaneBase

bool SubPaneTabular::canGoToLargestHotspot()
{
    return getConstModel()->canGoToLargestHotspot(getCurrentRow());
}

bool SubPaneTabular::canGoToPreviousHotspot()
{
    return getConstModel()->canGoToPreviousHotspot(getCurrentRow());
}

bool SubPaneTabular::canGoToNextHotspot()
{
    return getConstModel()->canGoToNextHotspot(getCurrentRow());
}

bool SubPaneTabular::canGoToSmallestHotspot()
{
    return getConstModel()->canGoToSmallestHotspot(getCurrentRow());
}

void SubPaneTabular::goToLargestHotspot()
{
    selectRowInView(getConstModel()->getLargestHotspot(), false);
}

void SubPaneTabular::goToPreviousHotspot()
{
    selectRowInView(getConstModel()->findPreviousHotspot(getCurrentRow()), false);
}

void SubPaneTabular::goToNextHotspot()
{
    selectRowInView(getConstModel()->findNextHotspot(getCurrentRow()), false);
}

void SubPaneTabular::goToSmallestHotspot()
{
    selectRowInView(getConstModel()->getSmallestHotspot(), false);
}

int SubPaneTabular::getState()
{
    // Without a grid window the sub-pane reports its content as shown.
    return m_gridWindow ? m_gridWindow->GetState() : zindel_61::ISysWindow::STATE_SHOWN;
}

void SubPaneTabular::setDoi(const vantri_1_4::DoiDescriptor& doi)
{
    // Kept so that attachModel can look the column up again by its descriptor after the columns
    // change.
    m_doi = doi;
    m_hasDoi = true;
    getModel()->setDoi(doi);
    updateGrid(false);
    // A receiver may destroy this sub-pane: nothing is touched after the emission.
    m_changed.emit();
}

void SubPaneTabular::refresh()
{
    updateGrid(false);
}

bool SubPaneTabular::accept(SubPaneVisitor& visitor)
{
    // visitBase runs only when visitTabular declines.
    return visitor.visitTabular(*this) || visitor.visitBase(*this);
}

void SubPaneTabular::setEnabled(bool enabled)
{
    if (IGridControl* grid = getGridControl())
        grid->SetEnabled(enabled);
}

void SubPaneTabular::onSelectionChanged(int)
{
    getModel()->updateSelectionTotals(selection());
    // Last: a receiver may destroy this sub-pane.
    m_changed.emit();
}

// ---- the target mark's tooltip

bool SubPaneTabular::isMouseOnTargetMark()
{
    IGridControl* grid = getGridControl();
    if (!grid || !m_gridWindow)
        return false;
    // The live mouse position decides, not the row and column the caller asks about: it is
    // converted from screen to grid-window coordinates and hit-tested.
    const ulmo::point<int> mouse = m_gridWindow->ScreenToClient(zindel_61::GetCurrentSystem().GetMousePosition());
    const IGridControl::HitTestResult hit = grid->HitTest(mouse.x, mouse.y);
    const ModelTabular* model = getConstModel();
    // True only inside the first 12 pixels of the target row's main cell: with the cell's left at
    // 40, x from 40 to 51.
    return hit.kind == IGridControl::HIT_CELL && hit.rect.left <= mouse.x &&
           mouse.x < hit.rect.left + kTargetMarkWidth && hit.row == model->getTargetRow() &&
           hit.column == model->GetMainColumn();
}

bool SubPaneTabular::HasTooltip(int, int)
{
    return !isMouseOnTargetMark();
}

std::wstring SubPaneTabular::GetTooltipText(int row, int column)
{
    if (isMouseOnTargetMark())
        return getMessage(L"targetMarkText");
    // Anywhere else, the default tooltip model's text.
    return CDefTooltipModel::GetTooltipText(row, column);
}

void SubPaneTabular::TooltipHook4(int, int, const ulmo::rectangle<double>& cell, ulmo::rectangle<double>& area)
{
    if (!isMouseOnTargetMark())
        return;
    // On the mark, the tooltip area narrows to the mark: the cell's extent, cut to 12 pixels wide
    // from its left edge.
    area = cell;
    area.right = cell.left + kTargetMarkWidth;
}

} // namespace brisel_2_9
