/*
 * Checks the pane manager against real result files that are written once for the whole suite. It
 * covers how the manager counts and swaps results and their manipulators, and which counted
 * references it holds. It also covers the instance number each new manager takes, how findPane
 * picks among panes showing the same content, and what deletePane and releasing the manager do to
 * panes. Cases that need queued work attach a TaskRecorder to the manager, so loads and updates
 * are published and only run when runAll is called. Every manager and pane here is created with
 * null parents, so no windows are built.
 */
#include <gtest/gtest.h>

#include <memory>

#include "configuration/tasks.h"
#include "pane/manager.h"
#include "pane/pane_impl.h"
#include "support/fake_configuration.h"
#include "support/result_fixture.h"
#include "support/task_recorder.h"
#include "support/test_files.h"

using namespace brisel_2_9;
using brisel_test::FakeConfiguration;

namespace {

// Counts its references; the manager only holds and hands out manipulators.
class Manipulator : public TV_2_8::ISearchManipulator {
public:
    // Returns nullptr for every name, so the fake exposes no other interface.
    void* queryInterface(const char*) override { return nullptr; }
    // addRef and releaseRef only move the counter and never delete the object, because each
    // instance lives on a test's stack and the tests read refs to see how many references the
    // manager holds.
    unsigned addRef() override { return ++refs; }
    unsigned releaseRef() override { return --refs; }
    void setUseRecordedPath(const wchar_t*, bool) override {}
    void setRecursiveSearch(const wchar_t*, bool) override {}
    void setFilesFoundCallback(const wchar_t*, TV_2_8::IFilesFoundCallback*) override {}
    void setQuiet(const wchar_t*, bool) override {}
    void setNoFilesFoundCallback(const wchar_t*, TV_2_8::INoFilesFoundCallback*) override {}
    void removeClient(const wchar_t*) override {}
    bool hasClient(const wchar_t*) override { return false; }
    ObjectPtr<TV_2_8::IEditableSearchDirContainer> getSearchDirContainer() override { return {}; }
    ObjectPtr<TV_2_8::ISearchHistory> getSearchHistory() override { return {}; }
    ObjectPtr<TV_2_8::IValidFile> findFile(const wchar_t*, int, const wchar_t*, const wchar_t*, const wchar_t*) override
    {
        return {};
    }
    // Starts at zero, so after addResult the count equals the references the manager keeps plus
    // any live ObjectPtr copies the test took.
    unsigned refs = 0;
};

// Two real results on disk; the manager only keeps their addresses.
class ManagerTest : public ::testing::Test {
protected:
    // Runs once per suite, so every test shares the same three opened results at stable addresses.
    // An ASSERT failure returns from this function early and leaves the remaining entries of
    // s_results null.
    static void SetUpTestSuite()
    {
        s_dir = new brisel_test::TempDir;
        // Three results are needed: two to reach difference mode, and a third that some tests
        // never add (the refused descriptor) or that replaces the others (setResult).
        for (int i = 0; i < 3; ++i) {
            brisel_test::tiny::Ids ids;
            // Each result gets its own name, r0, r1 or r2, under the one temporary directory.
            const auto dir = s_dir->file("r" + std::to_string(i));
            ASSERT_EQ(brisel_test::tiny::write(dir, ids), tarn_1_18::TN_OK);
            ASSERT_EQ(tarn_1_18::Result::open(dir.wstring(), s_results[i]), tarn_1_18::TN_OK);
        }
    }
    static void TearDownTestSuite()
    {
        // The results are reset before the directory is deleted, so the open results are closed
        // before their files go away.
        for (auto& r : s_results)
            r.reset();
        delete s_dir;
    }
    // The manager is handed these raw pointers and the tests compare results by address.
    static tarn_1_18::Result* result(int i) { return s_results[i].get(); }

    // Each test gets a fresh manager; the tests that reset it early do so to observe what
    // releasing it does.
    sptr_t<Manager> m_manager = Manager::createManager(nullptr);

    static brisel_test::TempDir* s_dir;
    static std::unique_ptr<tarn_1_18::Result> s_results[3];
};

brisel_test::TempDir* ManagerTest::s_dir = nullptr;
std::unique_ptr<tarn_1_18::Result> ManagerTest::s_results[3];

} // namespace

