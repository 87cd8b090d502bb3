// SubPaneTabular: the column context menu, the keys and the commands they run.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/menu.h>
#include <wx/weakref.h>

#include "model/model_tabular.h"
#include "subpane/sub_pane_tabular.h"
#include "vantri/common_messages.h"
#include "vantri/formatter.h"
#include "vantri/picture.h"
#include "zindel/clipboard.h"

namespace brisel_2_9 {
namespace {

using zindelgrid_61::IGridControl;

// Holds the presenter installed by setMenuPresenter, created on first use. While it is empty,
// onContextMenu falls back to popUp.
SubPaneTabular::MenuPresenter& menuPresenter()
{
    static SubPaneTabular::MenuPresenter presenter;
    return presenter;
}

// The toolkit's popup: it returns once the user has chosen or dismissed the menu.
int popUp(wxWindow& window, wxMenu& menu, int x, int y)
{
    return window.GetPopupMenuSelectionFromUser(menu, x, y);
}

// Looks up the shared message for the key and wraps it as a menu label.
wxString commonText(const std::wstring& key)
{
    return wxString(vantri_1_4::getCommonMessage(key));
}

// The display formats offered for a column of that record (none without a record).
std::vector<std::wstring> availableFormats(const vantri_1_4::Column* record)
{
    std::vector<std::wstring> formats;
    // The order of this list fixes the menu ids, with format j getting firstId + j.
    // applyDataFormat rebuilds the same list to map an id back to its format.
    if (record)
        vantri_1_4::Formatter::getAvailableFormats(record->m_headerType, formats);
    return formats;
}

// Hiding or showing columns re-installs the model in the grid: the selection, the top row and the
// current row are carried across.
template <class Change> void changeColumns(SubPaneTabular& subPane, Change change)
{
    // The selection is saved before the change because the change re-installs the model;
    // restoreSelection then drops rows the model no longer has. Listeners hear m_gridChanged only
    // after the rows are restored, and the grid is then told only that the rows changed.
    subPane.saveSelection();
    change(*subPane.getModel());
    subPane.restoreSelection();
    subPane.getModel()->m_gridChanged.emit();
    subPane.updateGrid(false);
}

} // namespace

// Answers the old presenter so that a test can put it back.
SubPaneTabular::MenuPresenter SubPaneTabular::setMenuPresenter(MenuPresenter presenter)
{
    return std::exchange(menuPresenter(), std::move(presenter));
}

void SubPaneTabular::onContextMenu(int, int x, int y)
{
    IGridControl* grid = getGridControl();
    if (!grid)
        return;
    // Only a click on a header or cell with a real column shows a menu; other clicks show nothing.
    const IGridControl::HitTestResult hit = grid->HitTest(x, y);
    if ((hit.kind != IGridControl::HIT_HEADER && hit.kind != IGridControl::HIT_CELL) || hit.column == -1)
        return;
    // This is set before the menu is built because fillContextMenu, createShowDataAsMenu and the
    // command handlers that run afterwards all read it.
    m_clickedColumn = hit.column;
    wxMenu menu;
    // Extra items go in first, so a concrete sub-pane's items sit above the common ones.
    addExtraMenuItems(menu);
    fillContextMenu(menu);
    // The grid fills the host window at the sub-pane's origin: the click's coordinates are the
    // sub-pane's too.
    const wxWeakRef<SubPaneTabular> alive(this);
    const MenuPresenter& presenter = menuPresenter();
    const int id = presenter ? presenter(*this, menu, x, y) : popUp(*this, menu, x, y);
    if (!alive || id == wxID_NONE)
        return;
    // The chosen id goes through this window's own handlers as a menu event, so the event table
    // routes it to the virtual onMenuCommand.
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(this);
    ProcessWindowEvent(command);
}

void SubPaneTabular::addExtraMenuItems(wxMenu&) {}

void SubPaneTabular::fillContextMenu(wxMenu& menu)
{
    ModelTabular* model = getModel();
    // The view's own non-metric columns get no format submenu and no data-of-interest item, and
    // their hide item is disabled.
    const bool ownColumn = model->isNonMetricColumn(m_clickedColumn);
    // The submenu is added only when one is returned, and the menu then owns it.
    if (wxMenu* formats = createShowDataAsMenu(m_clickedColumn, ID_SHOW_DATA_AS_FIRST))
        menu.Append(wxID_ANY, commonText(L"%ShowDataAsMenuItem"), formats);
    menu.Append(ID_HIDE_COLUMN, commonText(L"%HideColumnMenuItem"));
    menu.Enable(ID_HIDE_COLUMN, !ownColumn);
    menu.Append(ID_SHOW_ALL_COLUMNS, commonText(L"%ShowAllColumnsMenuItem"));
    const vantri_1_4::Column* record = model->getColumnHierarchy().get(m_clickedColumn);
    // The data-of-interest item needs a column record without the KIND_NO_LEGEND flag, and the
    // column must not be one of the view's own.
    if (record && !(record->m_kind & vantri_1_4::Column::KIND_NO_LEGEND) && !ownColumn)
        appendMenuItemWithBitmap(menu, ID_SET_COLUMN_AS_DOI, commonText(L"%SetColumnAsDOIMenuItem"),
                                 L"bitmap-doi-16x16");
    menu.AppendSeparator();
    // The text after the tab only shows the shortcut; onKeyDown handles the keys themselves.
    appendMenuItemWithBitmap(menu, ID_COPY_TO_CLIPBOARD, commonText(L"%CopyToClipboardMenuItem") + "\tCtrl+C",
                             L"bitmap-copy-to-clipboard");
    menu.Append(ID_SELECT_ALL, commonText(L"%SelectAllMenuItem") + "\tCtrl+A");
}

wxMenu* SubPaneTabular::createShowDataAsMenu(int column, int firstId)
{
    ModelTabular* model = getModel();
    if (model->isNonMetricColumn(column))
        return nullptr;
    // The record may be null, which gives no formats and an empty submenu that is still returned.
    const vantri_1_4::Column* record = model->getColumnHierarchy().get(column);
    const std::vector<std::wstring> formats = availableFormats(record);
    const std::wstring current = record ? record->m_format : std::wstring();
    // The unique_ptr frees the submenu if building it throws; release hands it to the caller.
    auto menu = std::make_unique<wxMenu>();
    for (std::size_t j = 0; j < formats.size(); ++j) {
        const int id = firstId + int(j);
        // Each label is the message keyed by "%" plus the format name. For example, with three
        // formats and firstId ID_SHOW_DATA_AS_FIRST, the ids run from that id to that id + 2. The
        // one equal to the record's current format is checked.
        menu->AppendRadioItem(id, commonText(L"%" + formats[j]));
        if (formats[j] == current)
            menu->Check(id, true);
    }
    return menu.release();
}

void SubPaneTabular::appendMenuItemWithBitmap(wxMenu& menu, int id, const wxString& label, const wchar_t* picture)
{
    // Append hands the new item to the menu.
    auto* item = new wxMenuItem(&menu, id, label);
    if (picture) {
        const sptr_t<vantri_1_4::Picture> bitmap = vantri_1_4::getCommonPicture(picture);
        // The bitmap is set only when the picture exists and holds a valid bitmap; otherwise the
        // item shows text only.
        if (bitmap && bitmap->getBitmap().IsOk())
            item->SetBitmap(bitmap->getBitmap());
    }
    menu.Append(item);
}

void SubPaneTabular::onMenuCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_COPY_TO_CLIPBOARD:
        copyToClipboard();
        break;
    case ID_EXPORT_HTML:
        exportToHtml();
        break;
    case ID_EXPORT_CSV:
        exportToCsv();
        break;
    case ID_SELECT_ALL:
        selectAll();
        break;
    case ID_SET_COLUMN_AS_DOI:
        setColumnAsDoi();
        break;
    case ID_HIDE_COLUMN:
        hideColumn();
        break;
    case ID_SHOW_ALL_COLUMNS:
        showAllColumns();
        break;
    default:
        // Ids below the first format id come out negative, which no format has.
        applyDataFormat(event.GetId() - ID_SHOW_DATA_AS_FIRST);
        break;
    }
}

