// Collects the tasks a manager publishes and runs them the way the host does: first step on this
// thread, main step on a thread of its own, last step on this thread again; all three even when
// the task was cancelled (each step checks its own flag).
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "pane/manager.h"

namespace brisel_test {

class TaskRecorder : public olmix2::subscriber_base_t {
public:
    struct Published {
        brisel_2_9::sptr_t<vantri_1_4::IServiceTask> task;
        std::wstring paneName;
        int zero;
    };

    explicit TaskRecorder(brisel_2_9::Manager& manager)
    {
        manager.m_runTaskRequested.connect(this, &TaskRecorder::onRunTask);
    }

    void onRunTask(brisel_2_9::sptr_t<vantri_1_4::IServiceTask> task, std::wstring paneName, int zero)
    {
        m_published.push_back(Published{task, paneName, zero});
    }

    static void run(const brisel_2_9::sptr_t<vantri_1_4::IServiceTask>& task)
    {
        task->preStartInGUIThread();
        std::thread service([&] { task->doTaskInServiceThread(); });
        service.join();
        task->postStopInGUIThread();
    }

    // Runs every published task not run yet, also those published while running, in order.
    void runAll()
    {
        while (m_next < m_published.size()) {
            const auto task = m_published[m_next++].task;
            run(task);
        }
    }

    std::vector<Published> m_published;
    std::size_t m_next = 0;
};

} // namespace brisel_test
