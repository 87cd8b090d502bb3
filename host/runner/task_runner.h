// The host side of the task protocol: receives the tasks a manager publishes and runs each one's
// three steps in order, the first and the last on the GUI thread and the main one on the host's
// service thread. The demo host uses it, and so do the integration tests.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "pane/manager.h"

namespace brisel_host {

class TaskRunner : public olmix2::subscriber_base_t {
public:
    using PaneHandler = std::function<void(brisel_2_9::sptr_t<brisel_2_9::Pane>)>;
    using KeywordHandler = std::function<void(brisel_2_9::sptr_t<brisel_2_9::Pane>, const std::wstring&)>;
    using EditorHandler = std::function<void(const std::wstring& file, unsigned row)>;
    using ErrorHandler = std::function<void(const std::wstring& message)>;

    // Starts the service thread. Connects to the manager's signals; the help keyword, which the
    // manager emits on the service thread, is handed to onHelpKeyword on the GUI thread.
    explicit TaskRunner(brisel_2_9::Manager& manager);
    // Stops the service thread after the step it runs; steps not yet run are dropped.
    ~TaskRunner() override;
    TaskRunner(const TaskRunner&) = delete;
    TaskRunner& operator=(const TaskRunner&) = delete;

    PaneHandler onPaneStateChanged;
    PaneHandler onActivationRequested;
    PaneHandler onCloseRequested;
    KeywordHandler onHelpKeyword;
    EditorHandler onEditorRequested;
    // A main step ended by an exception (the last step runs all the same).
    ErrorHandler onError;

    // Tasks published and not finished yet (their last step has not run).
    int pendingTasks() const;

private:
    void onRunTask(brisel_2_9::sptr_t<vantri_1_4::IServiceTask> task, std::wstring paneName, int);
    void onStateChanged(brisel_2_9::sptr_t<brisel_2_9::Pane> pane);
    void onActivation(brisel_2_9::sptr_t<brisel_2_9::Pane> pane);
    void onClose(brisel_2_9::sptr_t<brisel_2_9::Pane> pane);
    void onKeyword(brisel_2_9::sptr_t<brisel_2_9::Pane> pane, std::wstring keyword);
    void onEditor(const wchar_t* file, unsigned row, unsigned);
    void serviceLoop();
    void finish(const brisel_2_9::sptr_t<vantri_1_4::IServiceTask>& task);

    // Posted GUI-thread work checks this flag: a runner destroyed meanwhile runs nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<brisel_2_9::sptr_t<vantri_1_4::IServiceTask>> m_serviceQueue;
    bool m_stopping = false;
    int m_pending = 0;
    std::thread m_serviceThread;
};

} // namespace brisel_host
