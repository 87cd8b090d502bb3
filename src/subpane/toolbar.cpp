/*
 * Builds the pane's toolbar from a table of tool specs and sends each tool click to the active
 * sub-pane that the owning pane reports. The four hotspot tools call the sub-pane's go-to methods,
 * and the editor tool dispatches a visitor so that only a source sub-pane reacts.
 * updateHotspotTools and updateEditorTool ask the active sub-pane for each tool's state. Every
 * entry point does nothing once detach has cleared the owner, or when no sub-pane is active.
 */
#include "subpane/toolbar.h"

#include "core/messages.h"
#include "core/resources.h"
#include "pane/pane_impl.h"
#include "subpane/sub_pane_base.h"
#include "subpane/sub_pane_visitor.h"

namespace brisel_2_9 {

// Every menu event id is routed to onTool, which filters by tool id itself.
wxBEGIN_EVENT_TABLE(ToolBar, wxToolBar) EVT_MENU(wxID_ANY, ToolBar::onTool) wxEND_EVENT_TABLE()

    namespace
{

    struct ToolSpec {
        tool_id_t id;
        const wchar_t* bitmap;
        const wchar_t* toolTip;
    };

    // The array order is the left-to-right order of the tools. The bitmap names go to loadBitmap
    // and the tooltip keys to getMessage.
    const ToolSpec kHotspotTools[] = {
        {TOOL_LARGEST_HOTSPOT, L"hotspot-largest", L"largestHotspotToolTip"},
        {TOOL_PREVIOUS_HOTSPOT, L"hotspot-prev", L"previousHotspotToolTip"},
        {TOOL_NEXT_HOTSPOT, L"hotspot-next", L"nextHotspotToolTip"},
        {TOOL_SMALLEST_HOTSPOT, L"hotspot-smallest", L"smallestHotspotToolTip"},
    };
    const ToolSpec kEditorTool{TOOL_OPEN_SOURCE_EDITOR, L"open-source-editor", L"goToEditorToolTip"};

} // namespace

ToolBar::ToolBar(wxWindow* parent, PaneImpl* owner)
    : wxToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT | wxBORDER_NONE,
                wxToolBarNameStr),
      m_owner(owner)
{
    const auto add = [this](const ToolSpec& tool) {
        // The tools get an empty label, so they show only their bitmap and tooltip.
        AddTool(tool.id, wxString(), loadBitmap(tool.bitmap), wxString(getMessage(tool.toolTip)), wxITEM_NORMAL);
    };
    for (const ToolSpec& tool : kHotspotTools)
        add(tool);
    AddSeparator();
    add(kEditorTool);
    // The editor tool is disabled only after Realize has laid out every tool. It stays disabled
    // until updateEditorTool finds a source sub-pane.
    Realize();
    EnableTool(TOOL_OPEN_SOURCE_EDITOR, false);
}

void ToolBar::onTool(wxCommandEvent& event)
{
    // Handled here whatever the id: no tool command travels on to the parent.
    SubPaneBase* subPane = m_owner ? m_owner->getActiveSubPane() : nullptr;
    if (!subPane)
        return;
    switch (event.GetId()) {
    case TOOL_LARGEST_HOTSPOT:
        subPane->goToLargestHotspot();
        break;
    case TOOL_PREVIOUS_HOTSPOT:
        subPane->goToPreviousHotspot();
        break;
    case TOOL_NEXT_HOTSPOT:
        subPane->goToNextHotspot();
        break;
    case TOOL_SMALLEST_HOTSPOT:
        subPane->goToSmallestHotspot();
        break;
    case TOOL_OPEN_SOURCE_EDITOR:
        launchNativeEditor();
        break;
    default:
        break;
    }
}

void ToolBar::updateHotspotTools()
{
    SubPaneBase* subPane = m_owner ? m_owner->getActiveSubPane() : nullptr;
    if (!subPane)
        return;
    EnableTool(TOOL_LARGEST_HOTSPOT, subPane->canGoToLargestHotspot());
    EnableTool(TOOL_PREVIOUS_HOTSPOT, subPane->canGoToPreviousHotspot());
    EnableTool(TOOL_NEXT_HOTSPOT, subPane->canGoToNextHotspot());
    EnableTool(TOOL_SMALLEST_HOTSPOT, subPane->canGoToSmallestHotspot());
}

void ToolBar::updateEditorTool()
{
    SubPaneBase* subPane = m_owner ? m_owner->getActiveSubPane() : nullptr;
    if (!subPane)
        return;
    SubPaneSourceChecker checker;
    // Only SubPaneSourceChecker::visitSource sets m_found, so it stays false for any other kind of
    // sub-pane.
    subPane->accept(checker);
    EnableTool(TOOL_OPEN_SOURCE_EDITOR, checker.m_found);
}

void ToolBar::launchNativeEditor()
{
    SubPaneBase* subPane = m_owner ? m_owner->getActiveSubPane() : nullptr;
    if (!subPane)
        return;
    // Only a source view opens the editor; the launcher visits the sub-pane to find out.
    NativeEditorLauncher launcher;
    subPane->accept(launcher);
}

} // namespace brisel_2_9
