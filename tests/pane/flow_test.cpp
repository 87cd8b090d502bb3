/*
 * Drives a pane's load, update, cancel and close paths with a TaskRecorder that keeps the tasks
 * the manager publishes instead of running them, so each test decides when they run.
 * FakeConfiguration records the steps called on it in m_calls, and RecordingAction appends its
 * name to the fixture's log when it executes. Together these let a test check the order of work
 * and prove that cancelled or dropped work did nothing. Assertions are made on the number of
 * published tasks, their cancel flags and which configuration the pane shows.
 */
#include <gtest/gtest.h>

#include "configuration/tasks.h"
#include "pane/fixup_path_changed_action.h"
#include "pane/manager.h"
#include "support/fake_configuration.h"
#include "support/fake_gui_task.h"
#include "support/task_recorder.h"

using namespace brisel_2_9;
using brisel_test::FakeConfiguration;
using brisel_test::TaskRecorder;

namespace {

// An update action whose result is fixed at construction; a false result stands for a refused
// change, which leaves the shown configuration in place.
class RecordingAction : public ConfUpdateAction {
public:
    // The log pointer is borrowed, and the tests pass the fixture's m_log, which outlives every
    // action they create.
    RecordingAction(std::vector<std::string>* log, std::string name, bool result = true)
        : m_log(log), m_name(std::move(name)), m_result(result)
    {
    }
    // The configuration it receives is ignored. The name is logged only at execution, so an empty
    // log proves the action has not run yet.
    bool execute(sptr_t<ConfigurationBase>) override
    {
        m_log->push_back(m_name);
        return m_result;
    }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
    bool m_result;
};

using GuiTask = brisel_test::FakeGuiTask;

// A headless pane (no parent window) of a manager whose tasks the test runs.
class FlowTest : public ::testing::Test {
protected:
    // Deletes the pane so the manager lets go of it; the guard skips this if the fixture has no
    // manager.
    void TearDown() override
    {
        if (m_manager)
            m_manager->deletePane(m_pane);
    }

    // Nothing is loaded yet: the configuration only knows its manager and the source file, which
    // defaults to /src/a.c.
    sptr_t<FakeConfiguration> configuration(const wchar_t* file = L"/src/a.c")
    {
        sptr_t<FakeConfiguration> c(new FakeConfiguration(*m_manager));
        c->showSource(file);
        return c;
    }
    // Loads a configuration and runs the load: the pane then shows content.
    sptr_t<FakeConfiguration> loadAndRun()
    {
        sptr_t<FakeConfiguration> c = configuration();
        m_impl->loadConfiguration(c);
        // Runs the published load to its end.
        m_tasks.runAll();
        EXPECT_EQ(m_pane->getState(), PANE_STATE_READY);
        return c;
    }
    std::size_t published() const { return m_tasks.m_published.size(); }
    // at() throws if fewer tasks were published, so a wrong count fails the test instead of
    // reading past the end. The cast is unchecked, so the caller must know which kind of task sits
    // at index i.
    template <class T> sptr_t<T> publishedTask(std::size_t i) const
    {
        return olmix2::static_sptr_cast<T>(m_tasks.m_published.at(i).task);
    }

    sptr_t<Manager> m_manager = Manager::createManager(nullptr);
    TaskRecorder m_tasks{*m_manager};
    sptr_t<Pane> m_pane = m_manager->createPane(nullptr, nullptr, L"pane7");
    sptr_t<PaneImpl> m_impl = toPaneImpl(m_pane);
    std::vector<std::string> m_log;
};

} // namespace

// Both loads are requested before any task runs, so the first task is still waiting when the
// second arrives.
TEST_F(FlowTest, ASecondLoadCancelsTheFirst)
{
    sptr_t<FakeConfiguration> first = configuration(), second = configuration(L"/src/b.c");
    m_impl->loadConfiguration(first);
    m_impl->loadConfiguration(second);
    ASSERT_EQ(published(), 2u);
    for (const auto& p : m_tasks.m_published) {
        EXPECT_EQ(p.paneName, L"pane7");
        EXPECT_EQ(p.zero, 0);
    }
    EXPECT_TRUE(publishedTask<TaskLoadData>(0)->isCanceled());
    EXPECT_TRUE(first->isCanceled()); // a cancelled load cancels its configuration too
    EXPECT_FALSE(publishedTask<TaskLoadData>(1)->isCanceled());
    EXPECT_EQ(m_impl->getLoadTask(), publishedTask<TaskLoadData>(1));
    EXPECT_EQ(m_impl->getConfiguration(), second);

    // The cancelled task's steps still run, but they call nothing on its configuration. The live
    // load calls fillPaneData and then fillPaneGUI, and the pane drops its load task once that
    // load finishes.
    m_tasks.runAll();
    EXPECT_TRUE(first->m_calls.empty()); // every step of the cancelled load did nothing
    EXPECT_EQ(second->m_calls, (std::vector<std::string>{"fillPaneData", "fillPaneGUI"}));
    EXPECT_EQ(m_pane->getState(), PANE_STATE_READY);
    EXPECT_FALSE(m_impl->getLoadTask());
}

