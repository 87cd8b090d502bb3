// How a model owns its grid control: the model deletes the control when it goes, but the control's
// window is also a wx child of its sub-pane and may be destroyed first by the window tree. The
// pointer watches the control's lifetime token, answers null once the control is gone, and
// deletes it only while it still exists, so neither order of teardown deletes twice.
#pragma once

#include <memory>

#include "zindel/grid_control.h"

namespace zindelgrid_61 {

class GridControlPtr {
public:
    GridControlPtr() = default;
    explicit GridControlPtr(IGridControl* control) { reset(control); }
    // Deletes the control when it still exists.
    ~GridControlPtr() { reset(); }
    GridControlPtr(const GridControlPtr&) = delete;
    GridControlPtr& operator=(const GridControlPtr&) = delete;

    // Takes control (may be null); deletes the one held before when it still exists and is
    // another one.
    void reset(IGridControl* control = nullptr);
    // Gives the control up without deleting it; null when it is gone.
    IGridControl* release();
    // Null when none was given or it has been destroyed.
    IGridControl* get() const { return m_alive.expired() ? nullptr : m_control; }
    IGridControl* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    IGridControl* m_control = nullptr;
    std::weak_ptr<void> m_alive;
};

} // namespace zindelgrid_61
