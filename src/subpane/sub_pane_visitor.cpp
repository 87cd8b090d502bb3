/*
 * Default visits answer false, so an unhandled kind lets the dispatch go on. The source checker
 * records a hit and the launcher opens the source sub-pane's editor; both claim the visit.
 */
#include "subpane/sub_pane_visitor.h"

#include "subpane/sub_pane_source.h"

namespace brisel_2_9 {

bool SubPaneVisitorDefault::visitAssembly(SubPaneAssembly&)
{
    return false;
}

bool SubPaneVisitorDefault::visitSource(SubPaneSource&)
{
    return false;
}

bool SubPaneVisitorDefault::visitTabular(SubPaneTabular&)
{
    return false;
}

bool SubPaneVisitorDefault::visitBase(SubPaneBase&)
{
    return false;
}

bool SubPaneSourceChecker::visitSource(SubPaneSource&)
{
    m_found = true;
    return true;
}

bool NativeEditorLauncher::visitSource(SubPaneSource& subPane)
{
    subPane.openNativeEditor(-1);
    return true;
}

} // namespace brisel_2_9
