// Threads meeting at a pane: the file finder registers its questions from the service thread while
// the GUI thread starts loads and closes the pane. Run under ThreadSanitizer too (make tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "configuration/tasks.h"
#include "pane/manager.h"
#include "support/bounded_wait.h"
#include "support/fake_configuration.h"
#include "support/task_recorder.h"

using namespace brisel_2_9;

namespace {

// A GUI task whose only state is its cancel flag. The flag is atomic because it is set and read on
// more than one thread: by deletePane or setFileSearchTask, and by the main thread after the join.
class Question : public ref_counter_t<vantri_1_4::IGUITask> {
public:
    void cancel() override { m_canceled = true; }
    bool isCanceled() override { return m_canceled; }
    void doTask() override {}

private:
    std::atomic<bool> m_canceled{false};
};

} // namespace

TEST(PaneThreads, QuestionsRegisteredWhileLoadsStartAndThePaneCloses)
{
    sptr_t<Manager> manager = Manager::createManager(nullptr);
    brisel_test::TaskRecorder tasks(*manager);
    sptr_t<Pane> pane = manager->createPane(nullptr, nullptr, L"p");
    sptr_t<PaneImpl> impl = toPaneImpl(pane);

    std::atomic<bool> stop{false};
    std::vector<sptr_t<Question>> afterClose; // the finder thread's until it is joined
    std::atomic<int> registeredAfterClose{0};
    std::atomic<bool> closed{false};
    // Registers new questions without pause. closed is read before each registration, so a
    // question counted as registered after close went in after deletePane had returned.
    std::thread finder([&] {
        while (!stop) {
            sptr_t<Question> q(new Question);
            const bool wasClosed = closed.load();
            impl->setFileSearchTask(q);
            if (wasClosed) {
                afterClose.push_back(q);
                ++registeredAfterClose;
            }
        }
    });
    // 200 loads in a row, each one replacing the previous load while the finder thread keeps
    // registering questions.
    for (int i = 0; i < 200; ++i) {
        sptr_t<brisel_test::FakeConfiguration> c(new brisel_test::FakeConfiguration(*manager));
        c->showSource(L"/src/a.c");
        impl->loadConfiguration(c);
    }
    manager->deletePane(pane);
    closed = true;
    // waitUntil bounds the wait; five registrations after the close show that the finder is not
    // blocked by the closed pane.
    const bool finderWentOn = brisel_test::waitUntil([&] { return registeredAfterClose >= 5; });
    stop = true;
    finder.join();
    EXPECT_TRUE(finderWentOn) << "the finder thread could not register questions after the pane closed";
    for (const auto& q : afterClose)
        EXPECT_TRUE(q->isCanceled()); // nobody will ever show them
    // Every load but the last was replaced and cancelled.
    ASSERT_EQ(tasks.m_published.size(), 200u);
    // All 200 published loads must end up cancelled: the first 199 when the next load replaced
    // them, and the last when the pane closed.
    for (std::size_t i = 0; i < tasks.m_published.size(); ++i)
        EXPECT_TRUE(tasks.m_published[i].task->isCanceled()) << i;
}

// Drives a load by hand in the task order: the GUI-thread pre-start step, the service-thread step
// on another thread, then the GUI-thread post-stop step after the join.
TEST(PaneThreads, ALoadCancelledWhileItsMainStepRuns)
{
    sptr_t<Manager> manager = Manager::createManager(nullptr);
    brisel_test::TaskRecorder tasks(*manager);
    sptr_t<Pane> pane = manager->createPane(nullptr, nullptr, L"p");
    sptr_t<brisel_test::FakeConfiguration> c(new brisel_test::FakeConfiguration(*manager));
    c->showSource(L"/src/a.c");
    toPaneImpl(pane)->loadConfiguration(c);
    ASSERT_EQ(tasks.m_published.size(), 1u);
    const auto task = tasks.m_published[0].task;
    task->preStartInGUIThread();
    std::atomic<bool> sawTheCancel{false};
    std::thread service([&] {
        // A provider polling its progress object.
        sawTheCancel = brisel_test::waitUntil([&] { return task->isCanceled(); });
        task->doTaskInServiceThread();
    });
    manager->deletePane(pane);
    service.join();
    task->postStopInGUIThread();
    EXPECT_TRUE(sawTheCancel) << "closing the pane did not cancel its load";
    // The cancel reaches the configuration, and the cancelled main step makes no call on it.
    EXPECT_TRUE(c->isCanceled());
    EXPECT_TRUE(c->m_calls.empty());
    EXPECT_EQ(pane->getState(), PANE_STATE_CLOSING);
}
