/*
 * Tests of ConfigurationQuintor made through the fixture's manager. Each test makes a
 * configuration and runs init against the fixture's session. Most tests then install a
 * LayoutScript, so that fillPaneData builds fake views whose results and log the test reads back.
 * The order the tests rely on is make, then init, then fillPaneData, and only after that
 * fillPaneGUI, clone or updatePaneData. The cases cover numbering and the default error text, what
 * init reads and when it fails, how held keys steer the view choice, cloning, pane states, the
 * file finder registration, the saved grid state and the copy of the derived record; one plain
 * test checks sourcesMatch and binariesMatch on fake targets.
 */
#include <atomic>
#include <optional>

#include "configuration/configuration_data.h"
#include "configuration_fixture.h"
#include "support/test_task.h"
#include "core/messages.h"
#include "configuration/target_match.h"
#include "vantri/grid_state.h"
#include "pane/pane_impl.h"
#include "support/fake_target.h"

using namespace brisel_2_9;
using brisel_test::FakeLayout;
using brisel_test::LayoutScript;

namespace {

using ConfigurationTest = brisel_test::ConfigurationFixture;

using Task = brisel_test::TestTask;

} // namespace

TEST_F(ConfigurationTest, NewConfigurationsAreNumberedAndReportTheInternalError)
{
    sptr_t<ConfigurationQuintor> a = make(), b = make();
    // Two configurations made one after the other get consecutive ids.
    EXPECT_EQ(b->getInstanceId(), a->getInstanceId() + 1);
    // The client name is "quor." followed by the id, so id 5 gives "quor.5".
    EXPECT_EQ(a->getClientName(), L"quor." + std::to_wstring(a->getInstanceId()));
    // Before init has run, the last error already holds the catalog's internal error text.
    EXPECT_EQ(std::wstring(a->getLastError()), getMessage(L"internalError"));
    EXPECT_NE(getMessage(L"internalError"), L"internalError"); // the catalog has a text
    EXPECT_FALSE(a->getAssociatedPane());
    // A second cancel is accepted, and canceling one configuration leaves the other untouched.
    a->cancel();
    a->cancel();
    EXPECT_TRUE(a->isCanceled());
    EXPECT_FALSE(b->isCanceled());
}

TEST_F(ConfigurationTest, InitReadsTheSessionAndMakesTheTarget)
{
    sptr_t<ConfigurationQuintor> c = make();
    path_mapping_t mapping;
    DoiDescriptor doi;
    // The descriptor's valid flag is expected back unchanged in the data input.
    doi.m_bValid = true;
    ASSERT_EQ(c->init(m_session, L"hotspots", false, doi, mapping, nullptr), init_success);
    const auto input = c->getDataInput();
    const auto derived = c->getDataDerived();
    EXPECT_EQ(derived->callsitePath, L"function:add");
    EXPECT_EQ(derived->resolvedCallsitePath, L"function:add");
    EXPECT_EQ(c->getName(), L"Source of add");
    EXPECT_EQ(input->viewpointName, L"hotspots");
    EXPECT_TRUE(input->doi.m_bValid);
    ASSERT_TRUE(input->target1);
    EXPECT_FALSE(input->target2);
    // With no key held, the description asks for the source mode.
    EXPECT_EQ(derived->getDesc().getMode(), MODE_SOURCE);
    // The filter name starts with "lumtar_selection_filter_" and continues with a number.
    EXPECT_EQ(input->filterName.rfind(L"lumtar_selection_filter_", 0), 0u);

    sptr_t<ConfigurationQuintor> next = make();
    ASSERT_EQ(init(next), init_success);
    // The prefix has 24 characters, so "lumtar_selection_filter_12" yields 12, and the next
    // configuration's filter is expected to end in 13.
    const auto number = [](const std::wstring& name) { return std::stoul(name.substr(24)); };
    EXPECT_EQ(number(next->getDataInput()->filterName), number(input->filterName) + 1);
}

