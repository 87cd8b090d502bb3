// The file-search question across threads: the finder waits on the load's service thread while
// the test's thread plays the GUI thread, shows the question, answers it, cancels it or closes the
// pane. Every wait must end, within a bound, on every way out. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <future>
#include <random>

#include "fake_finder.h"
#include "search_harness.h"

using namespace brisel_2_9;
using brisel_test::AskingConfiguration;
using brisel_test::questionOf;

namespace {

constexpr auto kBound = std::chrono::seconds(10);

class QuestionThreads : public ::testing::Test, public olmix2::subscriber_base_t {
protected:
    void SetUp() override
    {
        m_manager->m_paneStateChanged.connect(this, &QuestionThreads::onStateChanged);
        m_pane = toPaneImpl(m_manager->createPane(nullptr, nullptr, L"p"));
    }
    void TearDown() override
    {
        if (m_pane)
            m_manager->deletePane(sptr_t<Pane>(m_pane));
        EXPECT_TRUE(m_gui.drain(kBound)) << "a main step is still waiting";
    }

    void onStateChanged(sptr_t<Pane>) { ++m_stateSignals; }

    sptr_t<AskingConfiguration> load(const sptr_t<PaneImpl>& pane, int fileType = TV_2_8::FILE_TYPE_SOURCE)
    {
        sptr_t<AskingConfiguration> configuration(new AskingConfiguration(*m_manager, m_finder, fileType));
        pane->loadConfiguration(configuration);
        return configuration;
    }

    void loadWithoutQuestion(const sptr_t<PaneImpl>& pane)
    {
        sptr_t<brisel_test::FakeConfiguration> next(new brisel_test::FakeConfiguration(*m_manager));
        next->showSource(L"/src/other.c");
        pane->loadConfiguration(next);
    }

    // Pumps until the pane shows its question; the question then, or null.
    sptr_t<TaskFileSearch> waitForQuestion(const sptr_t<PaneImpl>& pane)
    {
        sptr_t<TaskFileSearch> question;
        const bool shown = m_gui.pumpUntil(
            [&] {
                question = questionOf(pane);
                return question && pane->getState() == PANE_STATE_MESSAGE;
            },
            kBound);
        return shown ? question : sptr_t<TaskFileSearch>();
    }

    TV_2_8::ObjectPtr<TV_2_8::ISearchManipulator> m_finder = TV_2_8::createSearchManipulator();
    sptr_t<Manager> m_manager = Manager::createManager(nullptr);
    brisel_test::GuiThread m_gui{*m_manager};
    sptr_t<PaneImpl> m_pane;
    int m_stateSignals = 0;
};

// Runs waitForAnswer on a thread of its own; true when it returned within the bound.
bool waitsAndReturns(const sptr_t<TaskFileSearch>& task)
{
    std::promise<void> returned;
    std::future<void> done = returned.get_future();
    std::thread waiter([&] {
        task->waitForAnswer();
        returned.set_value();
    });
    const bool inTime = done.wait_for(kBound) == std::future_status::ready;
    if (!inTime)
        task->cancel(); // let the thread go rather than hang the run
    waiter.join();
    return inTime;
}

} // namespace