// Trace of isDifferenceMode as results are added: 1 result gives false, 2 give true, 3 give false
// again, so the mode means exactly two results and not "at least two".
TEST_F(ManagerTest, DifferenceModeIsExactlyTwoResults)
{
    EXPECT_FALSE(m_manager->isDifferenceMode());
    const bool expected[] = {false, true, false};
    for (int i = 0; i < 3; ++i) {
        // An empty ObjectPtr is accepted; the manipulator is optional for addResult.
        m_manager->addResult(result(i), ObjectPtr<ISearchManipulator>());
        EXPECT_EQ(m_manager->getResultCount(), unsigned(i + 1));
        EXPECT_EQ(m_manager->isDifferenceMode(), expected[i]) << i + 1 << " results";
    }
    // getResult is zero-based: index 2 is the third result added, and index 3, one past the end,
    // gives nullptr instead of failing.
    EXPECT_EQ(m_manager->getResult(2), result(2));
    EXPECT_EQ(m_manager->getResult(3), nullptr);
}

TEST_F(ManagerTest, ResultsManipulatorsAndDescriptors)
{
    Manipulator a, b;
    m_manager->addResult(result(0), ObjectPtr<ISearchManipulator>(&a));
    m_manager->addResult(result(1), ObjectPtr<ISearchManipulator>(&b));
    // One result added with a means one reference kept by the manager, and no reference left
    // behind by the temporary ObjectPtr.
    EXPECT_EQ(a.refs, 1u);

    // The descriptor is found by result address: result(1) sits in slot 1, so slot 1 takes
    // "second" while slot 0 keeps the default empty description.
    EXPECT_TRUE(m_manager->setResultDescriptor(result(1), ResultDescriptor{L"second"}));
    EXPECT_EQ(m_manager->getResultDescriptor(0).m_description, L"");
    EXPECT_EQ(m_manager->getResultDescriptor(1).m_description, L"second");
    // result(2) was never added, so there is no slot to write and the call reports false.
    EXPECT_FALSE(m_manager->setResultDescriptor(result(2), ResultDescriptor{L"not loaded"}));
    // An index past the end yields a default descriptor with an empty description rather than
    // failing.
    EXPECT_EQ(m_manager->getResultDescriptor(5).m_description, L"");

    {
        // getManipulator hands out a new counted reference: b goes from 1 to 2 while copy lives,
        // and back to 1 when the block ends.
        ObjectPtr<ISearchManipulator> copy = m_manager->getManipulator(1);
        EXPECT_EQ(copy.get(), &b);
        EXPECT_EQ(b.refs, 2u);
        // Slot 2 does not exist, so the returned pointer is empty.
        EXPECT_FALSE(m_manager->getManipulator(2));
    }

    // setResult replaces the whole list with one entry. Net effect: a ends with one reference from
    // the new slot 0, and b drops to 0 because its slot is gone.
    m_manager->setResult(result(2), ObjectPtr<ISearchManipulator>(&a));
    EXPECT_EQ(m_manager->getResultCount(), 1u);
    EXPECT_EQ(m_manager->getResult(0), result(2));
    EXPECT_EQ(a.refs, 1u);
    EXPECT_EQ(b.refs, 0u);
    // setResult leaves the descriptor list alone, so index 1 still reads "second" although only
    // one result is loaded.
    EXPECT_EQ(m_manager->getResultDescriptor(1).m_description, L"second"); // descriptors stay
    // Releasing the manager gives back its last manipulator reference, taking a to 0.
    m_manager.reset();
    EXPECT_EQ(a.refs, 0u);
}

// Additional parameters come back by key as text. createConfigurationTivorn is expected to return
// an empty pointer on the first call and on a repeated call alike. getDialogsParent returns the
// nullptr the fixture passed to createManager.
TEST_F(ManagerTest, AdditionalParametersAndTheOtherConfigurationKind)
{
    olmix2::variant_bag_t params;
    params.put(L"SourcePaneHelpKeywordF1", std::wstring(L"help.source"));
    m_manager->setAdditionalParameters(params);
    EXPECT_EQ(m_manager->getAdditionalParameters().getText(L"SourcePaneHelpKeywordF1"), L"help.source");
    EXPECT_FALSE(m_manager->createConfigurationTivorn());
    EXPECT_FALSE(m_manager->createConfigurationTivorn());
    EXPECT_EQ(m_manager->getDialogsParent(), nullptr);
}