TEST_F(ConfigurationTest, InitFailures)
{
    // Each case edits a fresh session, or passes none, and names the call-site path init must have
    // stored before it failed.
    struct Case {
        const char* what;
        std::function<void(stavro::SessionStorage&)> edit;
        bool nullStorage;
        // "function:nope" is kept even though no target is made for it, while a missing session or
        // a number in place of a string leaves the path empty.
        std::wstring callsitePath; // after the failed init
    } cases[] = {
        {"no session", [](stavro::SessionStorage&) {}, true, L""},
        {"unknown function",
         [](stavro::SessionStorage& s) {
             s.storage(L"briselPane")->setValue(L"dataCallsitePath", std::wstring(L"function:nope"));
         },
         false, L"function:nope"},
        {"call-site path stored as a number",
         [](stavro::SessionStorage& s) { s.storage(L"briselPane")->setValue(L"dataCallsitePath", 7); }, false, L""},
    };
    for (const auto& c : cases) {
        // A new session for each case keeps one case's edits out of the next.
        m_session = new stavro::SessionStorage;
        m_session->storage(L"briselPane")->setValue(L"dataCallsitePath", std::wstring(L"function:add"));
        m_session->storage(L"internal")->setValue(L"name", std::wstring(L"n"));
        c.edit(*m_session);
        sptr_t<ConfigurationQuintor> conf = make();
        const init_result_t r =
            conf->init(c.nullStorage ? nullptr : m_session, L"v", false, DoiDescriptor(), {}, nullptr);
        EXPECT_EQ(r, init_failed) << c.what;
        EXPECT_EQ(conf->getDataDerived()->callsitePath, c.callsitePath) << c.what;
        // A failed init leaves the last error at the internal error text.
        EXPECT_EQ(std::wstring(conf->getLastError()), getMessage(L"internalError")) << c.what;
    }

    // The pane section present, the internal one missing: the path is read, init fails.
    sptr_t<stavro::SessionStorage> partial(new stavro::SessionStorage);
    partial->storage(L"briselPane")->setValue(L"dataCallsitePath", std::wstring(L"function:add"));
    sptr_t<ConfigurationQuintor> conf = make();
    // With the internal section missing, init has already read the path but has not yet stored the
    // null viewpoint name, which stays empty.
    EXPECT_EQ(conf->init(partial, nullptr, false, DoiDescriptor(), {}, nullptr), init_failed);
    EXPECT_EQ(conf->getDataDerived()->callsitePath, L"function:add");
    EXPECT_EQ(conf->getDataInput()->viewpointName, L"");
}

TEST_F(ConfigurationTest, KeysHeldAtInit)
{
    // The fixture's key function returns g_keys, set here as shift and then Ctrl: Ctrl alone sets
    // controlDown and the assembly mode.
    brisel_test::g_keys = {false, true};
    sptr_t<ConfigurationQuintor> ctrl = make();
    ASSERT_EQ(init(ctrl), init_success);
    EXPECT_TRUE(ctrl->getDataInput()->controlDown);
    EXPECT_EQ(ctrl->getDataDerived()->getDesc().getMode(), MODE_ASSEMBLY);

    // Shift alone sets shiftDown but keeps the source mode.
    brisel_test::g_keys = {true, false};
    sptr_t<ConfigurationQuintor> shift = make();
    ASSERT_EQ(init(shift), init_success);
    EXPECT_TRUE(shift->getDataInput()->shiftDown);
    EXPECT_EQ(shift->getDataDerived()->getDesc().getMode(), MODE_SOURCE);
}

TEST_F(ConfigurationTest, APathMappingResolvesTheCallsitePath)
{
    m_session->storage(L"briselPane")->setValue(L"dataCallsitePath", std::wstring(L"source:/build/kernels.c:3"));
    path_mapping_t mapping;
    // The prefix is replaced, so "source:/build/kernels.c:3" resolves to
    // "source:/src/demo/kernels.c:3".
    mapping.add(L"source:/build", L"source:/src/demo"); // the path inside the call-site text
    sptr_t<ConfigurationQuintor> c = make();
    ASSERT_EQ(init(c, mapping), init_success);
    EXPECT_EQ(c->getDataDerived()->resolvedCallsitePath, L"source:/src/demo/kernels.c:3");
}

