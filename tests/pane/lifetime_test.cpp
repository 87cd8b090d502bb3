// The pane and its manager at the edges of their lives: a manager the host lets go while a main step
// still reads it, a pane closed while something still talks to it, requests that arrive while a
// task runs, and the order in which the pane's two locks are taken. Run under ThreadSanitizer too
// (make tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "configuration/tasks.h"
#include "pane/manager.h"
#include "pane/pane_impl.h"
#include "quor/factory.h"
#include "support/fake_configuration.h"
#include "support/fake_gui_task.h"
#include "support/task_recorder.h"

using namespace brisel_2_9;
using brisel_test::FakeConfiguration;
using brisel_test::TaskRecorder;

namespace {

using Clock = std::chrono::steady_clock;

// A one-shot flag a thread can wait for with a time limit.
class Flag {
public:
    void set()
    {
        {
            std::lock_guard lock(m_mutex);
            m_set = true;
        }
        m_wake.notify_all();
    }
    bool wait(std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        std::unique_lock lock(m_mutex);
        return m_wake.wait_for(lock, limit, [this] { return m_set; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_set = false;
};

// A fake configuration with hooks into the steps the pane and the tasks drive; its clones keep
// the hooks, as a real clone keeps its behaviour.
class HookedConfiguration : public FakeConfiguration {
public:
    using FakeConfiguration::FakeConfiguration;
    HookedConfiguration(const HookedConfiguration&) = default;

    sptr_t<ConfigurationBase> clone() override
    {
        m_calls.push_back("clone");
        return sptr_t<ConfigurationBase>(new HookedConfiguration(*this));
    }
    void fillPaneData(vantri_1_4::ICancelable&) override
    {
        if (onFillPaneData)
            onFillPaneData(*this);
    }
    bool fillPaneGUI() override
    {
        m_calls.push_back("fillPaneGUI");
        if (onFillPaneGUI)
            onFillPaneGUI();
        return m_fillGuiResult;
    }
    bool targetChangeNeeded(sptr_t<ConfigurationBase> other) override
    {
        if (onTargetChangeNeeded)
            onTargetChangeNeeded();
        return FakeConfiguration::targetChangeNeeded(std::move(other));
    }

    std::function<void(HookedConfiguration&)> onFillPaneData;
    std::function<void()> onFillPaneGUI;
    std::function<void()> onTargetChangeNeeded;
};

struct StateCount : olmix2::subscriber_base_t {
    int notified = 0;
    void onState(sptr_t<Pane>) { ++notified; }
};

class PaneLife : public ::testing::Test {
protected:
    void SetUp() override { m_manager->m_paneStateChanged.connect(&m_states, &StateCount::onState); }

    sptr_t<HookedConfiguration> makeConfiguration(const std::wstring& file = L"/src/a.c")
    {
        sptr_t<HookedConfiguration> c(new HookedConfiguration(*m_manager));
        c->showSource(file);
        return c;
    }
    // The pane shows the configuration's content (a load ran to its end).
    void showContent(const sptr_t<HookedConfiguration>& c)
    {
        const std::size_t first = m_tasks.m_published.size();
        m_pane->loadConfiguration(c);
        ASSERT_EQ(m_tasks.m_published.size(), first + 1);
        TaskRecorder::run(m_tasks.m_published[first].task);
        ASSERT_EQ(m_pane->getState(), PANE_STATE_READY);
    }

    sptr_t<Manager> m_manager = Manager::createManager(nullptr);
    TaskRecorder m_tasks{*m_manager};
    StateCount m_states;
    sptr_t<PaneImpl> m_pane = toPaneImpl(m_manager->createPane(nullptr, nullptr, L"p"));
};

} // namespace

TEST_F(PaneLife, AManagerLetGoDuringAMainStepStaysUntilTheTasksLastStep)
{
    olmix2::variant_bag_t parameters;
    parameters.put(L"SourcePaneHelpKeywordF1", std::wstring(L"help.source"));
    m_manager->setAdditionalParameters(parameters);
    Flag entered, hostLetGo;
    std::atomic<bool> waited{true};
    unsigned results = 99;
    std::wstring keyword;
    sptr_t<HookedConfiguration> c = makeConfiguration();
    c->onFillPaneData = [&](HookedConfiguration& self) {
        entered.set();
        waited = hostLetGo.wait();
        // What the configuration's data step reads: the manager's results, its parameters through
        // the pane, and its help-keyword signal.
        results = self.getManager().getResultCount();
        const sptr_t<PaneImpl> pane = self.getAssociatedPane();
        keyword = pane->getAdditionalParameter(L"SourcePaneHelpKeywordF1");
        pane->publishHelpKeyword(keyword);
    };
    m_pane->loadConfiguration(c);
    ASSERT_EQ(m_tasks.m_published.size(), 1u);
    const sptr_t<vantri_1_4::IServiceTask> task = m_tasks.m_published[0].task;
    task->preStartInGUIThread();
    std::thread service([&] { task->doTaskInServiceThread(); });
    ASSERT_TRUE(entered.wait());

    Manager* const manager = m_manager.get();
    m_manager.reset(); // the host's last reference: it returns at once, the step goes on
    hostLetGo.set();
    EXPECT_EQ(m_pane->getManager(), manager);
    service.join();
    EXPECT_TRUE(waited.load());
    EXPECT_EQ(results, 0u);
    EXPECT_EQ(keyword, L"help.source");

    task->postStopInGUIThread(); // the task gives the manager back: it goes now and closes the pane
    EXPECT_EQ(m_pane->getManager(), nullptr);
    EXPECT_EQ(m_pane->getState(), PANE_STATE_CLOSING);
}

TEST_F(PaneLife, ClosingIsFinal)
{
    struct Case {
        const char* what;
        std::function<void(PaneImpl&)> call;
    } cases[] = {
        {"showErrorMessage", [](PaneImpl& p) { p.showErrorMessage(L"header", L"text"); }},
        {"showLoadingMessage", [](PaneImpl& p) { p.showLoadingMessage(); }},
        {"destroySubPanes", [](PaneImpl& p) { p.destroySubPanes(); }},
        {"switchToMessageMode", [](PaneImpl& p) { p.switchToMessageMode(); }},
        {"destroyGUI", [](PaneImpl& p) { p.destroyGUI(); }},
        {"showWarningPanel", [](PaneImpl& p) { p.showWarningPanel(L"title", nullptr); }},
        {"hideLastMessage(true)", [](PaneImpl& p) { p.hideLastMessage(true); }},
        {"hideLastMessage(false)", [](PaneImpl& p) { p.hideLastMessage(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sptr_t<PaneImpl> pane = toPaneImpl(m_manager->createPane(nullptr, nullptr, L"closing"));
        m_manager->deletePane(pane);
        const int notified = m_states.notified;
        c.call(*pane);
        EXPECT_EQ(pane->getState(), PANE_STATE_CLOSING);
        EXPECT_EQ(m_states.notified, notified); // the host is not told of a state that did not change
    }
}

TEST_F(PaneLife, APaneClosedFromInsideItsOwnFillStaysClosed)
{
    // The fill reaches the host (signals), which deletes the pane; the fill then reports success,
    // or shows an error as a failed fill does.
    for (bool filled : {true, false}) {
        SCOPED_TRACE(filled ? "the fill succeeds" : "the fill shows an error");
        sptr_t<PaneImpl> pane = toPaneImpl(m_manager->createPane(nullptr, nullptr, L"self"));
        sptr_t<HookedConfiguration> c = makeConfiguration();
        c->m_fillGuiResult = filled;
        c->onFillPaneGUI = [&] {
            m_manager->deletePane(pane);
            if (!filled)
                pane->showErrorMessage(L"error", L"text");
        };
        const std::size_t first = m_tasks.m_published.size();
        pane->loadConfiguration(c);
        ASSERT_EQ(m_tasks.m_published.size(), first + 1);
        const int notified = m_states.notified;
        TaskRecorder::run(m_tasks.m_published[first].task);
        EXPECT_EQ(c->m_calls, std::vector<std::string>{"fillPaneGUI"});
        EXPECT_EQ(pane->getState(), PANE_STATE_CLOSING);
        // The first step's loading message is the last state the host heard of.
        EXPECT_EQ(m_states.notified, notified + 1);
    }
}

TEST_F(PaneLife, ANewLoadCancelsTheQuestionOfTheLoadBefore)
{
    sptr_t<HookedConfiguration> first = makeConfiguration(L"/src/a.c");
    m_pane->loadConfiguration(first);
    sptr_t<brisel_test::FakeGuiTask> question(new brisel_test::FakeGuiTask);
    m_pane->setFileSearchTask(question); // the first load's file search waits for the user
    m_pane->loadConfiguration(makeConfiguration(L"/src/b.c"));
    EXPECT_TRUE(question->isCanceled()) << "nobody will ever answer a question of a replaced load";
    EXPECT_FALSE(m_pane->getFileSearchTask());
    ASSERT_EQ(m_tasks.m_published.size(), 2u);
    EXPECT_TRUE(m_tasks.m_published[0].task->isCanceled());
    EXPECT_FALSE(m_tasks.m_published[1].task->isCanceled());
}

TEST_F(PaneLife, ALoadArrivingWhileAnUpdateRunsWaitsForItsEnd)
{
    struct Case {
        const char* what;
        bool retarget; // the shown configuration can show the new target in place
        std::vector<std::string> shownCalls;
    } cases[] = {
        {"new load", false, {}},
        {"re-target in place", true, {"initTargetInGUI"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_pane = toPaneImpl(m_manager->createPane(nullptr, nullptr, c.retarget ? L"re-target" : L"load"));
        sptr_t<HookedConfiguration> shown = makeConfiguration(L"/src/a.c");
        shown->m_targetChangeNeeded = c.retarget;
        showContent(shown);
        m_pane->handleFilterChanged();
        const sptr_t<TaskUpdateData> update = m_pane->getUpdateTask();
        ASSERT_TRUE(update);
        const sptr_t<ConfigurationBase> clone = m_pane->getConfiguration();
        int asked = 0;
        static_cast<HookedConfiguration*>(clone.get())->onTargetChangeNeeded = [&] { ++asked; };
        const std::size_t published = m_tasks.m_published.size();

        sptr_t<HookedConfiguration> next = makeConfiguration(L"/src/b.c");
        m_pane->loadConfiguration(next);
        // While the update's main step may change the shown configuration, nobody asks it anything.
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(m_tasks.m_published.size(), published);
        EXPECT_EQ(m_pane->getConfiguration(), clone);
        EXPECT_FALSE(next->getAssociatedPane());

        TaskRecorder::run(sptr_t<vantri_1_4::IServiceTask>(update));
        EXPECT_EQ(asked, 1);
        auto* shownNow = static_cast<HookedConfiguration*>(clone.get());
        const std::vector<std::string> calls(shownNow->m_calls.end() - std::ptrdiff_t(c.shownCalls.size()),
                                             shownNow->m_calls.end());
        EXPECT_EQ(calls, c.shownCalls);
        if (c.retarget) {
            EXPECT_EQ(m_pane->getConfiguration(), clone);
            EXPECT_EQ(m_tasks.m_published.size(), published);
        } else {
            EXPECT_EQ(m_pane->getConfiguration(), next);
            EXPECT_EQ(next->getAssociatedPane(), m_pane);
            ASSERT_EQ(m_tasks.m_published.size(), published + 1);
            EXPECT_EQ(m_tasks.m_published.back().task, sptr_t<vantri_1_4::IServiceTask>(m_pane->getLoadTask()));
        }
        m_tasks.runAll();
        static_cast<HookedConfiguration*>(clone.get())->onTargetChangeNeeded = nullptr;
    }
}

TEST_F(PaneLife, ThePaneTakesTheStateLockBeforeTheTaskLock)
{
    // A load waits for an update; when the update ends, the waiting load asks the shown
    // configuration whether it can re-target, and re-targeting takes the state lock. Another
    // thread takes the two locks in the documented order meanwhile: had the pane asked for the
    // state lock while holding the task lock, the two would deadlock.
    sptr_t<HookedConfiguration> shown = makeConfiguration(L"/src/a.c");
    shown->m_targetChangeNeeded = true;
    showContent(shown);
    m_pane->handleFilterChanged();
    const sptr_t<TaskUpdateData> update = m_pane->getUpdateTask();
    ASSERT_TRUE(update);
    m_pane->loadConfiguration(makeConfiguration(L"/src/b.c"));
    auto* clone = static_cast<HookedConfiguration*>(m_pane->getConfiguration().get());

    std::thread other;
    Flag otherHoldsState;
    std::atomic<bool> otherGotTaskLock{false};
    clone->onTargetChangeNeeded = [&] {
        other = std::thread([&] {
            std::lock_guard state(m_pane->getStateLock());
            otherHoldsState.set();
            const auto until = Clock::now() + std::chrono::milliseconds(500);
            while (Clock::now() < until) {
                if (m_pane->getTaskLock().try_lock()) {
                    otherGotTaskLock = true;
                    m_pane->getTaskLock().unlock();
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        // Holding the state lock here already is fine: the other thread then waits for it.
        otherHoldsState.wait(std::chrono::milliseconds(200));
    };
    TaskRecorder::run(sptr_t<vantri_1_4::IServiceTask>(update));
    ASSERT_TRUE(other.joinable());
    other.join();
    EXPECT_TRUE(otherGotTaskLock.load()) << "the state lock was requested under the task lock";
    EXPECT_EQ(clone->m_calls.back(), "initTargetInGUI"); // the waiting load re-targeted the view
    clone->onTargetChangeNeeded = nullptr;
}

TEST(ManagerTargetKinds, AreTheProvidersTargetTypes)
{
    unsigned count = 0, providerCount = 0;
    const wchar_t* const* kinds = Manager::getSupportedFilterTypes(count);
    EXPECT_EQ(kinds, quor4_2::QUORPerfFactory::getSupportedTargetTypes(providerCount));
    ASSERT_EQ(count, providerCount);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(std::wstring(kinds[0]), quor4_2::kFunctionInstanceTargetType);
    EXPECT_EQ(std::wstring(kinds[1]), quor4_2::kCodeLocationTargetType);
    EXPECT_EQ(std::wstring(kinds[2]), quor4_2::kSourceLocationTargetType);
}
