// The whole chain on a tiny real result: manager, pane, configuration, load task with the real
// layouts and provider, close. Headless: the pane has no window, so only data and states are seen.
#include <gtest/gtest.h>

#include <algorithm>

#include "configuration/configuration_data.h"
#include "configuration/configuration_quintor.h"
#include "configuration/tasks.h"
#include "layout/layout_quintor.h"
#include "pane/manager.h"
#include "pane/pane_impl.h"
#include "support/fake_layout.h"
#include "support/result_fixture.h"
#include "support/task_recorder.h"
#include "support/test_files.h"
#include "support/tiny_add_load.h"
#include "trovel/file_finder.h"

using namespace brisel_2_9;

namespace {

// Each test builds a fresh manager over the tiny result. m_tasks collects the tasks the manager
// publishes, and they run only when a test calls runAll, so each step's effect can be checked
// before the next one starts.
class LoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so no test runs without a usable result.
        ASSERT_TRUE(m_tiny.ready());
        m_manager->addResult(m_tiny.result(), m_finder);
    }

    brisel_test::TinyAddLoad m_tiny;
    // These references bind to m_tiny's members, so m_tiny is declared first: members are
    // initialised in declaration order.
    const brisel_test::TempDir& m_dir = m_tiny.dir();
    const sptr_t<stavro::SessionStorage>& m_session = m_tiny.session();
    // The same finder is given to addResult and later receives a search directory, which is how
    // the moved-file test's directory reaches the load.
    TV_2_8::ObjectPtr<TV_2_8::ISearchManipulator> m_finder = TV_2_8::createSearchManipulator();
    sptr_t<Manager> m_manager = Manager::createManager(nullptr);
    // This is declared after m_manager because it is built from *m_manager.
    brisel_test::TaskRecorder m_tasks{*m_manager};
};

} // namespace

TEST_F(LoadTest, ALoadBuildsTheRecordSetsAndClosingReleasesEverything)
{
    sptr_t<Configuration> configuration = m_manager->createConfigurationQuintor();
    ASSERT_EQ(configuration->init(m_session, L"hotspots", false, DoiDescriptor(), {}, nullptr), init_success);
    EXPECT_FALSE(m_manager->findPane(configuration));
    sptr_t<Pane> pane = m_manager->createPane(nullptr, nullptr, L"add");
    configuration->fillPane(pane);
    // fillPane only publishes one load task; nothing is loaded until runAll executes it.
    ASSERT_EQ(m_tasks.m_published.size(), 1u);
    m_tasks.runAll();

    // The static_cast relies on createConfigurationQuintor returning a ConfigurationQuintor.
    auto* quintor = static_cast<ConfigurationQuintor*>(configuration.get());
    const auto derived = quintor->getDataDerived();
    EXPECT_EQ(derived->fillStatus, init_success) << std::wstring(quintor->getLastError());
    ASSERT_TRUE(derived->layout);
    EXPECT_TRUE(derived->layout->baseRecordSet);
    EXPECT_TRUE(derived->layout->recordSet);
    EXPECT_TRUE(derived->totals);
    EXPECT_EQ(derived->getDesc().getMode(), MODE_SOURCE);
    EXPECT_EQ(std::wstring(pane->getTitle()), L"kernels.c");
    // Before fillPane, findPane found no pane for this configuration; after the load it answers
    // with this pane.
    EXPECT_EQ(m_manager->findPane(configuration), pane); // the pane now shows this content

    // The test still holds the pane through its shared pointer, so its state can be read after
    // deletion: it is closing, and the configuration no longer points at it.
    m_manager->deletePane(pane);
    EXPECT_EQ(pane->getState(), PANE_STATE_CLOSING);
    EXPECT_FALSE(quintor->getAssociatedPane());
}

TEST_F(LoadTest, TheAssemblyViewWithCtrlHeld)
{
    // The configuration reads modifier keys through this hook; with the second member true, the
    // load picks MODE_ASSEMBLY instead of the MODE_SOURCE of the first test.
    ConfigurationQuintor::setKeyStateFunction([] { return ConfigurationQuintor::KeyState{false, true}; });
    sptr_t<Configuration> configuration = m_manager->createConfigurationQuintor();
    ASSERT_EQ(configuration->init(m_session, L"hotspots", false, DoiDescriptor(), {}, nullptr), init_success);
    sptr_t<Pane> pane = m_manager->createPane(nullptr, nullptr, L"add");
    configuration->fillPane(pane);
    m_tasks.runAll();
    auto* quintor = static_cast<ConfigurationQuintor*>(configuration.get());
    EXPECT_EQ(quintor->getDataDerived()->fillStatus, init_success) << std::wstring(quintor->getLastError());
    EXPECT_EQ(quintor->getDataDerived()->getDesc().getMode(), MODE_ASSEMBLY);
    m_manager->deletePane(pane);
}

