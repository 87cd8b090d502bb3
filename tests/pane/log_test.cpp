// Runs with BRISEL_DEBUG naming a file, so the process-wide log is on from the start.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/debug_log.h"
#include "pane/manager.h"
#include "support/fake_configuration.h"
#include "support/task_recorder.h"
#include "support/test_files.h"

using namespace brisel_2_9;

namespace {

// Reads the whole log file named by BRISEL_DEBUG. Tests compare only the text after a length taken
// earlier, so lines written by earlier tests do not matter.
std::string logText()
{
    return brisel_test::readBytes(std::getenv("BRISEL_DEBUG"));
}

// The event text carries its own leading ": ", and every log line ends with CR LF.
std::string managerLine(int number, const char* event)
{
    return "[brisel] manager " + std::to_string(number) + event + "\r\n";
}

// The line the pane writes when a load starts, keyed by the configuration's instance id.
std::string startLine(const sptr_t<ConfigurationBase>& configuration)
{
    return "[brisel] PaneImpl::startLoadTask() configurationId=" + std::to_string(configuration->getInstanceId()) +
           "\r\n";
}

// A step of a load or update task, with the task's cancel flag.
std::string stepLine(const sptr_t<ConfigurationBase>& configuration, const char* step, bool canceled)
{
    // The flag is printed as 1 or 0, so a cancelled task's steps still produce a line each.
    return "[brisel] quintor configuration " + std::to_string(configuration->getInstanceId()) + ": " + step +
           "() canceled=" + (canceled ? "1" : "0") + "\r\n";
}

} // namespace

// Each manager call below is expected to write exactly one line, in call order.
TEST(ManagerLog, LinesOfOneManagersLife)
{
    ASSERT_TRUE(g_debugLog.isOn());
    // The length is taken before the manager exists, so its "created" line falls inside the
    // compared text.
    const std::size_t start = logText().size();
    sptr_t<Manager> manager = Manager::createManager(nullptr);
    const int n = manager->getInstanceNumber();
    manager->addResult(nullptr, ObjectPtr<ISearchManipulator>());
    sptr_t<brisel_test::FakeConfiguration> query(new brisel_test::FakeConfiguration(*manager));
    query->showSource(L"/a.c");
    // No pane shows the query yet, so this lookup logs "not found"; after setConfiguration the
    // same lookup logs "found".
    manager->findPane(query);
    sptr_t<Pane> pane = manager->createPane(nullptr, nullptr, L"p");
    toPaneImpl(pane)->setConfiguration(query);
    manager->findPane(query);
    manager->deletePane(pane);
    // The pane is no longer listed, so this second delete writes nothing.
    manager->deletePane(pane); // not listed: no line
    query.reset();
    pane.reset();
    // Dropping the manager's last reference here writes the final "destroyed" line.
    manager.reset();

    const std::string expected = managerLine(n, ": created") + managerLine(n, ": result is added") +
                                 managerLine(n, ": duplicate pane is not found") + managerLine(n, ": pane is created") +
                                 managerLine(n, ": duplicate pane is found") + managerLine(n, ": pane is deleted") +
                                 managerLine(n, ": destroyed");
    EXPECT_EQ(logText().substr(start), expected);
}

// A load through the pane, an update of what it shows, and a load cancelled before its steps ran:
// the pane's line at each start, then one line per task step except the update's first.
TEST(TaskLog, TheStartOfEachLoadAndTheStepsOfLoadAndUpdateTasks)
{
    ASSERT_TRUE(g_debugLog.isOn());
    sptr_t<Manager> manager = Manager::createManager(nullptr);
    brisel_test::TaskRecorder tasks(*manager);
    const sptr_t<PaneImpl> pane = toPaneImpl(manager->createPane(nullptr, nullptr, L"p"));
    sptr_t<brisel_test::FakeConfiguration> loaded(new brisel_test::FakeConfiguration(*manager));
    loaded->showSource(L"/a.c");
    sptr_t<brisel_test::FakeConfiguration> cancelled(new brisel_test::FakeConfiguration(*manager));
    cancelled->showSource(L"/b.c");
    // The length is taken after both configurations are built, so only load and update lines are
    // compared.
    const std::size_t start = logText().size();

    pane->loadConfiguration(loaded);
    tasks.runAll();
    ASSERT_EQ(pane->getState(), PANE_STATE_READY);
    // The update runs on a clone. Its steps are logged under the clone's id, and its
    // preStartInGUIThread writes no line.
    pane->handleFilterChanged(); // an update of a clone
    const sptr_t<ConfigurationBase> updated = pane->getConfiguration();
    ASSERT_NE(updated, loaded);
    tasks.runAll();
    pane->loadConfiguration(cancelled);
    // The just-published load is cancelled before it runs, so each of its three steps logs
    // canceled=1.
    tasks.m_published.back().task->cancel();
    tasks.runAll();
    // The log is read before the pane is deleted, so anything written while closing stays out of
    // the comparison.
    const std::string written = logText().substr(start);
    manager->deletePane(pane);

    const std::string expected = startLine(loaded) + stepLine(loaded, "TaskLoadData::preStartInGUIThread", false) +
                                 stepLine(loaded, "TaskLoadData::doTaskInServiceThread", false) +
                                 stepLine(loaded, "TaskLoadData::postStopInGUIThread", false) +
                                 stepLine(updated, "TaskUpdateData::doTaskInServiceThread", false) +
                                 stepLine(updated, "TaskUpdateData::postStopInGUIThread", false) +
                                 startLine(cancelled) + stepLine(cancelled, "TaskLoadData::preStartInGUIThread", true) +
                                 stepLine(cancelled, "TaskLoadData::doTaskInServiceThread", true) +
                                 stepLine(cancelled, "TaskLoadData::postStopInGUIThread", true);
    EXPECT_EQ(written, expected);
}