TEST_F(ConfigurationTest, TheViewChoice)
{
    // Each case gives the held Ctrl key, the source view's init result and an optional skipped
    // file; it expects the views built, in order, and the final fill status.
    struct Case {
        bool ctrl;
        init_result_t source;
        bool skippedAFile; // a file question during the source view, answered without the assembly view
        std::vector<std::string> layouts;
        int status;
    } cases[] = {
        {true, init_success, false, {"assembly"}, init_success},
        {false, init_success, false, {"source"}, init_success},
        {false, init_failed, false, {"source"}, init_failed},
        {false, init_not_available, false, {"source", "assembly"}, init_success},
        {false, init_not_available, true, {"source"}, init_not_available},
    };
    for (const auto& c : cases) {
        brisel_test::g_keys = {false, c.ctrl};
        LayoutScript script;
        script.sourceResult = c.source;
        if (c.skippedAFile)
            script.skipAFileDuringTheSourceView();
        FakeLayout::install(&script);
        sptr_t<ConfigurationQuintor> conf = make();
        // Init succeeds whatever the script says, because views are built only in fillPaneData.
        ASSERT_EQ(init(conf), init_success);
        Task task;
        conf->fillPaneData(task);
        EXPECT_EQ(script.layoutsMade(), c.layouts);
        EXPECT_EQ(conf->getDataDerived()->fillStatus, c.status);
        // After the fill, the progress no longer reports a cancellation.
        EXPECT_FALSE(conf->getProgress()->isCanceled());
    }
}

// Expected pairs: equal names and identities match on both sides, and differing source identities
// stop only the source match. An empty source identity beside "x" still matches, while an empty
// binary identity beside "x" does not. Different names match on neither side, and two targets
// without a source file count as matching sources.
TEST(TargetMatch, SourcesAndBinariesOfTwoResults)
{
    using opt = std::optional<std::wstring>;
    const auto target = [](opt src, opt srcId, opt bin, opt binId) {
        brisel_test::FakeTarget t;
        t.sourceFile = src;
        t.sourceIdentity = srcId;
        t.binaryFile = bin;
        t.binaryIdentity = binId;
        return t;
    };
    struct Case {
        brisel_test::FakeTarget a, b;
        bool sources, binaries;
    } cases[] = {
        {target(L"k.c", L"1", L"app", L""), target(L"k.c", L"1", L"app", L""), true, true},
        {target(L"k.c", L"", L"app", L""), target(L"k.c", L"x", L"app", L"x"), true, false}, // one identity empty
        {target(L"k.c", L"1", L"app", L"b"), target(L"k.c", L"2", L"app", L"b"), false, true},
        {target(L"k.c", std::nullopt, L"app", std::nullopt), target(L"o.c", std::nullopt, L"lib", std::nullopt), false,
         false},
        {target(std::nullopt, std::nullopt, L"app", L""), target(std::nullopt, std::nullopt, L"app", L""), true, true},
    };
    // The case index goes into each failure message so the failing row can be found.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(sourcesMatch(cases[i].a, cases[i].b), cases[i].sources) << i;
        EXPECT_EQ(binariesMatch(cases[i].a, cases[i].b), cases[i].binaries) << i;
    }
}

TEST_F(ConfigurationTest, DifferenceModeOfTheSameProgramShowsItsSource)
{
    useDifferenceMode();
    LayoutScript script;
    FakeLayout::install(&script);
    sptr_t<ConfigurationQuintor> conf = make();
    ASSERT_EQ(init(conf), init_success);
    EXPECT_TRUE(conf->getDataInput()->target2);
    Task task;
    conf->fillPaneData(task);
    // The script logs the source view being made and then its init; the second result of the same
    // program adds no other view.
    EXPECT_EQ(script.log, (std::vector<std::string>{"source", "init"}));
    EXPECT_EQ(conf->getDataDerived()->fillStatus, init_success);
}

