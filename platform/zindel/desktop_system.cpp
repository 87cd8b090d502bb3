#include "zindel/desktop_system.h"

#include <wx/settings.h>
#include <wx/gdicmn.h>
#include <wx/utils.h>

#include "zindel/wx_painter.h"

namespace zindel_61 {

TextStyle DesktopSystem::GetDefaultTextStyle() const
{
    // The family stays the default one: a model that asks for the fixed family changes only that.
    TextStyle style = fromWxFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    style.m_face.clear();
    return style;
}

ulmo::point<int> DesktopSystem::GetMousePosition() const
{
    int x = 0, y = 0;
    ::wxGetMousePosition(&x, &y);
    return {x, y};
}

void installDesktopSystem()
{
    static DesktopSystem desktop;
    ISystem* before = SetCurrentSystem(&desktop);
    if (before && before != &desktop)
        SetCurrentSystem(before);
}

} // namespace zindel_61
