/*
 * Routes the source sub-pane's editor triggers (a grid double click, the Enter key and the context
 * menu's go-to-editor item) into openNativeEditor. That method turns -1 into the current row, or
 * 0, and emits m_nativeEditorRequested with the stored path. The emission may destroy the
 * sub-pane, so every caller either returns at once or checks a weak reference before going on.
 */
#include "subpane/sub_pane_source.h"

#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/weakref.h>

#include "core/debug_log.h"
#include "core/messages.h"
#include "subpane/sub_pane_visitor.h"
#include "zindel/grid_control.h"

namespace brisel_2_9 {
namespace {

// Compared with the key code alone, so Enter works with any modifiers.
constexpr int kEnterKey = 13;

} // namespace

SubPaneSource::SubPaneSource(wxWindow* parent) : SubPaneTabular(parent)
{
    // As subscriber the sub-pane leaves the signal when it goes, whoever goes first.
    if (zindelgrid_61::IGridControl* grid = getGridControl())
        grid->m_mouseDoubleClick.connect(this, &SubPaneSource::onDoubleClick);
}

SubPaneSource::~SubPaneSource() = default;

void SubPaneSource::setSourceFile(const wchar_t* path)
{
    // A null path is stored as empty, so later requests never carry null.
    m_sourceFile = path ? path : L"";
}

void SubPaneSource::openNativeEditor(int row)
{
    if (row == -1) {
        // With no current row the request goes to row 0.
        row = getCurrentRow();
        if (row == -1)
            row = 0;
    }
    if (g_debugLog.isOn())
        g_debugLog.write(L"[brisel] opening native editor " + m_sourceFile + L":" + std::to_wstring(row) + L"\n");
    // The host's handler runs inside the emission and may destroy this sub-pane: nothing follows.
    m_nativeEditorRequested.emit(m_sourceFile.c_str(), unsigned(row), 0u);
}

void SubPaneSource::onDoubleClick(int, int x, int y, unsigned, int)
{
    zindelgrid_61::IGridControl* grid = getGridControl();
    if (!grid)
        return;
    const zindelgrid_61::IGridControl::HitTestResult hit = grid->HitTest(x, y);
    // Header rows and other hits that are not cells open nothing.
    if (hit.kind == zindelgrid_61::IGridControl::HIT_CELL && hit.row != -1)
        openNativeEditor(hit.row);
}

bool SubPaneSource::accept(SubPaneVisitor& visitor)
{
    return visitor.visitSource(*this) || visitor.visitTabular(*this);
}

void SubPaneSource::onKeyDown(int unused, unsigned modifiers, int keyCode)
{
    if (keyCode == kEnterKey) {
        // The weak reference becomes null if the request destroyed this window; the tabular key
        // handling is then skipped.
        const wxWeakRef<SubPaneSource> alive(this);
        openNativeEditor(-1);
        if (!alive)
            return;
    }
    SubPaneTabular::onKeyDown(unused, modifiers, keyCode);
}

void SubPaneSource::addExtraMenuItems(wxMenu& menu)
{
    auto* item = new wxMenuItem(&menu, ID_GO_TO_EDITOR, wxString(getMessage(L"goToEditorMenuItem")));
#ifdef __WXMSW__
    // Only the Windows menus of the toolkit draw an item in a font of its own.
    wxFont bold = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    item->SetFont(bold);
#endif
    menu.Append(item);
    menu.AppendSeparator();
}

void SubPaneSource::onMenuCommand(wxCommandEvent& event)
{
    if (event.GetId() == ID_GO_TO_EDITOR) {
        openNativeEditor(-1);
        return;
    }
    SubPaneTabular::onMenuCommand(event);
}

} // namespace brisel_2_9