TEST_F(ConfigurationTest, ACancelledTaskNeverReachesTheAssemblyView)
{
    LayoutScript script;
    script.sourceResult = init_not_available;
    Task task;
    // This hook runs inside the source view's init, while fillPaneData is still running.
    script.onSourceInit = [&](ConfigurationQuintor& conf) {
        EXPECT_FALSE(conf.getProgress()->isCanceled());
        // Canceling the task shows at once through the configuration's progress, so the view can
        // see it.
        task.cancel();
        EXPECT_TRUE(conf.getProgress()->isCanceled()); // the provider would see it here
    };
    FakeLayout::install(&script);
    sptr_t<ConfigurationQuintor> conf = make();
    ASSERT_EQ(init(conf), init_success);
    conf->fillPaneData(task);
    // Although the source view answered not available, no assembly view follows a cancel.
    EXPECT_EQ(script.log, (std::vector<std::string>{"source", "init"}));
    EXPECT_EQ(conf->getDataDerived()->fillStatus, init_not_available);
    // Once fillPaneData returns, the task is no longer reachable through the progress.
    EXPECT_FALSE(conf->getProgress()->isCanceled()); // the task is no longer installed
}

TEST_F(ConfigurationTest, AFailingLayoutKeepsTheInternalErrorUnlessItHasAText)
{
    // An empty error text from the view keeps the internal error, and a non-empty one replaces it.
    for (const std::wstring& text : {std::wstring(), std::wstring(L"The view failed.")}) {
        LayoutScript script;
        script.sourceResult = init_failed;
        script.errorText = text;
        FakeLayout::install(&script);
        sptr_t<ConfigurationQuintor> conf = make();
        ASSERT_EQ(init(conf), init_success);
        Task task;
        conf->fillPaneData(task);
        EXPECT_EQ(std::wstring(conf->getLastError()), text.empty() ? getMessage(L"internalError") : text);
    }
}

TEST_F(ConfigurationTest, ClonesGetTheirOwnNumberProgressAndLayout)
{
    LayoutScript script;
    FakeLayout::install(&script);
    sptr_t<ConfigurationQuintor> conf = make();
    ASSERT_EQ(init(conf), init_success);
    Task task;
    conf->fillPaneData(task);
    // The original is canceled before cloning, and the clone must not inherit that state.
    conf->cancel();
    sptr_t<ConfigurationQuintor> clone = olmix2::static_sptr_cast<ConfigurationQuintor>(conf->clone());
    ASSERT_TRUE(clone);
    EXPECT_GT(clone->getInstanceId(), conf->getInstanceId());
    EXPECT_NE(clone->getProgress(), conf->getProgress());
    EXPECT_FALSE(clone->isCanceled());
    EXPECT_EQ(std::wstring(clone->getLastError()), getMessage(L"internalError"));
    // The clone shares the input's first target but gets its own derived record and layout, and
    // that layout points back to the clone.
    EXPECT_EQ(clone->getDataInput()->target1, conf->getDataInput()->target1);
    EXPECT_NE(clone->getDataDerived(), conf->getDataDerived());
    ASSERT_TRUE(clone->getDataDerived()->layout);
    EXPECT_NE(clone->getDataDerived()->layout, conf->getDataDerived()->layout);
    EXPECT_EQ(clone->getDataDerived()->layout->configuration, clone.get());
    EXPECT_TRUE(clone->getDataDerived()->provider);

    path_mapping_t mapping;
    mapping.add(L"/a", L"/b");
    // Setting a mapping on the clone leaves the original's input mapping empty.
    clone->setMapping(mapping);
    EXPECT_TRUE(conf->getDataInput()->pathMapping.empty());
    // updatePaneData on the clone reaches its layout, which logs the call last.
    clone->updatePaneData(task);
    EXPECT_EQ(script.log.back(), "updatePaneData");
}

