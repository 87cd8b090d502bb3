// Runs with BRISEL_DEBUG naming a file, so the process-wide log is on from the start.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/debug_log.h"
#include "pane/manager.h"
#include "support/fake_configuration.h"
#include "support/test_files.h"

using namespace brisel_2_9;

namespace {

std::string logText()
{
    return brisel_test::readBytes(std::getenv("BRISEL_DEBUG"));
}

std::string managerLine(int number, const char* event)
{
    return "[brisel] manager " + std::to_string(number) + event + "\r\n";
}

} // namespace

TEST(ManagerLog, LinesOfOneManagersLife)
{
    ASSERT_TRUE(g_debugLog.isOn());
    const std::size_t start = logText().size();
    sptr_t<Manager> manager = Manager::createManager(nullptr);
    const int n = manager->getInstanceNumber();
    manager->addResult(nullptr, ObjectPtr<ISearchManipulator>());
    sptr_t<brisel_test::FakeConfiguration> query(new brisel_test::FakeConfiguration(*manager));
    query->showSource(L"/a.c");
    manager->findPane(query);
    sptr_t<Pane> pane = manager->createPane(nullptr, nullptr, L"p");
    toPaneImpl(pane)->setConfiguration(query);
    manager->findPane(query);
    manager->deletePane(pane);
    manager->deletePane(pane); // not listed: no line
    query.reset();
    pane.reset();
    manager.reset();

    const std::string expected = managerLine(n, ": created") + managerLine(n, ": result is added") +
                                 managerLine(n, ": duplicate pane is not found") + managerLine(n, ": pane is created") +
                                 managerLine(n, ": duplicate pane is found") + managerLine(n, ": pane is deleted") +
                                 managerLine(n, ": destroyed");
    EXPECT_EQ(logText().substr(start), expected);
}