void SubPaneTabular::applyDataFormat(int index)
{
    ModelTabular* model = getModel();
    // The format list is rebuilt exactly as the menu built it, so the same index names the same
    // format.
    if (model->isNonMetricColumn(m_clickedColumn))
        return;
    const std::vector<std::wstring> formats = availableFormats(model->getColumnHierarchy().get(m_clickedColumn));
    // A negative index or one past the list changes nothing.
    if (index < 0 || std::size_t(index) >= formats.size())
        return;
    model->SetColumnFormat(m_clickedColumn, formats[std::size_t(index)]);
    // The totals are recomputed because the format changed. The redraw reports row changes only.
    model->updateSelectionTotals(selection());
    updateGrid(false);
}

void SubPaneTabular::onKeyDown(int, unsigned modifiers, int keyCode)
{
    // Keys without Ctrl do nothing here, and other modifiers held along with Ctrl are allowed.
    if (!(modifiers & IGridControl::MOD_CTRL))
        return;
    if (keyCode == 'C')
        copyToClipboard();
    else if (keyCode == 'A')
        selectAll();
}

void SubPaneTabular::copyToClipboard()
{
    // Copies the selected cells under the grid's header tree; nothing happens without a grid.
    if (IGridControl* grid = getGridControl())
        zindelgrid_61::CopyToClipboard(getGridModel(), grid->GetHeaderRoot(), grid->GetSelection());
}

