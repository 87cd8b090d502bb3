// The application's main window as the module's commands see it: the parent of the dialogs they
// open (the export's file selector). The host's top window stands for it. GUI thread only.
#pragma once

#include <wx/window.h>
// After the window header: the weak reference needs the wx definitions it brings.
#include <wx/weakref.h>

#include "olmix/ref_counter.h"
#include "olmix/sptr.h"

namespace tolbin {

class main_window_t : public olmix2::ref_counter_t<> {
public:
    explicit main_window_t(wxWindow* window) : m_window(window) {}

    // The window; null when the application has none, or once that window is destroyed.
    wxWindow* get_window() const { return m_window.get(); }

protected:
    ~main_window_t() override = default;

private:
    wxWeakRef<wxWindow> m_window;
};

// A new wrapper of the application's top window (wxApp::GetTopWindow) as it is now; never null,
// its window is null without an application or a top window.
olmix2::sptr_t<main_window_t> get_main_window();

} // namespace tolbin