// Only differences are checked, never a start value, because other tests in the same process also
// create managers. The three numbers are consecutive even though the first manager is already
// released before the second is made.
TEST_F(ManagerTest, InstanceNumbersAreNeverReused)
{
    const int first = m_manager->getInstanceNumber();
    m_manager.reset();
    sptr_t<Manager> second = Manager::createManager(nullptr);
    sptr_t<Manager> third = Manager::createManager(nullptr);
    EXPECT_EQ(second->getInstanceNumber(), first + 1);
    EXPECT_EQ(third->getInstanceNumber(), first + 2);
}

// Four panes are created in order. "empty" has no configuration, "other" shows b.c, and both
// "older" and "newer" show a.c. The query for a.c is expected to return "older", the earlier of
// the two matches, and to fall back to "newer" once "older" is deleted.
TEST_F(ManagerTest, FindPaneAnswersTheOldestPaneWithTheSameContent)
{
    sptr_t<FakeConfiguration> query(new FakeConfiguration(*m_manager));
    query->showSource(L"/src/a.c");
    // With no panes there is nothing to match, and the result is an empty pointer.
    EXPECT_FALSE(m_manager->findPane(query)); // no panes at all

    sptr_t<Pane> none = m_manager->createPane(nullptr, nullptr, L"empty");
    sptr_t<Pane> other = m_manager->createPane(nullptr, nullptr, L"other");
    sptr_t<Pane> older = m_manager->createPane(nullptr, nullptr, L"older");
    sptr_t<Pane> newer = m_manager->createPane(nullptr, nullptr, L"newer");
    // Installs a fresh configuration showing file directly with setConfiguration, so no load task
    // is published.
    const auto give = [&](const sptr_t<Pane>& pane, const wchar_t* file) {
        sptr_t<FakeConfiguration> c(new FakeConfiguration(*m_manager));
        c->showSource(file);
        toPaneImpl(pane)->setConfiguration(c);
    };
    give(other, L"/src/b.c");
    give(older, L"/src/a.c");
    give(newer, L"/src/a.c");

    EXPECT_EQ(m_manager->findPane(query), older);
    m_manager->deletePane(older);
    EXPECT_EQ(m_manager->findPane(query), newer);
    // A null query matches no pane, not even "empty", which itself has no configuration.
    EXPECT_FALSE(m_manager->findPane(sptr_t<Configuration>()));
}

// deletePane moves a listed pane from LOADING to CLOSING and removes it from the list. A second
// call, even with the extra flag, finds nothing to act on, and a pane created by another manager
// is left in LOADING.
TEST_F(ManagerTest, DeletePaneClosesOnceAndOnlyListedPanes)
{
    sptr_t<Pane> pane = m_manager->createPane(nullptr, nullptr, L"p");
    EXPECT_EQ(pane->getState(), PANE_STATE_LOADING);
    m_manager->deletePane(pane);
    EXPECT_EQ(pane->getState(), PANE_STATE_CLOSING);
    m_manager->deletePane(pane, true); // not listed any more: nothing happens
    EXPECT_EQ(pane->getState(), PANE_STATE_CLOSING);

    sptr_t<Manager> stranger = Manager::createManager(nullptr);
    sptr_t<Pane> foreign = stranger->createPane(nullptr, nullptr, L"f");
    m_manager->deletePane(foreign);
    EXPECT_EQ(foreign->getState(), PANE_STATE_LOADING);
}

