// The toolbar above a pane's content: four tools move the active sub-pane to the largest,
// previous, next or smallest hotspot, and one asks the host to open the source file in its
// editor. The pane creates it with its frame and tells it when the tools' states may change.
#pragma once

#include <wx/toolbar.h>

namespace brisel_2_9 {

class PaneImpl;

enum tool_id_t {
    TOOL_LARGEST_HOTSPOT = 6000,
    TOOL_PREVIOUS_HOTSPOT = 6001,
    TOOL_NEXT_HOTSPOT = 6002,
    TOOL_SMALLEST_HOTSPOT = 6003,
    TOOL_OPEN_SOURCE_EDITOR = 6004,
};

class ToolBar : public wxToolBar {
public:
    ToolBar(wxWindow* parent, PaneImpl* owner);

    // Tools 6000-6003 follow the active sub-pane's can-go-to-hotspot answers.
    void updateHotspotTools();
    // Tool 6004 is enabled exactly when the active sub-pane is a source view.
    void updateEditorTool();
    void onTool(wxCommandEvent& event);
    void launchNativeEditor();

    // The pane is closing or gone: later clicks and updates do nothing.
    void detach() { m_owner = nullptr; }
    PaneImpl* getOwner() const { return m_owner; }

private:
    PaneImpl* m_owner;

    wxDECLARE_EVENT_TABLE();
};

} // namespace brisel_2_9
