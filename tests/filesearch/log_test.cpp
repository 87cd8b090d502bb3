// Runs with BRISEL_DEBUG naming a file, so the process-wide log is on from the start: one line per
// run of the question's GUI step, saying whether the question was cancelled.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/debug_log.h"
#include "filesearch/task_file_search.h"
#include "pane/manager.h"
#include "pane/pane_impl.h"
#include "support/fake_configuration.h"
#include "support/test_files.h"

using namespace brisel_2_9;

TEST(FileSearchLog, EachGuiStepWritesOneLineWithTheCancelFlag)
{
    ASSERT_TRUE(g_debugLog.isOn());
    const auto logText = [] { return brisel_test::readBytes(std::getenv("BRISEL_DEBUG")); };
    sptr_t<Manager> manager = Manager::createManager(nullptr);
    const sptr_t<PaneImpl> pane = toPaneImpl(manager->createPane(nullptr, nullptr, L"p"));
    sptr_t<brisel_test::FakeConfiguration> configuration(new brisel_test::FakeConfiguration(*manager));
    pane->setConfiguration(configuration);
    const std::string prefix = "[brisel] quintor configuration " + std::to_string(configuration->getInstanceId()) +
                               ": TaskFileSearch::doTask() canceled=";

    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        sptr_t<TaskFileSearch> question(
            new TaskFileSearch(L"a.c", nullptr, nullptr, nullptr, L"?", FILE_KIND_SOURCE, pane, true));
        if (cancel)
            question->cancel();
        const std::size_t start = logText().size();
        question->doTask();
        EXPECT_EQ(logText().substr(start), prefix + (cancel ? "1" : "0") + "\r\n");
        question->cancel();
    }
    manager->deletePane(sptr_t<Pane>(pane));
}