TEST_F(ConfigurationTest, FillingTheGuiShowsErrorsAndNotifiesTheHost)
{
    LayoutScript script;
    FakeLayout::install(&script);
    sptr_t<Pane> pane = m_manager->createPane(nullptr, nullptr, L"p");
    struct Host : olmix2::subscriber_base_t {
        int notified = 0;
        void onState(sptr_t<Pane>) { ++notified; }
    } host;
    // The host counts every pane state change the manager signals.
    m_manager->m_paneStateChanged.connect(&host, &Host::onState);
    // Each case forces a fill status after the data step, sets whether the view's own fill
    // succeeds, and expects fillPaneGUI's result and the pane state.
    struct Case {
        init_result_t status;
        bool viewFills;
        bool filled;
        int state;
    } cases[] = {
        {init_success, true, true, PANE_STATE_LOADING},   // the pane itself moves to ready
        {init_success, false, false, PANE_STATE_MESSAGE}, // a view that cannot be built says so
        {init_failed, true, false, PANE_STATE_MESSAGE},        {init_cancelled, true, false, PANE_STATE_MESSAGE},
        {init_not_available, true, false, PANE_STATE_MESSAGE},
    };
    for (const auto& c : cases) {
        script.fillResult = c.viewFills;
        sptr_t<ConfigurationQuintor> conf = make();
        ASSERT_EQ(init(conf), init_success);
        Task task;
        conf->fillPaneData(task);
        // Overwriting fillStatus stands in for the outcome of the data step without scripting each
        // view.
        conf->getDataDerived()->fillStatus = c.status;
        // Removing the sub-panes returns the pane to loading, so every case starts from the same
        // state.
        toPaneImpl(pane)->destroySubPanes(); // back to loading
        conf->setAssociatedPane(toPaneImpl(pane));
        const int before = host.notified;
        EXPECT_EQ(conf->fillPaneGUI(), c.filled);
        EXPECT_EQ(pane->getState(), c.state);
        // A shown message notifies the host once, while a successful fill leaves the pane loading
        // and notifies nobody.
        EXPECT_EQ(host.notified - before, c.filled ? 0 : 1);
        // The pane is detached before the next case attaches a new configuration to it.
        conf->setAssociatedPane(nullptr);
    }
    m_manager->deletePane(pane);
}

TEST_F(ConfigurationTest, TheFileFinderRegistrationGoesWithTheConfiguration)
{
    LayoutScript script;
    FakeLayout::install(&script);
    std::wstring client;
    {
        sptr_t<ConfigurationQuintor> conf = make();
        ASSERT_EQ(init(conf), init_success);
        client = conf->getClientName();
        Task task;
        conf->fillPaneData(task);
        // fillPaneData registers a manipulator under the configuration's client name, and the
        // search callback refers back to this configuration.
        EXPECT_TRUE(TV_2_8::findManipulatorOfClient(client.c_str()));
        EXPECT_EQ(conf->getFileSearchCallback().getConfiguration(), conf.get());
    }
    // Destroying the configuration at the end of the block removes its registration.
    EXPECT_FALSE(TV_2_8::findManipulatorOfClient(client.c_str()));
}

TEST_F(ConfigurationTest, ASavedGridStateWinsOverTheViewpointsLayout)
{
    LayoutScript script;
    FakeLayout::install(&script);
    using vantri_1_4::Column;
    vantri_1_4::ColumnHierarchy saved;
    // The saved hierarchy has a single column, "Saved", so it cannot be mistaken for the
    // viewpoint's layout.
    saved.insertColumn(0, {L"Saved"}, {L"EffectiveTime"}, 2, {L""}, Column::ADD_NEW, L"", true, {0});
    vantri_1_4::GridState state;
    state.setColumnHierarchy(saved);
    olmix2::variant_bag_t bag;
    state.save(bag);

    // Each call builds a new session, stores the saved state under the "hotspots" viewpoint only
    // when asked, and returns the columns after the fill.
    const auto columnsAfterFill = [&](bool withState) {
        sptr_t<stavro::SessionStorage> session(new stavro::SessionStorage);
        session->storage(L"briselPane")->setValue(L"dataCallsitePath", std::wstring(L"function:add"));
        session->storage(L"internal")->setValue(L"name", std::wstring(L"n"));
        if (withState)
            session->stateStorage(L"hotspots")->setBag(L"state", bag);
        m_session = session;
        sptr_t<ConfigurationQuintor> conf = make();
        EXPECT_EQ(init(conf), init_success);
        Task task;
        conf->fillPaneData(task);
        EXPECT_EQ(conf->getDataDerived()->fillStatus, init_success);
        return conf->getDataDerived()->columns;
    };
    // A stored grid state is used as it stands in place of the viewpoint's columns.
    EXPECT_EQ(columnsAfterFill(true), saved);
    const vantri_1_4::ColumnHierarchy fromViewpoint = columnsAfterFill(false);
    EXPECT_FALSE(fromViewpoint.empty());
    EXPECT_NE(fromViewpoint, saved);
    // A second fill without a state gives the same columns again, so they are rebuilt from the
    // viewpoint each time and not merged into earlier ones.
    EXPECT_EQ(columnsAfterFill(false), fromViewpoint); // rebuilt, never merged
}

