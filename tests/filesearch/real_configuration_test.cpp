// The question from the real chain: a configuration loading the tiny result, whose source file is
// nowhere on this machine, asks for it through the provider and the file finder; the answer goes
// back into the load. Headless: the test's thread plays the GUI thread.
#include <gtest/gtest.h>

#include <algorithm>

#include "configuration/configuration_data.h"
#include "configuration/configuration_quintor.h"
#include "fake_finder.h"
#include "search_harness.h"
#include "support/result_fixture.h"
#include "support/test_files.h"
#include "tarn/result.h"

using namespace brisel_2_9;
using brisel_test::questionOf;

namespace {

constexpr auto kBound = std::chrono::seconds(20);

class RealQuestion : public ::testing::Test, public olmix2::subscriber_base_t {
protected:
    void SetUp() override
    {
        brisel_test::tiny::Ids ids;
        ASSERT_EQ(brisel_test::tiny::write(m_dir.file("result"), ids), tarn_1_18::TN_OK);
        ASSERT_EQ(tarn_1_18::Result::open(m_dir.file("result").wstring(), m_result), tarn_1_18::TN_OK);
        m_previousKeys = ConfigurationQuintor::setKeyStateFunction([] { return ConfigurationQuintor::KeyState{}; });
        m_manager->addResult(m_result.get(), m_finder);
        m_session->storage(L"briselPane")->setValue(L"dataCallsitePath", std::wstring(L"function:add"));
        m_session->storage(L"internal")->setValue(L"name", std::wstring(L"add"));
        m_configuration = m_manager->createConfigurationQuintor();
        ASSERT_EQ(m_configuration->init(m_session, L"hotspots", false, DoiDescriptor(), {}, nullptr), init_success);
        m_pane = toPaneImpl(m_manager->createPane(nullptr, nullptr, L"add"));
        m_manager->m_runTaskRequested.connect(this, &RealQuestion::onRunTask);
    }
    void TearDown() override
    {
        m_manager->deletePane(sptr_t<Pane>(m_pane));
        EXPECT_TRUE(m_gui.drain(kBound));
        ConfigurationQuintor::setKeyStateFunction(m_previousKeys);
    }
    void onRunTask(sptr_t<vantri_1_4::IServiceTask> task, std::wstring, int) { m_published.push_back(task); }

    // Starts the load and pumps until the pane asks.
    sptr_t<TaskFileSearch> loadUntilAsked()
    {
        m_configuration->fillPane(sptr_t<Pane>(m_pane));
        sptr_t<TaskFileSearch> question;
        m_gui.pumpUntil([&] { return (question = questionOf(m_pane)) && m_pane->getState() == PANE_STATE_MESSAGE; },
                        kBound);
        return question;
    }

    ConfigurationBase& base() { return static_cast<ConfigurationBase&>(*m_configuration); }

    brisel_test::TempDir m_dir;
    std::unique_ptr<tarn_1_18::Result> m_result;
    TV_2_8::ObjectPtr<TV_2_8::ISearchManipulator> m_finder = TV_2_8::createSearchManipulator();
    sptr_t<Manager> m_manager = Manager::createManager(nullptr);
    brisel_test::GuiThread m_gui{*m_manager};
    sptr_t<stavro::SessionStorage> m_session{new stavro::SessionStorage};
    sptr_t<Configuration> m_configuration;
    sptr_t<PaneImpl> m_pane;
    std::vector<sptr_t<vantri_1_4::IServiceTask>> m_published;
    ConfigurationQuintor::KeyStateFunction m_previousKeys = nullptr;
};

} // namespace

TEST_F(RealQuestion, TheMissingSourceIsAskedForAndTheFileChosenIsLoaded)
{
    brisel_test::writeBytes(m_dir.file("elsewhere/kernels.c"), "int add(int a, int b)\n{\n    return a + b;\n}\n");
    const std::wstring chosen = m_dir.file("elsewhere/kernels.c").wstring();
    const sptr_t<TaskFileSearch> question = loadUntilAsked();
    ASSERT_TRUE(question) << "no question; pane state " << m_pane->getState();
    EXPECT_EQ(question->getKind(), FILE_KIND_SOURCE);
    EXPECT_EQ(question->getFileName(), brisel_test::tiny::kSourcePath);
    EXPECT_TRUE(question->waitsOnCondition());

    question->setValidFile(brisel_test::validFile(chosen));
    question->setAddToSearchList(true);
    question->setSearchDirectory(m_dir.file("elsewhere").wstring());
    question->applyUserChoice();
    ASSERT_TRUE(m_gui.drain(kBound)) << "the load did not go on";
    EXPECT_NE(m_pane->getState(), PANE_STATE_LOADING);
    EXPECT_EQ(base().getDataDerived()->getDesc().getResolvedSourceFileName(), chosen);
    EXPECT_EQ(m_finder->getSearchHistory()->lookup(TV_2_8::FILE_TYPE_SOURCE, brisel_test::tiny::kSourcePath), chosen);
    const std::vector<std::wstring> folders =
        m_finder->getSearchDirContainer()->getDirectories(TV_2_8::FILE_TYPE_SOURCE);
    EXPECT_NE(std::find(folders.begin(), folders.end(), m_dir.file("elsewhere").wstring()), folders.end());
}

// The host may cancel a load task itself, not through the pane: the configuration is cancelled
// with it, and that ends the finder's wait.
TEST_F(RealQuestion, ALoadTaskCancelledByTheHostEndsTheWait)
{
    const sptr_t<TaskFileSearch> question = loadUntilAsked();
    ASSERT_TRUE(question) << "no question; pane state " << m_pane->getState();
    ASSERT_EQ(m_published.size(), 1u);
    m_published.front()->cancel();
    EXPECT_TRUE(m_gui.drain(kBound)) << "the finder still waits";
    EXPECT_TRUE(question->isCanceled());
    EXPECT_FALSE(static_cast<ConfigurationQuintor&>(base()).getFileSearchCallback().m_showAssembly);
}