TEST_F(QuestionThreads, AnAnswerOrACancelBeforeTheWaitEndsTheWaitAtOnce)
{
    struct Case {
        const char* what;
        std::function<void(TaskFileSearch&)> give;
        bool canceled;
        bool hasFile;
    };
    const Case cases[] = {
        {"answer",
         [](TaskFileSearch& t) {
             t.setValidFile(brisel_test::validFile(L"/found/kernels.c"));
             t.applyUserChoice();
         },
         false, true},
        {"skip", [](TaskFileSearch& t) { t.applyUserChoice(); }, false, false},
        {"cancel", [](TaskFileSearch& t) { t.cancel(); }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sptr_t<TaskFileSearch> task(
            new TaskFileSearch(L"kernels.c", nullptr, nullptr, nullptr, L"?", FILE_KIND_SOURCE, m_pane, true));
        c.give(*task);
        EXPECT_TRUE(waitsAndReturns(task));
        const TaskFileSearch::Answer answer = task->getAnswer();
        EXPECT_EQ(answer.canceled, c.canceled);
        EXPECT_EQ(static_cast<bool>(answer.validFile), c.hasFile);
    }
}

// Every way out of a question that the pane shows, while the finder waits on the service thread.
TEST_F(QuestionThreads, EveryWayOutEndsTheWaitOfAShownQuestion)
{
    struct Case {
        const char* what;
        std::function<void(TaskFileSearch&, AskingConfiguration&)> act;
        std::wstring found;
        bool showAssembly;
    };
    const Case cases[] = {
        {"a file chosen",
         [](TaskFileSearch& q, AskingConfiguration&) {
             q.setValidFile(brisel_test::validFile(L"/found/kernels.c"));
             q.applyUserChoice();
         },
         L"/found/kernels.c", false},
        {"skip", [](TaskFileSearch& q, AskingConfiguration&) { q.applyUserChoice(); }, L"", false},
        {"show assembly",
         [](TaskFileSearch& q, AskingConfiguration&) {
             q.setShowAssembly(true);
             q.applyUserChoice();
         },
         L"", true},
        {"cancel", [](TaskFileSearch& q, AskingConfiguration&) { q.cancel(); }, L"", false},
        {"the pane closed",
         [this](TaskFileSearch&, AskingConfiguration&) { m_manager->deletePane(sptr_t<Pane>(m_pane)); }, L"", false},
        {"another load", [this](TaskFileSearch&, AskingConfiguration&) { loadWithoutQuestion(m_pane); }, L"", false},
        {"the configuration cancelled", [](TaskFileSearch&, AskingConfiguration& c) { c.cancel(); }, L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (m_pane->getState() == PANE_STATE_CLOSING)
            m_pane = toPaneImpl(m_manager->createPane(nullptr, nullptr, L"p"));
        const sptr_t<AskingConfiguration> configuration = load(m_pane);
        const sptr_t<TaskFileSearch> question = waitForQuestion(m_pane);
        ASSERT_TRUE(question);
        EXPECT_EQ(m_gui.runningMainSteps(), 1u); // the finder waits
        c.act(*question, *configuration);
        EXPECT_TRUE(m_gui.pumpUntil([&] { return configuration->asked() == 1; }, kBound)) << "the finder still waits";
        EXPECT_EQ(configuration->found(), c.found);
        EXPECT_EQ(configuration->showAssemblyAfter(), c.showAssembly);
        EXPECT_TRUE(question->isAnswered());
        EXPECT_TRUE(m_gui.drain(kBound));
        // The pane let the question go, or holds it cancelled (a cancel that did not come from it).
        EXPECT_TRUE(questionOf(m_pane) != question || question->isCanceled());
    }
}

TEST_F(QuestionThreads, TwoAnswersDoThePaneWorkOnceAndANewerQuestionStays)
{
    const sptr_t<AskingConfiguration> configuration = load(m_pane);
    const sptr_t<TaskFileSearch> question = waitForQuestion(m_pane);
    ASSERT_TRUE(question);
    // A newer question arrives before the first is answered; answering the first must not drop it.
    sptr_t<TaskFileSearch> newer(
        new TaskFileSearch(L"other.c", nullptr, nullptr, nullptr, L"?", FILE_KIND_SOURCE, m_pane, true));
    m_pane->setFileSearchTask(newer);

    const int before = m_stateSignals;
    question->setValidFile(brisel_test::validFile(L"/found/kernels.c"));
    question->applyUserChoice();
    EXPECT_EQ(m_stateSignals, before + 1); // the loading message shown again
    EXPECT_EQ(m_pane->getState(), PANE_STATE_LOADING);
    EXPECT_EQ(questionOf(m_pane), newer);

    question->setValidFile(brisel_test::validFile(L"/elsewhere/kernels.c")); // changes nothing now
    question->setShowAssembly(true);
    question->applyUserChoice();
    EXPECT_EQ(m_stateSignals, before + 1);
    EXPECT_EQ(questionOf(m_pane), newer);
    EXPECT_TRUE(m_gui.pumpUntil([&] { return configuration->asked() == 1; }, kBound));
    EXPECT_EQ(configuration->found(), L"/found/kernels.c");
    EXPECT_FALSE(configuration->showAssemblyAfter());
    newer->cancel();
}

TEST_F(QuestionThreads, AQuestionOfACancelledLoadLeavesTheLiveQuestionRegistered)
{
    sptr_t<TaskFileSearch> live(
        new TaskFileSearch(L"kernels.c", nullptr, nullptr, nullptr, L"?", FILE_KIND_SOURCE, m_pane, true));
    m_pane->setFileSearchTask(live);
    // The finder of a load that a newer one replaced registers its question late.
    sptr_t<AskingConfiguration> replaced(new AskingConfiguration(*m_manager, m_finder));
    replaced->cancel();
    sptr_t<TaskFileSearch> late(
        new TaskFileSearch(L"kernels.c", nullptr, nullptr, nullptr, L"?", FILE_KIND_SOURCE, m_pane, true));
    m_pane->setFileSearchTask(late, replaced.get());
    EXPECT_TRUE(late->isCanceled());
    EXPECT_FALSE(live->isCanceled());
    EXPECT_EQ(questionOf(m_pane), live);
    m_manager->deletePane(sptr_t<Pane>(m_pane)); // closing still reaches the live question
    EXPECT_TRUE(live->isCanceled());
}

TEST_F(QuestionThreads, ALateAnswerAfterTheCancelDoesNothing)
{
    const sptr_t<AskingConfiguration> configuration = load(m_pane);
    const sptr_t<TaskFileSearch> question = waitForQuestion(m_pane);
    ASSERT_TRUE(question);
    question->cancel();
    EXPECT_TRUE(m_gui.pumpUntil([&] { return configuration->asked() == 1; }, kBound));
    const int before = m_stateSignals;
    question->setValidFile(brisel_test::validFile(L"/found/kernels.c"));
    question->applyUserChoice();
    EXPECT_EQ(m_stateSignals, before);
    EXPECT_FALSE(question->getAnswer().validFile);
    EXPECT_EQ(configuration->found(), L"");
}

// The cancel comes at any moment around the registration of the question with the pane: before
// it, while it is made, just after it, or once the question is shown. The finder never stays.
TEST_F(QuestionThreads, ACancelRacingTheRegistrationNeverLeavesTheFinderWaiting)
{
    std::mt19937 random(15);
    enum { CLOSE_PANE, CANCEL_CONFIGURATION, NEW_LOAD, WAYS };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        m_pane = toPaneImpl(m_manager->createPane(nullptr, nullptr, L"p"));
        const sptr_t<AskingConfiguration> configuration = load(m_pane);
        sptr_t<AskingConfiguration> next;
        m_gui.pump(); // the first step; the main step starts on its thread
        // A random head start for the finder, so the cancel lands on every side of the registration.
        const int spin = std::uniform_int_distribution<int>(0, 3000)(random);
        for (int i = 0; i < spin; ++i)
            std::atomic_signal_fence(std::memory_order_seq_cst);
        switch (round % WAYS) {
        case CLOSE_PANE:
            m_manager->deletePane(sptr_t<Pane>(m_pane));
            break;
        case CANCEL_CONFIGURATION:
            configuration->cancel();
            break;
        case NEW_LOAD:
            // The new load asks too. A late question of the cancelled load must not push the new
            // one out of the pane: closing the pane below has to reach it.
            next = load(m_pane);
            break;
        }
        if (next) {
            ASSERT_TRUE(waitForQuestion(m_pane));
            m_manager->deletePane(sptr_t<Pane>(m_pane));
        }
        ASSERT_TRUE(m_gui.drain(kBound)) << "the finder still waits";
        // A load cancelled before its main step began asks nothing at all.
        EXPECT_LE(configuration->asked(), 1);
        EXPECT_EQ(configuration->found(), L"");
        if (configuration->asked() == 1) {
            EXPECT_FALSE(configuration->showAssemblyAfter());
        }
        m_manager->deletePane(sptr_t<Pane>(m_pane));
        ASSERT_TRUE(m_gui.drain(kBound));
    }
}

// Many load / cancel / close cycles, each with the question shown, ended one of several ways; at
// the end no thread waits and (with LeakSanitizer) no pane, question or configuration is left.
TEST_F(QuestionThreads, AThousandCyclesWithAQuestionOpenLeaveNothingBehind)
{
    const int aliveBefore = AskingConfiguration::alive();
    const auto started = std::chrono::steady_clock::now();
    enum { ANSWER, NEW_LOAD, CLOSE, CANCEL_CONFIGURATION, SHOW_ASSEMBLY, WAYS };
    for (int cycle = 0; cycle < 1000; ++cycle) {
        SCOPED_TRACE(cycle);
        sptr_t<PaneImpl> pane = toPaneImpl(m_manager->createPane(nullptr, nullptr, L"p"));
        sptr_t<AskingConfiguration> configuration = load(pane);
        sptr_t<TaskFileSearch> question = waitForQuestion(pane);
        ASSERT_TRUE(question) << "no question shown";
        switch (cycle % WAYS) {
        case ANSWER:
            question->setValidFile(brisel_test::validFile(L"/found/kernels.c"));
            question->applyUserChoice();
            break;
        case NEW_LOAD: {
            // The next load asks as well; closing the pane below ends that question too.
            const sptr_t<AskingConfiguration> next = load(pane);
            ASSERT_TRUE(waitForQuestion(pane));
            break;
        }
        case CLOSE:
            break;
        case CANCEL_CONFIGURATION:
            configuration->cancel();
            break;
        case SHOW_ASSEMBLY:
            question->setShowAssembly(true);
            question->applyUserChoice();
            break;
        }
        m_manager->deletePane(sptr_t<Pane>(pane));
        ASSERT_TRUE(m_gui.drain(kBound)) << "a finder still waits";
        EXPECT_TRUE(question->isAnswered());
    }
    EXPECT_EQ(m_gui.runningMainSteps(), 0u);
    EXPECT_EQ(AskingConfiguration::alive(), aliveBefore) << "a configuration outlived its pane";
    // A bound far above what the cycles take, so that a wait ending only by chance shows.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(90));
}

// The host's handler of a signal that the show-assembly answer emits cancels the question while
// the answer switches the pane to the assembly view: the finder goes on as the pane now shows it,
// with the assembly view, and is let go once, after the pane work.
TEST_F(QuestionThreads, ACancelWhileTheAnswerSwitchesToTheAssemblyViewKeepsThatView)
{
    const sptr_t<AskingConfiguration> configuration = load(m_pane);
    const sptr_t<TaskFileSearch> question = waitForQuestion(m_pane);
    ASSERT_TRUE(question);
    struct Host : olmix2::subscriber_base_t {
        sptr_t<TaskFileSearch> toCancel;
        bool answered = false;
        void onState(sptr_t<Pane>)
        {
            if (!toCancel)
                return;
            answered = toCancel->isAnswered();
            toCancel->cancel();
            toCancel.reset();
        }
    } host;
    host.toCancel = question;
    m_manager->m_paneStateChanged.connect(&host, &Host::onState);
    question->setShowAssembly(true);
    question->applyUserChoice();
    EXPECT_FALSE(host.toCancel) << "no signal reached the host during the answer";
    EXPECT_TRUE(host.answered) << "the cancel did not land during the answer";
    EXPECT_TRUE(m_gui.pumpUntil([&] { return configuration->asked() == 1; }, kBound)) << "the finder still waits";
    EXPECT_EQ(configuration->getDataDerived()->getDesc().getMode(), MODE_ASSEMBLY);
    EXPECT_TRUE(question->getAnswer().canceled);
    EXPECT_TRUE(configuration->showAssemblyAfter()) << "the pane shows the assembly view, the load does not";
    EXPECT_TRUE(m_gui.drain(kBound));
}
