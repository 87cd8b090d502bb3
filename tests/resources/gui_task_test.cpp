#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <wx/thread.h>

#include "olmix/ref_counter.h"
#include "support/wx_wait.h"
#include "vantri/gui_task.h"

using vantri_1_4::scheduleGUITask;

namespace {

class RecordingTask : public olmix2::ref_counter_t<vantri_1_4::IGUITask> {
public:
    explicit RecordingTask(std::atomic<bool>* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~RecordingTask() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }
    void cancel() override { m_canceled = true; }
    bool isCanceled() override { return m_canceled; }
    void doTask() override
    {
        m_onMainThread = wxThread::IsMain();
        ++m_runs;
    }

    std::atomic<int> m_runs{0};
    std::atomic<bool> m_onMainThread{false};
    std::atomic<bool> m_canceled{false};

private:
    std::atomic<bool>* m_destroyed;
};

} // namespace

TEST(ScheduleGUITask, TaskFromAnotherThreadRunsOnceOnTheGuiThread)
{
    olmix2::sptr_t<RecordingTask> task(new RecordingTask);
    bool scheduled = false;
    std::thread service([&] { scheduled = scheduleGUITask(task, -1); });
    service.join();
    EXPECT_TRUE(scheduled);
    ASSERT_TRUE(brisel_test::waitFor([&] { return task->m_runs > 0; }));
    EXPECT_TRUE(task->m_onMainThread);
    wxYield();
    EXPECT_EQ(task->m_runs, 1);
}

TEST(ScheduleGUITask, NeverRunsInsideTheCall)
{
    olmix2::sptr_t<RecordingTask> task(new RecordingTask);
    ASSERT_TRUE(scheduleGUITask(task));
    EXPECT_EQ(task->m_runs, 0);
    EXPECT_TRUE(brisel_test::waitFor([&] { return task->m_runs == 1; }));
}

TEST(ScheduleGUITask, QueueKeepsTheTaskAliveUntilItHasRun)
{
    std::atomic<bool> destroyed{false};
    RecordingTask* raw = new RecordingTask(&destroyed);
    {
        olmix2::sptr_t<vantri_1_4::IGUITask> task(raw);
        ASSERT_TRUE(scheduleGUITask(task));
    }
    EXPECT_FALSE(destroyed); // only the queue holds it now
    EXPECT_TRUE(brisel_test::waitFor([&] { return destroyed.load(); }));
}

TEST(ScheduleGUITask, CancelledTaskStillRunsAndDecidesItself)
{
    olmix2::sptr_t<RecordingTask> task(new RecordingTask);
    task->cancel();
    ASSERT_TRUE(scheduleGUITask(task));
    EXPECT_TRUE(brisel_test::waitFor([&] { return task->m_runs == 1; }));
}