TEST_F(ManagerTest, ReleasingTheManagerClosesItsPanes)
{
    // The recorder captures the tasks this manager publishes, so loadConfiguration only queues its
    // load until runAll.
    brisel_test::TaskRecorder tasks(*m_manager);
    // One pane the host keeps, showing content; one only the manager holds, tied to its
    // configuration in both directions, as a load leaves them.
    sptr_t<Pane> kept = m_manager->createPane(nullptr, nullptr, L"kept");
    sptr_t<FakeConfiguration> shown(new FakeConfiguration(*m_manager));
    shown->showSource(L"/src/a.c");
    toPaneImpl(kept)->loadConfiguration(shown);
    // Runs the published load, which brings "kept" to READY.
    tasks.runAll();
    ASSERT_EQ(kept->getState(), PANE_STATE_READY);
    sptr_t<FakeConfiguration> tied(new FakeConfiguration(*m_manager));
    {
        sptr_t<Pane> dropped = m_manager->createPane(nullptr, nullptr, L"dropped");
        toPaneImpl(dropped)->setConfiguration(tied);
        tied->setAssociatedPane(toPaneImpl(dropped));
    }
    // Cleared so that the final check sees only tasks published after the manager is released.
    tasks.m_published.clear();
    // Snapshot taken while the dropped pane still holds the configuration; after release the count
    // is expected to be exactly one lower.
    const unsigned tiedRefs = tied->ref_count();

    // Trace: "kept" goes to CLOSING and loses its manager pointer. "dropped", held only by the
    // manager and by the configuration it points at, is closed too, which clears the
    // configuration's back link and gives back the pane's reference to it.
    m_manager.reset();
    EXPECT_EQ(kept->getState(), PANE_STATE_CLOSING);
    EXPECT_EQ(toPaneImpl(kept)->getManager(), nullptr);
    // Closing broke the dropped pane's tie to its configuration, so the pane went.
    EXPECT_FALSE(tied->getAssociatedPane());
    EXPECT_EQ(tied->ref_count(), tiedRefs - 1);
    // A closed pane takes no change any more: nothing is cloned, nothing published.
    shown->m_calls.clear();
    // A pane that is already CLOSING ignores the filter change: no call reaches its configuration,
    // the configuration is not replaced by a clone, and no task is published.
    kept->handleFilterChanged();
    EXPECT_TRUE(shown->m_calls.empty());
    EXPECT_EQ(toPaneImpl(kept)->getConfiguration(), shown);
    EXPECT_TRUE(tasks.m_published.empty());
}

