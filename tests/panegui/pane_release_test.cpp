// A pane is destroyed on the GUI thread, also when the last reference to it is given back on the
// service thread: the load's data step holds the pane while it publishes the view's help keyword,
// and the host may delete and let go of the pane meanwhile.
#include <atomic>
#include <thread>

#include "configuration/configuration_fixture.h"
#include "pane/pane_impl.h"
#include "support/bounded_wait.h"
#include "support/task_recorder.h"
#include "support/wx_wait.h"

using namespace brisel_2_9;

namespace {

// A session storage that notes the thread it is destroyed on: the pane holds the one given to
// createPane for its whole life and gives it back in its destructor.
class WatchedStorage : public stavro::SessionStorage {
public:
    explicit WatchedStorage(std::atomic<bool>& gone, std::thread::id& goneOn) : m_gone(gone), m_goneOn(goneOn) {}
    ~WatchedStorage() override
    {
        m_goneOn = std::this_thread::get_id();
        m_gone = true;
    }

private:
    std::atomic<bool>& m_gone;
    std::thread::id& m_goneOn;
};

// The host's subscriber of the help keyword, which the data step emits on the service thread; it
// holds the step there until the GUI thread has let go of the pane.
struct KeywordHost : olmix2::subscriber_base_t {
    std::atomic<bool> inside{false};
    std::atomic<bool> letGo{false};
    void onKeyword(sptr_t<Pane>, std::wstring)
    {
        inside = true;
        EXPECT_TRUE(brisel_test::waitUntil([this] { return letGo.load(); }));
    }
};

using PaneRelease = brisel_test::ConfigurationFixture;

} // namespace

TEST_F(PaneRelease, ThePaneGoesOnTheGuiThreadWhenTheServiceThreadLetsGoLast)
{
    olmix2::variant_bag_t parameters;
    parameters.put(L"SourcePaneHelpKeywordF1", std::wstring(L"help.source"));
    m_manager->setAdditionalParameters(parameters);
    brisel_test::LayoutScript script;
    brisel_test::FakeLayout::install(&script);
    brisel_test::TaskRecorder tasks(*m_manager);
    KeywordHost host;
    m_manager->m_helpKeywordChanged.connect(&host, &KeywordHost::onKeyword);

    std::atomic<bool> gone{false};
    std::thread::id goneOn;
    sptr_t<Pane> pane = m_manager->createPane(nullptr, new WatchedStorage(gone, goneOn), L"p");
    sptr_t<ConfigurationQuintor> conf = make();
    ASSERT_EQ(init(conf), init_success);
    conf->fillPane(pane);
    ASSERT_EQ(tasks.m_published.size(), 1u);
    const sptr_t<vantri_1_4::IServiceTask> task = tasks.m_published[0].task;
    task->preStartInGUIThread();
    std::thread service([&] { task->doTaskInServiceThread(); });
    ASSERT_TRUE(brisel_test::waitUntil([&] { return host.inside.load(); }));

    // The host deletes the pane and lets go of it; the step still holds it.
    m_manager->deletePane(pane);
    pane.reset();
    EXPECT_FALSE(gone.load());
    host.letGo = true;
    service.join();
    ASSERT_TRUE(brisel_test::waitFor([&] { return gone.load(); }, 5000)) << "the pane was never destroyed";
    EXPECT_EQ(goneOn, std::this_thread::get_id()) << "the pane was destroyed on the service thread";
    task->postStopInGUIThread();
}
