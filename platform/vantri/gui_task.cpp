#include "vantri/gui_task.h"

#include <mutex>

#include <wx/app.h>

namespace vantri_1_4 {

namespace {

std::mutex g_queueMutex;
GUITaskQueue g_queue;

} // namespace

GUITaskQueue setGUITaskQueue(GUITaskQueue queue)
{
    std::lock_guard lock(g_queueMutex);
    GUITaskQueue previous = std::move(g_queue);
    g_queue = std::move(queue);
    return previous;
}

bool scheduleGUITask(const olmix2::sptr_t<IGUITask>& task, int /*reserved*/)
{
    if (!task)
        return false;
    GUITaskQueue queue;
    {
        std::lock_guard lock(g_queueMutex);
        queue = g_queue;
    }
    if (queue)
        return queue(task);
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (!app) {
        task->cancel();
        return false;
    }
    // CallAfter queues through wx's thread-safe event queue; the copy of the pointer in the queued
    // call keeps the task alive until it has run on the GUI thread.
    app->CallAfter([task]() { task->doTask(); });
    return true;
}

} // namespace vantri_1_4
