#include "zindel/grid_control_ptr.h"

namespace zindelgrid_61 {

void GridControlPtr::reset(IGridControl* control)
{
    IGridControl* old = get();
    m_control = control;
    m_alive = control ? control->GetLifetimeToken() : std::weak_ptr<void>();
    if (old && old != control)
        delete old;
}

IGridControl* GridControlPtr::release()
{
    IGridControl* control = get();
    m_control = nullptr;
    m_alive.reset();
    return control;
}

} // namespace zindelgrid_61
