#include "subpane/sub_pane_visitor.h"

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

} // namespace brisel_2_9