// Each pane takes the change as its state allows: a pane that shows content starts its update, a
// pane whose load runs queues it on the load, a pane with nothing loaded drops it.
TEST_F(ManagerTest, FilterChangesReachEveryPane)
{
    brisel_test::TaskRecorder tasks(*m_manager);
    // Creates a pane showing /src/<name>.c and publishes its load task without running it.
    const auto load = [&](const wchar_t* name) {
        sptr_t<Pane> pane = m_manager->createPane(nullptr, nullptr, name);
        sptr_t<FakeConfiguration> c(new FakeConfiguration(*m_manager));
        c->showSource(std::wstring(L"/src/") + name + L".c");
        toPaneImpl(pane)->loadConfiguration(c);
        return pane;
    };
    sptr_t<Pane> a = load(L"a"), b = load(L"b");
    tasks.runAll();
    ASSERT_EQ(a->getState(), PANE_STATE_READY);
    ASSERT_EQ(b->getState(), PANE_STATE_READY);
    // Created after runAll, so this pane stays in LOADING with its load task published but not yet
    // run.
    sptr_t<Pane> loading = load(L"loading"); // its load is published, not run yet
    sptr_t<Pane> empty = m_manager->createPane(nullptr, nullptr, L"empty");
    // The pending load task is kept so the test can count the change queued on it.
    const sptr_t<TaskLoadData> pendingLoad = toPaneImpl(loading)->getLoadTask();
    ASSERT_TRUE(pendingLoad);
    const sptr_t<ConfigurationBase> shownByA = toPaneImpl(a)->getConfiguration();
    // Marks how many tasks were published before the filter change, so only tasks published after
    // it are examined.
    const std::size_t before = tasks.m_published.size();

    m_manager->handleFilterChanged();
    std::vector<std::wstring> updated;
    // Every task published by the change must be an update task, and its pane name is collected.
    for (std::size_t i = before; i < tasks.m_published.size(); ++i) {
        EXPECT_TRUE(dynamic_cast<TaskUpdateData*>(tasks.m_published[i].task.get())) << i;
        updated.push_back(tasks.m_published[i].paneName);
    }
    // Only the two READY panes start updates, and the test expects them in the order the panes
    // were created.
    EXPECT_EQ(updated, (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_NE(toPaneImpl(a)->getConfiguration(), shownByA); // the update works on a clone
    // The loading pane queues the change as one action on its load instead of starting an update.
    EXPECT_EQ(pendingLoad->getActions().size(), 1u);
    // The pane with nothing loaded drops the change and stays in LOADING.
    EXPECT_EQ(empty->getState(), PANE_STATE_LOADING);

    tasks.runAll(); // the load, then the update its queued change starts
    ASSERT_FALSE(tasks.m_published.empty());
    // After runAll the last published task is the update that the queued action started once the
    // load finished.
    EXPECT_EQ(tasks.m_published.back().paneName, L"loading");
    EXPECT_TRUE(dynamic_cast<TaskUpdateData*>(tasks.m_published.back().task.get()));
    for (const sptr_t<Pane>& pane : {a, b, loading, empty})
        m_manager->deletePane(pane);
}

// The manager forwards a pane's native-editor request to its own signal with the arguments
// unchanged.
TEST_F(ManagerTest, EditorRequestsOfAPaneReachTheHost)
{
    sptr_t<Pane> pane = m_manager->createPane(nullptr, nullptr, L"p");
    struct Host : olmix2::subscriber_base_t {
        std::wstring file;
        // The starting values differ from the ones emitted (42 and 0), so each field that changes
        // proves that argument was passed through.
        unsigned row = 0, zero = 1;
        void onEditor(const wchar_t* f, unsigned r, unsigned z)
        {
            file = f;
            row = r;
            zero = z;
        }
    } host;
    m_manager->m_nativeEditorRequested.connect(&host, &Host::onEditor);
    toPaneImpl(pane)->m_nativeEditorRequested.emit(L"/src/a.c", 42, 0);
    EXPECT_EQ(host.file, L"/src/a.c");
    EXPECT_EQ(host.row, 42u);
    EXPECT_EQ(host.zero, 0u);
}

// getAdditionalParameter returns text only for a wide-string value. A narrow string, a number, an
// empty wide string and a missing key all read as an empty string.
TEST_F(ManagerTest, PaneReadsAdditionalParametersAndPublishesKeywords)
{
    sptr_t<Pane> pane = m_manager->createPane(nullptr, nullptr, L"p");
    olmix2::variant_bag_t params;
    params.put(L"wide", std::wstring(L"kw"));
    params.put(L"narrow", std::string("kw"));
    params.put(L"number", 5);
    params.put(L"empty", std::wstring());
    m_manager->setAdditionalParameters(params);
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"wide", L"kw"}, {L"narrow", L""}, {L"number", L""}, {L"empty", L""}, {L"missing", L""}};
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(toPaneImpl(pane)->getAdditionalParameter(key), expected) << key;

    struct Host : olmix2::subscriber_base_t {
        std::vector<std::wstring> keywords;
        void onKeyword(sptr_t<Pane>, std::wstring k) { keywords.push_back(k); }
    } host;
    m_manager->m_helpKeywordChanged.connect(&host, &Host::onKeyword);
    // An empty keyword is not published, so the host only sees "help.asm".
    toPaneImpl(pane)->publishHelpKeyword(L"");
    toPaneImpl(pane)->publishHelpKeyword(L"help.asm");
    EXPECT_EQ(host.keywords, std::vector<std::wstring>{L"help.asm"});
}

// A fresh pane reports LOADING and placeholder texts, and has no content panel and no
// configuration.
TEST_F(ManagerTest, NewPaneAnswersWithoutWindows)
{
    sptr_t<Pane> pane = m_manager->createPane(nullptr, nullptr, L"p");
    EXPECT_EQ(pane->getState(), PANE_STATE_LOADING);
    EXPECT_EQ(std::wstring(pane->getTitle()), L"placeholder");
    EXPECT_EQ(std::wstring(pane->getToolTip()), L"placeholder");
    EXPECT_EQ(toPaneImpl(pane)->getContentPanel(), nullptr);
    EXPECT_FALSE(toPaneImpl(pane)->getConfiguration());
    // With a null parent, createGUI builds nothing, so the toolbar stays null.
    toPaneImpl(pane)->createGUI(L"x"); // no parent: still no windows
    EXPECT_EQ(toPaneImpl(pane)->getToolBar(), nullptr);

    sptr_t<FakeConfiguration> c(new FakeConfiguration(*m_manager));
    c->showSource(L"C:\\work\\main.cpp");
    toPaneImpl(pane)->setConfiguration(c);
    // The title is the part after the last backslash of the shown path, and the tooltip is the
    // whole path.
    EXPECT_EQ(std::wstring(pane->getTitle()), L"main.cpp");
    EXPECT_EQ(std::wstring(pane->getToolTip()), L"C:\\work\\main.cpp");
}
