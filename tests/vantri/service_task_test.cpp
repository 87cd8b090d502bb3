/*
 * Checks two task helpers without a running GUI. A service task that does not say otherwise needs
 * the service thread, and it is destroyed by the last release through its interface pointer.
 * scheduleGUITask, with no wx application running, refuses the task and cancels it, so no caller
 * waits for a run that cannot come.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "olmix/ref_counter.h"
#include "olmix/sptr.h"
#include "vantri/gui_task.h"
#include "vantri/service_task.h"

namespace {

class StepTask : public olmix2::ref_counter_t<vantri_1_4::IServiceTask> {
public:
    explicit StepTask(bool* destroyed) : m_destroyed(destroyed) {}
    // Sets the caller's flag so the test can see the destruction after the pointer leaves its
    // scope; the flag must outlive the task.
    ~StepTask() override { *m_destroyed = true; }
    void cancel() override { m_canceled = true; }
    bool isCanceled() override { return m_canceled; }
    void preStartInGUIThread() override {}
    void doTaskInServiceThread() override {}
    void postStopInGUIThread() override {}

private:
    bool* m_destroyed;
    std::atomic<bool> m_canceled{false};
};

class CountingGuiTask : public olmix2::ref_counter_t<vantri_1_4::IGUITask> {
public:
    void cancel() override { m_canceled = true; }
    bool isCanceled() override { return m_canceled; }
    void doTask() override { ++m_runs; }
    int m_runs = 0;
    bool m_canceled = false;
};

} // namespace

TEST(ServiceTask, NeedsTheServiceThreadUnlessTheTaskSaysOtherwise)
{
    bool destroyed = false;
    {
        olmix2::sptr_t<vantri_1_4::IServiceTask> task(new StepTask(&destroyed));
        EXPECT_TRUE(task->needServiceThread());
    }
    EXPECT_TRUE(destroyed); // the last release through the interface destroys the task
}

TEST(GuiTask, WithoutAnApplicationTheTaskIsCancelledNotLost)
{
    // This binary starts no wx application: nobody could run the task, so nobody may wait for it.
    olmix2::sptr_t<CountingGuiTask> task(new CountingGuiTask);
    EXPECT_FALSE(vantri_1_4::scheduleGUITask(task));
    EXPECT_TRUE(task->m_canceled);
    EXPECT_EQ(task->m_runs, 0);
    // A null task is refused as well.
    EXPECT_FALSE(vantri_1_4::scheduleGUITask(nullptr));
}
