/*
 * Passes each published task across threads: its first step is posted to the GUI thread, which
 * queues the task for the service thread; the main step runs there, and the last step is posted
 * back to the GUI thread. m_pending counts a task from publication until its last step has
 * returned. Posted work checks m_alive, so nothing posted runs once the runner is being destroyed.
 */
#include "host/runner/task_runner.h"

#include <exception>

#include <wx/app.h>

#include "sova/strings.h"

namespace brisel_host {

using brisel_2_9::sptr_t;
using vantri_1_4::IServiceTask;

namespace {

// Runs fn later on the GUI thread, unless the runner is gone by then.
template <class Fn> void post(const std::shared_ptr<bool>& alive, Fn fn)
{
    if (!wxTheApp)
        return;
    // Destruction sets the flag false and later frees it; in either case fn is skipped, so
    // capturing this in fn is never used on a dead runner.
    std::weak_ptr<bool> weak = alive;
    wxTheApp->CallAfter([weak, fn = std::move(fn)]() mutable {
        if (auto a = weak.lock(); a && *a)
            fn();
    });
}

} // namespace

TaskRunner::TaskRunner(brisel_2_9::Manager& manager)
{
    manager.m_runTaskRequested.connect(this, &TaskRunner::onRunTask);
    manager.m_paneStateChanged.connect(this, &TaskRunner::onStateChanged);
    manager.m_paneActivationRequested.connect(this, &TaskRunner::onActivation);
    manager.m_paneCloseRequested.connect(this, &TaskRunner::onClose);
    manager.m_helpKeywordChanged.connect(this, &TaskRunner::onKeyword);
    manager.m_nativeEditorRequested.connect(this, &TaskRunner::onEditor);
    // Started after every connection is made; until a task is queued the thread only waits.
    m_serviceThread = std::thread([this] { serviceLoop(); });
}

TaskRunner::~TaskRunner()
{
    *m_alive = false;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // Queued tasks are dropped here: their main and last steps never run.
        m_serviceQueue.clear();
    }
    m_wake.notify_all();
    if (m_serviceThread.joinable())
        m_serviceThread.join();
}

int TaskRunner::pendingTasks() const
{
    std::lock_guard lock(m_mutex);
    return m_pending;
}

void TaskRunner::onRunTask(sptr_t<IServiceTask> task, std::wstring, int)
{
    if (!task)
        return;
    {
        std::lock_guard lock(m_mutex);
        // Counted before the first step is posted, so pendingTasks() includes tasks still waiting
        // for the GUI thread.
        ++m_pending;
    }
    // Never inside the emission that published the task: the pane still holds its locks there.
    post(m_alive, [this, task] {
        task->preStartInGUIThread();
        {
            std::lock_guard lock(m_mutex);
            // The runner began stopping after the first step ran; the task is not queued.
            if (m_stopping)
                return;
            m_serviceQueue.push_back(task);
        }
        m_wake.notify_one();
    });
}

void TaskRunner::serviceLoop()
{
    for (;;) {
        sptr_t<IServiceTask> task;
        {
            std::unique_lock lock(m_mutex);
            // Stopping wins over any tasks still queued.
            m_wake.wait(lock, [this] { return m_stopping || !m_serviceQueue.empty(); });
            if (m_stopping)
                return;
            task = m_serviceQueue.front();
            m_serviceQueue.pop_front();
        }
        std::wstring error;
        try {
            // An exception is caught so that the thread lives on; its text reaches onError on the
            // GUI thread, just before the last step.
            task->doTaskInServiceThread();
        } catch (const std::exception& e) {
            error = L"a service step failed: " + SOVA_2_9::strings::utf8_to_utf16(e.what());
        } catch (...) {
            error = L"a service step failed";
        }
        post(m_alive, [this, task, error] {
            if (!error.empty() && onError)
                onError(error);
            finish(task);
        });
    }
}

void TaskRunner::finish(const sptr_t<IServiceTask>& task)
{
    // The counter drops only after the last step has returned.
    task->postStopInGUIThread();
    std::lock_guard lock(m_mutex);
    --m_pending;
}

void TaskRunner::onStateChanged(sptr_t<brisel_2_9::Pane> pane)
{
    // Passed on at once, on whatever thread the manager emitted from.
    if (onPaneStateChanged)
        onPaneStateChanged(pane);
}

void TaskRunner::onActivation(sptr_t<brisel_2_9::Pane> pane)
{
    if (onActivationRequested)
        onActivationRequested(pane);
}

void TaskRunner::onClose(sptr_t<brisel_2_9::Pane> pane)
{
    // Closing inside the emission would pull the pane away under the file search that asked.
    post(m_alive, [this, pane] {
        if (onCloseRequested)
            onCloseRequested(pane);
    });
}

void TaskRunner::onKeyword(sptr_t<brisel_2_9::Pane> pane, std::wstring keyword)
{
    // Service thread: the host's windows are touched on the GUI thread only.
    post(m_alive, [this, pane, keyword] {
        if (onHelpKeyword)
            onHelpKeyword(pane, keyword);
    });
}

void TaskRunner::onEditor(const wchar_t* file, unsigned row, unsigned)
{
    // The text belongs to the sender: copy it during the call.
    if (onEditorRequested)
        onEditorRequested(std::wstring(file ? file : L""), row);
}

} // namespace brisel_host