// When the shown configuration says a target change is needed, a load of another configuration is
// served in place. No task is published (the count stays at the first load's 1), and the newcomer
// is never associated with the pane.
TEST_F(FlowTest, ReTargetingInPlacePublishesNothing)
{
    sptr_t<FakeConfiguration> shown = loadAndRun();
    shown->m_targetChangeNeeded = true;
    sptr_t<FakeConfiguration> next = configuration();
    m_impl->loadConfiguration(next);
    EXPECT_EQ(published(), 1u);
    EXPECT_EQ(m_impl->getConfiguration(), shown);
    EXPECT_FALSE(next->getAssociatedPane());
    EXPECT_EQ(shown->m_calls.back(), "initTargetInGUI");

    // The same configuration object now takes the ordinary path, a second load task.
    shown->m_targetChangeNeeded = false; // another file: a new load
    m_impl->loadConfiguration(next);
    EXPECT_EQ(published(), 2u);
    EXPECT_EQ(m_impl->getConfiguration(), next);
}

TEST_F(FlowTest, ActionsDuringALoadRunAsOneCompositeAfterIt)
{
    sptr_t<FakeConfiguration> c = configuration();
    m_impl->loadConfiguration(c);
    m_impl->applyConfUpdateAction(sptr_t<ConfUpdateAction>(new RecordingAction(&m_log, "first")), false);
    // Only the second action passes true, yet the resulting update has getKeepColumnLayout()
    // false: one such flag among the queued actions decides it.
    m_impl->applyConfUpdateAction(sptr_t<ConfUpdateAction>(new RecordingAction(&m_log, "second")), true);
    EXPECT_TRUE(m_log.empty()); // queued on the load task
    EXPECT_EQ(publishedTask<TaskLoadData>(0)->getActions().size(), 2u);

    // Both actions ran after this single call, so runAll also runs tasks that are published while
    // it is running.
    m_tasks.runAll(); // the load, then the one update its queue started
    EXPECT_EQ(m_log, (std::vector<std::string>{"first", "second"}));
    ASSERT_EQ(published(), 2u);
    const sptr_t<TaskUpdateData> update = publishedTask<TaskUpdateData>(1);
    EXPECT_FALSE(update->getKeepColumnLayout()); // one of the queued actions changed the columns
    // The queued actions ran on a clone of c, and that clone replaced c in the pane.
    EXPECT_NE(m_impl->getConfiguration(), c);    // the clone is shown now
    EXPECT_EQ(update->getConfiguration(), m_impl->getConfiguration());
    EXPECT_FALSE(m_impl->getUpdateTask());
}

TEST_F(FlowTest, ARefusedChangeKeepsTheConfiguration)
{
    sptr_t<FakeConfiguration> c = loadAndRun();
    m_impl->applyConfUpdateAction(sptr_t<ConfUpdateAction>(new RecordingAction(&m_log, "no", false)), false);
    EXPECT_EQ(m_impl->getConfiguration(), c);
    EXPECT_FALSE(m_impl->getUpdateTask());
    // With cloning made to fail, a refresh leaves c shown and publishes no update, so the count
    // stays at the load's single task.
    c->m_cloneFails = true;
    m_pane->refreshData();
    EXPECT_EQ(m_impl->getConfiguration(), c);
    EXPECT_EQ(published(), 1u);
}

TEST_F(FlowTest, ChangesDuringAnUpdateWaitForIt)
{
    loadAndRun();
    // Starts an update on a clone; that update is the second published task.
    m_pane->handleFilterChanged();
    ASSERT_EQ(published(), 2u);
    const sptr_t<ConfigurationBase> firstClone = m_impl->getConfiguration();
    m_impl->applyConfUpdateAction(sptr_t<ConfUpdateAction>(new RecordingAction(&m_log, "a")), false);
    m_impl->applyConfUpdateAction(sptr_t<ConfUpdateAction>(new RecordingAction(&m_log, "b")), false);
    EXPECT_TRUE(m_log.empty());
    // Actions that arrive while an update is pending are held, with no clone made for them.
    EXPECT_EQ(m_impl->getConfiguration(), firstClone); // not cloned while the update runs
    EXPECT_EQ(published(), 2u);

    // The held actions run together only after the first update, as a third task on yet another
    // clone.
    m_tasks.runAll();
    EXPECT_EQ(m_log, (std::vector<std::string>{"a", "b"})); // one composite, after the first update
    EXPECT_EQ(published(), 3u);
    EXPECT_NE(m_impl->getConfiguration(), firstClone);
    EXPECT_FALSE(m_impl->getUpdateTask());
}

