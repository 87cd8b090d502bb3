// A task the host runs in three steps: the first and the last on the GUI thread, the main one on a
// service thread. Panes publish their load and update tasks as IServiceTask through the manager's
// run-task signal; the host calls the steps in order, each of which checks isCanceled itself.
#pragma once

#include "olmix/object_interface.h"
#include "vantri/cancelable.h"

namespace vantri_1_4 {

class IServiceTask : public olmix2::object_interface_t, public ICancelable {
public:
    void cancel() override = 0;
    bool isCanceled() override = 0;
    virtual void preStartInGUIThread() = 0;
    virtual void doTaskInServiceThread() = 0;
    virtual void postStopInGUIThread() = 0;
    // Whether the main step must run on a service thread; a task whose main step is light may
    // answer false and let the host run it on the GUI thread.
    virtual bool needServiceThread() { return true; }

protected:
    ~IServiceTask() override = default;
};

} // namespace vantri_1_4
