#include "vantri/gui_task.h"

#include <wx/app.h>

namespace vantri_1_4 {

bool scheduleGUITask(const olmix2::sptr_t<IGUITask>& task, int /*reserved*/)
{
    if (!task)
        return false;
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