TEST_F(FlowTest, APathMappingReachesTheClone)
{
    sptr_t<FakeConfiguration> c = loadAndRun();
    path_mapping_t mapping;
    mapping.add(L"/build", L"/home/src");
    // The mapping must be copied into the clone: the host clears its own copy right after the
    // call.
    m_pane->handlePathFixupChanged(mapping);
    mapping.clear(); // the host's copy may go at once
    auto* clone = static_cast<FakeConfiguration*>(m_impl->getConfiguration().get());
    ASSERT_NE(clone, c.get());
    EXPECT_EQ(clone->m_mapping.size(), 1u);
    // The original configuration never receives the mapping; only the clone that replaces it does.
    EXPECT_TRUE(c->m_mapping.empty());
}

TEST_F(FlowTest, ChangesToAPaneWithoutContentAreDropped)
{
    // With nothing loaded, a refresh leaves the pane loading without any load task.
    m_pane->refreshData(); // loading, no load task
    sptr_t<FakeConfiguration> c = configuration();
    // The load's GUI fill fails, so the pane ends up with no content to change.
    c->m_fillGuiResult = false;
    m_impl->loadConfiguration(c);
    m_tasks.runAll();
    // An action for a pane without content is dropped: it never executes and no update is
    // published.
    m_impl->applyConfUpdateAction(sptr_t<ConfUpdateAction>(new RecordingAction(&m_log, "x")), false);
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(published(), 1u);
}

TEST_F(FlowTest, ClosingCancelsEverythingAndLaterStepsDoNothing)
{
    sptr_t<FakeConfiguration> c = configuration();
    m_impl->loadConfiguration(c);
    sptr_t<GuiTask> search(new GuiTask);
    m_impl->setFileSearchTask(search);
    // Closing cancels the pending load and the file search, and detaches the configuration from
    // the pane.
    m_manager->deletePane(m_pane);
    EXPECT_TRUE(search->isCanceled());
    EXPECT_TRUE(publishedTask<TaskLoadData>(0)->isCanceled());
    EXPECT_FALSE(c->getAssociatedPane()); // the cycle is broken
    m_tasks.runAll();
    EXPECT_TRUE(c->m_calls.empty());
    EXPECT_EQ(m_pane->getState(), PANE_STATE_CLOSING);

    // After closing, a late load result and a new load request change nothing and publish no task.
    m_impl->onDataLoaded(c);
    m_impl->loadConfiguration(configuration());
    EXPECT_EQ(published(), 1u);
    sptr_t<GuiTask> late(new GuiTask);
    m_impl->setFileSearchTask(late); // stored, but cancelled at once
    EXPECT_TRUE(late->isCanceled());
    EXPECT_EQ(m_impl->getFileSearchTask(), late);
}

TEST_F(FlowTest, AFileSearchTaskOfACancelledConfigurationIsCancelledAtOnce)
{
    sptr_t<FakeConfiguration> c = configuration();
    m_impl->loadConfiguration(c);
    sptr_t<GuiTask> ok(new GuiTask);
    // Passing the owning configuration lets the pane check whether that configuration has been
    // cancelled.
    m_impl->setFileSearchTask(ok, c.get());
    EXPECT_FALSE(ok->isCanceled());
    c->cancel();
    sptr_t<GuiTask> late(new GuiTask);
    m_impl->setFileSearchTask(late, c.get());
    EXPECT_TRUE(late->isCanceled());
    // A live task that gets replaced by a later one keeps running.
    EXPECT_FALSE(ok->isCanceled()); // replaced without being cancelled
}

TEST_F(FlowTest, MovingTheLoadTask)
{
    sptr_t<Pane> other = m_manager->createPane(nullptr, nullptr, L"other");
    sptr_t<PaneImpl> target = toPaneImpl(other);

    // All four combinations of whether the giver and the target have a pending load.
    struct Case {
        bool giverLoads, targetLoads;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto& cs : cases) {
        // Each case starts from an empty record and a reset m_next.
        m_tasks.m_published.clear();
        m_tasks.m_next = 0;
        if (cs.giverLoads)
            m_impl->loadConfiguration(configuration());
        else
            m_impl->onLoadTaskFinished(m_impl->getLoadTask());
        sptr_t<TaskLoadData> giverTask = m_impl->getLoadTask();
        sptr_t<GuiTask> search(new GuiTask);
        if (cs.targetLoads)
            target->loadConfiguration(configuration(L"/src/t.c"));
        else
            target->onLoadTaskFinished(target->getLoadTask());
        target->setFileSearchTask(search);
        sptr_t<TaskLoadData> targetTask = target->getLoadTask();

        // In every case the target receives the giver's task (null if the giver had none) and its
        // own task is cancelled, while the moved task stays live. The target's file search is
        // cancelled and cleared, and the giver is left with no load task.
        m_impl->moveLoadTaskTo(target);
        EXPECT_FALSE(m_impl->getLoadTask());
        EXPECT_EQ(target->getLoadTask(), giverTask);
        if (targetTask) {
            EXPECT_TRUE(targetTask->isCanceled());
        }
        if (giverTask) {
            EXPECT_FALSE(giverTask->isCanceled());
        }
        EXPECT_TRUE(search->isCanceled());
        EXPECT_FALSE(target->getFileSearchTask());
    }
    // Only this extra pane needs deleting here, because TearDown deletes m_pane.
    m_manager->deletePane(other);
}