TEST_F(LoadTest, TheFileFinderLocatesAMovedSourceFile)
{
    // The source is written under checkout/demo, but only checkout is registered as a source
    // directory, so the finder has to look below it. The path it finds then appears in the
    // descriptor and in the pane's tooltip.
    std::filesystem::create_directories(m_dir.file("checkout/demo"));
    brisel_test::writeBytes(m_dir.file("checkout/demo/kernels.c"), "int add(int a, int b)\n{\n    return a + b;\n}\n");
    m_finder->getSearchDirContainer()->addDirectory(TV_2_8::FILE_TYPE_SOURCE, m_dir.file("checkout").wstring().c_str(),
                                                    0, 0);
    sptr_t<Configuration> configuration = m_manager->createConfigurationQuintor();
    ASSERT_EQ(configuration->init(m_session, L"hotspots", false, DoiDescriptor(), {}, nullptr), init_success);
    sptr_t<Pane> pane = m_manager->createPane(nullptr, nullptr, L"add");
    configuration->fillPane(pane);
    m_tasks.runAll();
    auto* quintor = static_cast<ConfigurationQuintor*>(configuration.get());
    EXPECT_EQ(quintor->getDataDerived()->getDesc().getResolvedSourceFileName(),
              m_dir.file("checkout/demo/kernels.c").wstring());
    EXPECT_EQ(std::wstring(pane->getToolTip()), m_dir.file("checkout/demo/kernels.c").wstring());
    m_manager->deletePane(pane);
}

TEST_F(LoadTest, UpdatesByFilterChangeAndPathMappingThenClose)
{
    // The grid views are not built yet: a scripted layout stands in for the view so that the pane
    // reaches its content state; everything else is real.
    brisel_test::LayoutScript script;
    brisel_test::FakeLayout::install(&script);
    sptr_t<Configuration> configuration = m_manager->createConfigurationQuintor();
    ASSERT_EQ(configuration->init(m_session, L"hotspots", false, DoiDescriptor(), {}, nullptr), init_success);
    sptr_t<Pane> pane = m_manager->createPane(nullptr, nullptr, L"add");
    configuration->fillPane(pane);
    m_tasks.runAll();
    ASSERT_EQ(pane->getState(), PANE_STATE_READY);
    // Each update installs a new configuration in the pane, so comparing pointers before and after
    // shows whether an update took effect.
    const sptr_t<ConfigurationBase> loaded = toPaneImpl(pane)->getConfiguration();

    // A filter change publishes one more task, which reloads the metrics; totals are checked to be
    // present afterwards.
    m_manager->handleFilterChanged();
    m_tasks.runAll();
    const sptr_t<ConfigurationBase> filtered = toPaneImpl(pane)->getConfiguration();
    EXPECT_NE(filtered, loaded);
    EXPECT_TRUE(filtered->getDataDerived()->totals);

    path_mapping_t mapping;
    mapping.add(L"function:add", L"function:spin"); // a mapping of the call-site path itself
    pane->handlePathFixupChanged(mapping);
    m_tasks.runAll();
    const sptr_t<ConfigurationBase> mapped = toPaneImpl(pane)->getConfiguration();
    EXPECT_NE(mapped, filtered);
    EXPECT_EQ(mapped->getDataDerived()->resolvedCallsitePath, L"function:spin");
    // There are three tasks in all: the load, the filter update and the mapping update. The
    // layout's updatePaneData is logged once for each of the two updates.
    EXPECT_EQ(m_tasks.m_published.size(), 3u);
    EXPECT_EQ(std::count(script.log.begin(), script.log.end(), "updatePaneData"), 2);
    EXPECT_EQ(pane->getState(), PANE_STATE_READY);

    m_manager->deletePane(pane);
    brisel_test::FakeLayout::install(nullptr);
}
