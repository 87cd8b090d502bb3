/*
 * Tests the host's TaskRunner by emitting the manager's and a pane's signals and then pumping the
 * GUI loop with waitFor until a flag flips. ProbeTask records the order of its three steps and the
 * thread each ran on, so the checks can compare them with the test's own thread, which runs the
 * loop. Each test builds its runner on the fixture's fresh manager and sets the runner's callbacks
 * before emitting. A runner is a local of the test body, so it is destroyed before the fixture's
 * manager that it borrows.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "configuration/tasks.h"
#include "host/runner/task_runner.h"
#include "pane/manager.h"
#include "pane/pane_impl.h"
#include "support/wx_wait.h"

using namespace brisel_2_9;
using brisel_host::TaskRunner;

namespace {

// A task that records which thread ran each step.
class ProbeTask : public ref_counter_t<vantri_1_4::IServiceTask> {
public:
    // With throws set, the main step records "main;" and then throws, so the error path still
    // leaves a full step string behind.
    explicit ProbeTask(bool throws = false) : m_throws(throws) {}
    // The probe's steps never read this flag, so a cancelled probe still records every step the
    // runner calls.
    void cancel() override { m_canceled = true; }
    bool isCanceled() override { return m_canceled; }
    void preStartInGUIThread() override
    {
        m_steps += "pre;";
        m_preThread = std::this_thread::get_id();
    }
    void doTaskInServiceThread() override
    {
        m_steps += "main;";
        m_mainThread = std::this_thread::get_id();
        if (m_throws)
            throw std::runtime_error("engine failure");
    }
    void postStopInGUIThread() override
    {
        m_steps += "post;";
        m_postThread = std::this_thread::get_id();
        // m_done is written last, after the step string and the thread id; waitFor polls it, so
        // once it reads true the test may read the plain fields.
        m_done = true;
    }

    // Filled by each step in turn; the service thread writes "main;" between the two GUI-thread
    // writes, and the test reads it only after m_done or before anything ran.
    std::string m_steps;
    std::thread::id m_preThread, m_mainThread, m_postThread;
    std::atomic<bool> m_done{false};

private:
    std::atomic<bool> m_canceled{false};
    bool m_throws;
};

class RunnerTest : public ::testing::Test {
protected:
    // A new manager per test, so signal connections from one test never reach another.
    sptr_t<Manager> m_manager = Manager::createManager(nullptr);
};

} // namespace

TEST_F(RunnerTest, RunsTheStepsInOrderOnTheirThreads)
{
    TaskRunner runner(*m_manager);
    sptr_t<ProbeTask> task(new ProbeTask);
    m_manager->m_runTaskRequested.emit(task, L"p", 0);
    // The emission may only queue the work: no step has run yet when emit returns.
    EXPECT_EQ(task->m_steps, ""); // never inside the emission
    // ASSERT rather than EXPECT, so a timeout stops the test before it reads fields that may still
    // be written.
    ASSERT_TRUE(brisel_test::waitFor([&] { return task->m_done.load(); }));
    EXPECT_EQ(task->m_steps, "pre;main;post;");
    EXPECT_EQ(task->m_preThread, std::this_thread::get_id());
    EXPECT_EQ(task->m_postThread, std::this_thread::get_id());
    // The main step must run off the test thread, while the pre and post steps share it.
    EXPECT_NE(task->m_mainThread, std::this_thread::get_id());
    // The task is no longer counted as pending once its last step has run.
    EXPECT_EQ(runner.pendingTasks(), 0);
}

TEST_F(RunnerTest, AFailingMainStepIsReportedAndTheLastStepStillRuns)
{
    TaskRunner runner(*m_manager);
    std::wstring error;
    // The check only requires that the message contains the exception's text, not that it matches
    // exactly.
    runner.onError = [&](const std::wstring& e) { error = e; };
    sptr_t<ProbeTask> task(new ProbeTask(true));
    m_manager->m_runTaskRequested.emit(task, L"p", 0);
    ASSERT_TRUE(brisel_test::waitFor([&] { return task->m_done.load(); }));
    EXPECT_EQ(task->m_steps, "pre;main;post;");
    EXPECT_NE(error.find(L"engine failure"), std::wstring::npos);
}

TEST_F(RunnerTest, CancelledTasksStillGetAllThreeSteps)
{
    TaskRunner runner(*m_manager);
    sptr_t<ProbeTask> task(new ProbeTask);
    task->cancel();
    m_manager->m_runTaskRequested.emit(task, L"p", 0);
    ASSERT_TRUE(brisel_test::waitFor([&] { return task->m_done.load(); }));
    // The task is cancelled before the emission, yet the runner still calls all three steps.
    EXPECT_EQ(task->m_steps, "pre;main;post;"); // each step checks its own flag
}

TEST_F(RunnerTest, HelpKeywordsArriveOnTheGuiThread)
{
    TaskRunner runner(*m_manager);
    sptr_t<Pane> pane = m_manager->createPane(nullptr, nullptr, L"p");
    std::wstring keyword;
    std::thread::id thread;
    runner.onHelpKeyword = [&](sptr_t<Pane>, const std::wstring& k) {
        keyword = k;
        thread = std::this_thread::get_id();
    };
    // The keyword is published from another thread, and that thread is joined before the wait, so
    // the thread id the callback records shows where the runner delivered it.
    std::thread service([&] { toPaneImpl(pane)->publishHelpKeyword(L"help.source"); });
    service.join();
    ASSERT_TRUE(brisel_test::waitFor([&] { return !keyword.empty(); }));
    EXPECT_EQ(keyword, L"help.source");
    EXPECT_EQ(thread, std::this_thread::get_id());
    m_manager->deletePane(pane);
}

TEST_F(RunnerTest, CloseRequestsArriveAfterTheEmissionAndEditorTextIsCopied)
{
    TaskRunner runner(*m_manager);
    sptr_t<Pane> pane = m_manager->createPane(nullptr, nullptr, L"p");
    int closes = 0;
    runner.onCloseRequested = [&](sptr_t<Pane> p) {
        EXPECT_EQ(p, pane);
        ++closes;
    };
    std::wstring file;
    unsigned row = 0;
    runner.onEditorRequested = [&](const std::wstring& f, unsigned r) {
        file = f;
        row = r;
    };
    m_manager->m_paneCloseRequested.emit(pane);
    // The close request is not handled inside the emission, only later from the event loop.
    EXPECT_EQ(closes, 0);
    ASSERT_TRUE(brisel_test::waitFor([&] { return closes == 1; }));
    {
        // The string dies at the end of this block, so the runner must take the text during the
        // emission; the editor callback is checked with no wait, so it runs inside the emission,
        // unlike close.
        std::wstring temporary = L"/src/kernels.c";
        toPaneImpl(pane)->m_nativeEditorRequested.emit(temporary.c_str(), 12, 0);
    }
    EXPECT_EQ(file, L"/src/kernels.c");
    EXPECT_EQ(row, 12u);
    m_manager->deletePane(pane);
}

TEST_F(RunnerTest, ARunnerDestroyedBeforeItsStepsRunsNothingMore)
{
    sptr_t<ProbeTask> task(new ProbeTask);
    {
        TaskRunner runner(*m_manager);
        // The runner is destroyed at the end of this scope while its work is still queued.
        m_manager->m_runTaskRequested.emit(task, L"p", 0);
    }
    // Twenty yields give any queued event a chance to run; the probe must still have no steps.
    for (int i = 0; i < 20; ++i)
        wxYield();
    EXPECT_EQ(task->m_steps, "");
}