void SubPaneTabular::selectAll()
{
    const ModelTabular* model = getConstModel();
    const int first = model->getRowWindowFirst();
    const int count = model->getRowWindowCount();
    zindelgrid_61::ISelection* rows = selection();
    // An empty window leaves the selection as it is.
    if (!rows || count <= 0)
        return;
    // The selection is replaced by the whole row window, with an inclusive end: first 10 and count
    // 5 select rows 10 to 14.
    rows->ClearSelection();
    rows->SelectRange(first, first + count - 1);
}

void SubPaneTabular::setColumnAsDoi()
{
    ModelTabular* model = getModel();
    // The model picks the column and answers its descriptor. That descriptor is kept so that a
    // later column set is searched for it again.
    model->selectDoiColumn(m_clickedColumn);
    const vantri_1_4::DoiDescriptor doi = model->getDoi();
    m_doi = doi;
    m_hasDoi = true;
    // The grid is redrawn before the signals, so receivers see the new data of interest.
    updateGrid(false);
    // Receivers may destroy this sub-pane: all is done before the signals, and the second one is
    // emitted only while the sub-pane still exists.
    const wxWeakRef<SubPaneTabular> alive(this);
    m_changed.emit();
    if (alive)
        m_doiChanged.emit(doi);
}

void SubPaneTabular::hideColumn()
{
    // The lambda reads m_clickedColumn when changeColumns calls it, between saving and restoring
    // the selection.
    changeColumns(*this, [this](ModelTabular& model) { model.HideColumn(m_clickedColumn); });
}

void SubPaneTabular::showAllColumns()
{
    changeColumns(*this, [](ModelTabular& model) { model.ShowAllColumns(); });
}

// Every menu command reaches the (virtual) handler, so that a concrete sub-pane's runs.
wxBEGIN_EVENT_TABLE(SubPaneTabular, wxPanel) EVT_MENU(wxID_ANY, SubPaneTabular::onMenuCommand) wxEND_EVENT_TABLE()

} // namespace brisel_2_9
