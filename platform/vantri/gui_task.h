// A task that must run once on the GUI thread, scheduled from any thread: the file search asks
// the user for a missing file this way while the service thread waits for the answer.
#pragma once

#include <functional>

#include "olmix/object_interface.h"
#include "olmix/sptr.h"
#include "vantri/cancelable.h"

namespace vantri_1_4 {

class IGUITask : public olmix2::object_interface_t, public ICancelable {
public:
    void cancel() override = 0;
    bool isCanceled() override = 0;
    // Runs on the GUI thread; also for a cancelled task, which checks its own flag.
    virtual void doTask() = 0;

protected:
    ~IGUITask() override = default;
};

// Queues the task to run on the GUI thread once the thread is free again, never inside this
// call, even when made on the GUI thread. Any thread may call it; the queue keeps a reference to
// the task until it has run. The integer is reserved (callers pass -1). Answers false, and
// cancels the task so that nobody waits for it, when there is no task or no application to run it.
bool scheduleGUITask(const olmix2::sptr_t<IGUITask>& task, int reserved = -1);

// Test seam: receives the tasks scheduleGUITask is given, in place of the application's queue, for
// tests that play the GUI thread themselves without an application. Its answer is scheduleGUITask's.
// An empty function restores the application's queue; answers the function in use before.
using GUITaskQueue = std::function<bool(const olmix2::sptr_t<IGUITask>& task)>;
GUITaskQueue setGUITaskQueue(GUITaskQueue queue);

} // namespace vantri_1_4