TEST_F(ConfigurationTest, TheProvidersKnowTheResultAndTheClient)
{
    LayoutScript script;
    FakeLayout::install(&script);
    sptr_t<ConfigurationQuintor> conf = make();
    ASSERT_EQ(init(conf), init_success);
    Task task;
    conf->fillPaneData(task);
    const auto derived = conf->getDataDerived();
    ASSERT_TRUE(derived->provider);
    ASSERT_TRUE(derived->recordSetProvider);
    ASSERT_TRUE(derived->totals);
    // The provider's properties carry this configuration's client name and the directory of the
    // first loaded result.
    const olmix2::variant_bag_t properties = derived->provider->getProperties();
    EXPECT_EQ(properties.getText(quor4_2::kClientNameProperty), conf->getClientName());
    EXPECT_EQ(properties.getText(quor4_2::kResultDirProperty), s_results[0]->getDirectory());
}

// The derived record's copy is written out field by field (its description has a lock of its own):
// a clone must get every field, sharing only the providers, the totals and the layout.
TEST_F(ConfigurationTest, ACopyOfTheDerivedRecordKeepsEveryFieldAndSharesProvidersAndLayout)
{
    LayoutScript script;
    FakeLayout::install(&script);
    sptr_t<ConfigurationQuintor> conf = make();
    ASSERT_EQ(init(conf), init_success);
    Task task;
    conf->fillPaneData(task);
    const auto derived = conf->getDataDerived();
    // Making the resolved path differ from the call-site path shows that each field is copied
    // separately rather than one copied twice.
    derived->resolvedCallsitePath = L"function:add@resolved"; // unlike the call-site path
    ASSERT_FALSE(derived->columns.empty());
    // A non-zero status is needed, or a copy that dropped the field would still compare equal.
    ASSERT_NE(derived->fillStatus, 0);
    sptr_t<ConfigurationDataDerived> copy(new ConfigurationDataDerived(*derived));
    EXPECT_EQ(copy->callsitePath, derived->callsitePath);
    EXPECT_EQ(copy->resolvedCallsitePath, derived->resolvedCallsitePath);
    EXPECT_EQ(copy->columns, derived->columns);
    EXPECT_EQ(copy->query, derived->query);
    EXPECT_EQ(copy->fillStatus, derived->fillStatus);
    EXPECT_EQ(copy->getDesc(), derived->getDesc());
    EXPECT_EQ(copy->getDesc().getMode(), derived->getDesc().getMode());
    vantri_1_4::ColumnHierarchy fromParser;
    // The copied parser still gives a column layout, so it keeps its viewpoint.
    EXPECT_TRUE(copy->parser.getColumnLayout(fromParser, std::wstring())); // the parser keeps its viewpoint
    EXPECT_EQ(copy->provider, derived->provider);
    EXPECT_EQ(copy->recordSetProvider, derived->recordSetProvider);
    EXPECT_EQ(copy->totals, derived->totals);
    EXPECT_EQ(copy->layout, derived->layout);
    // The columns are copied by value, so clearing the copy leaves the original's columns in
    // place.
    copy->columns.clear();
    EXPECT_FALSE(derived->columns.empty());
    // The layout is shared by pointer, and resetting the copy's pointer leaves the original
    // holding its own.
    copy->layout.reset();
    EXPECT_TRUE(derived->layout); // the source keeps its own reference
}
