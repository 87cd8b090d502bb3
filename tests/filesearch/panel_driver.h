// Drives a file-search panel through its own event handlers, as the user's typing and clicks do.
#pragma once

#include <gtest/gtest.h>

#include <wx/combobox.h>

#include "filesearch/file_search_panel.h"

namespace brisel_test {

// As if the user had typed the path: one text event from the path combo.
inline void typePath(brisel_2_9::FileSearchPanel* panel, const wxString& path)
{
    panel->getPathCombo()->ChangeValue(path);
    wxCommandEvent event(wxEVT_TEXT, brisel_2_9::ID_PATH_COMBO);
    event.SetEventObject(panel->getPathCombo());
    panel->getPathCombo()->ProcessWindowEvent(event);
}

inline void clickButton(brisel_2_9::FileSearchPanel* panel, int id)
{
    wxWindow* button = panel->FindWindow(id);
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

} // namespace brisel_test
