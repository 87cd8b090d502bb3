// Runs with BRISEL_DEBUG naming a file, so the process-wide log is on from the start: the lines a
// configuration writes over its life, each "[brisel] quintor configuration ", its number and the
// event, ended by a line break. The views are fake ones, which write no lines of their own.
#include <cstdlib>
#include <string>
#include <vector>

#include "configuration_fixture.h"
#include "core/debug_log.h"
#include "pane/pane_impl.h"
#include "support/test_task.h"

using namespace brisel_2_9;

namespace {

class ConfigurationLog : public brisel_test::ConfigurationFixture {
protected:
    // A configuration of the pane that has run its load's main step with the views scripted.
    sptr_t<ConfigurationQuintor> loaded(brisel_test::LayoutScript& script, const sptr_t<Pane>& pane)
    {
        brisel_test::FakeLayout::install(&script);
        sptr_t<ConfigurationQuintor> conf = make();
        EXPECT_EQ(init(conf), init_success);
        conf->setAssociatedPane(toPaneImpl(pane));
        brisel_test::TestTask task;
        conf->fillPaneData(task);
        return conf;
    }
};

std::string logText()
{
    return brisel_test::readBytes(std::getenv("BRISEL_DEBUG"));
}

// The whole lines about configuration id written since the log had the size start.
std::vector<std::string> linesOf(int id, std::size_t start)
{
    const std::string text = logText().substr(start);
    const std::string prefix = "[brisel] quintor configuration " + std::to_string(id) + ": ";
    std::vector<std::string> lines;
    for (std::size_t begin = 0; begin < text.size();) {
        const std::size_t end = text.find("\r\n", begin);
        const std::string line = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(end == std::string::npos ? line : line + "\r\n");
        begin = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

std::vector<std::string> expectedLines(int id, const std::vector<const char*>& events)
{
    std::vector<std::string> lines;
    for (const char* event : events)
        lines.push_back("[brisel] quintor configuration " + std::to_string(id) + event + "\r\n");
    return lines;
}

} // namespace

TEST_F(ConfigurationLog, LinesOfALoadFromCreationToDestruction)
{
    ASSERT_TRUE(g_debugLog.isOn());
    brisel_test::LayoutScript script;
    const sptr_t<Pane> pane = m_manager->createPane(nullptr, nullptr, L"p");
    const std::size_t start = logText().size();
    sptr_t<ConfigurationQuintor> conf = loaded(script, pane);
    const int id = conf->getInstanceId();
    EXPECT_TRUE(conf->fillPaneGUI());
    conf->setAssociatedPane(nullptr);
    m_manager->deletePane(pane);
    conf.reset();

    EXPECT_EQ(linesOf(id, start),
              expectedLines(id, {": created", ": initialization is started", ": target is initialized",
                                 ": viewpoint query is retrieved", ": providers are created", ": totals received",
                                 ": filling pane with data is started", ": filling pane with data is finished",
                                 ": destroyed"}));
}

TEST_F(ConfigurationLog, AFillThatShowsAnErrorStartsButDoesNotFinish)
{
    brisel_test::LayoutScript script;
    script.sourceResult = init_failed;
    const sptr_t<Pane> pane = m_manager->createPane(nullptr, nullptr, L"p");
    sptr_t<ConfigurationQuintor> conf = loaded(script, pane);
    const int id = conf->getInstanceId();
    const std::size_t start = logText().size();
    EXPECT_FALSE(conf->fillPaneGUI());
    EXPECT_EQ(linesOf(id, start), expectedLines(id, {": filling pane with data is started"}));
    conf->setAssociatedPane(nullptr);
    m_manager->deletePane(pane);
}

TEST_F(ConfigurationLog, ATargetThatCannotBeMadeIsNamed)
{
    m_session->storage(L"briselPane")->setValue(L"dataCallsitePath", std::wstring(L"function:nope"));
    const std::size_t start = logText().size();
    sptr_t<ConfigurationQuintor> conf = make();
    const int id = conf->getInstanceId();
    EXPECT_EQ(init(conf), init_failed);
    conf.reset();
    EXPECT_EQ(linesOf(id, start), expectedLines(id, {": created", ": initialization is started",
                                                     ": failed to initialize the 1st target", ": destroyed"}));
}
