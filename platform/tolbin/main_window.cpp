#include "tolbin/main_window.h"

#include <wx/app.h>

namespace tolbin {

olmix2::sptr_t<main_window_t> get_main_window()
{
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    return olmix2::sptr_t<main_window_t>(new main_window_t(top));
}

} // namespace tolbin
