/*
 * Tests SubPaneBase through FakeSubPane, a child of a panel in a shown frame: its window style,
 * the visitor dispatch of accept for each kind, the cleanup of signal connections when its window
 * is destroyed, and how many references it holds to a configuration. Each sub-pane is created as a
 * child of m_content and is left for the frame to destroy, unless a test destroys it itself.
 * TearDown destroys the frame and pumps events until a weak reference reports it deleted, so the
 * next test starts with no window left over. The configuration tests add a manager and a stub
 * configuration whose only observable state is its reference count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/weakref.h>

#include "configuration/configuration.h"
#include "configuration/configuration_data.h"
#include "pane/manager.h"
#include "pane/pane_impl.h"
#include "subpane/sub_pane_base.h"
#include "subpane/sub_pane_visitor.h"
#include "support/fake_sub_pane.h"
#include "support/wx_wait.h"

using namespace brisel_2_9;
using brisel_test::FakeSubPane;
using Kind = FakeSubPane::Kind;

namespace {

class SubPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "sub-pane", wxPoint(20, 20), wxSize(400, 300));
        // Every sub-pane in these tests takes this panel as its parent.
        m_content = new wxPanel(m_frame);
        m_frame->Show();
    }

    void TearDown() override
    {
        // The weak reference is null if the frame is already gone, so Destroy is only called on a
        // live frame.
        if (wxFrame* frame = m_frame.get())
            frame->Destroy();
        // Destroy on a frame is deferred to the event loop, so the test waits until the weak
        // reference clears.
        EXPECT_TRUE(brisel_test::waitFor([this] { return !m_frame; }));
    }

    wxWeakRef<wxFrame> m_frame;
    wxPanel* m_content = nullptr;
};

// Records the visits in order and answers each one as scripted.
class RecordingVisitor : public SubPaneVisitor {
public:
    // The flags give each visit's answer in the order assembly, source, tabular, base, matching
    // the table in the accept test.
    RecordingVisitor(bool assembly, bool source, bool tabular, bool base)
        : m_assembly(assembly), m_source(source), m_tabular(tabular), m_base(base)
    {
    }
    bool visitAssembly(SubPaneAssembly&) override { return record("assembly", m_assembly); }
    bool visitSource(SubPaneSource&) override { return record("source", m_source); }
    bool visitTabular(SubPaneTabular&) override { return record("tabular", m_tabular); }
    bool visitBase(SubPaneBase&) override { return record("base", m_base); }

    // Names of the visits in call order, compared with the expected sequence.
    std::vector<std::string> m_calls;

private:
    // Logs the visit first, so a visit is recorded even when its answer is false.
    bool record(const char* name, bool answer)
    {
        m_calls.push_back(name);
        return answer;
    }
    bool m_assembly, m_source, m_tabular, m_base;
};

TEST_F(SubPaneTest, IsAThemeBorderedChildOfTheContentPanel)
{
    auto* subPane = new FakeSubPane(m_content);
    EXPECT_EQ(subPane->GetParent(), m_content);
    // The mask keeps only the border bits, so other style flags cannot break the comparison.
    EXPECT_EQ(subPane->GetWindowStyleFlag() & wxBORDER_MASK, static_cast<long>(wxBORDER_THEME));
    EXPECT_EQ(subPane->GetName(), wxPanelNameStr);
    // A fresh sub-pane holds no configuration and has no subscribers on either signal.
    EXPECT_FALSE(subPane->getConfiguration());
    EXPECT_EQ(subPane->m_changed.connectionCount(), 0u);
    EXPECT_EQ(subPane->m_doiChanged.connectionCount(), 0u);
}

// The base visits itself as a base; the other classes follow the fall-back order of their accept.
TEST_F(SubPaneTest, AcceptTriesTheOwnClassThenOneMoreGeneralVisit)
{
    // The table shows a single fall-back step: assembly and source fall back to tabular, tabular
    // falls back to base, and base has none. For example, SOURCE with tabular false and base true
    // visits source, then tabular, and stops with false, so base is never asked. A true answer
    // from the kind's own visit ends the dispatch at once.
    struct Case {
        Kind kind;
        RecordingVisitor visitor;
        std::vector<std::string> calls;
        bool result;
    } cases[] = {
        {Kind::BASE, {true, true, true, true}, {"base"}, true},
        {Kind::BASE, {false, false, false, false}, {"base"}, false},
        {Kind::TABULAR, {false, false, false, false}, {"tabular", "base"}, false},
        {Kind::TABULAR, {false, false, false, true}, {"tabular", "base"}, true},
        {Kind::TABULAR, {false, false, true, false}, {"tabular"}, true},
        {Kind::SOURCE, {false, false, true, true}, {"source", "tabular"}, true},
        {Kind::SOURCE, {false, false, false, true}, {"source", "tabular"}, false}, // never the base
        {Kind::SOURCE, {false, true, false, false}, {"source"}, true},
        {Kind::ASSEMBLY, {false, false, true, true}, {"assembly", "tabular"}, true},
        {Kind::ASSEMBLY, {true, false, false, false}, {"assembly"}, true},
        {Kind::ASSEMBLY, {false, true, false, true}, {"assembly", "tabular"}, false},
    };
    // One sub-pane serves every case; setKind picks which accept path runs, and each case brings
    // its own visitor with an empty call log.
    auto* subPane = new FakeSubPane(m_content);
    for (Case& c : cases) {
        subPane->setKind(c.kind);
        // Streaming the kind as an int labels any failure with the case it came from.
        EXPECT_EQ(subPane->accept(c.visitor), c.result) << static_cast<int>(c.kind);
        EXPECT_EQ(c.visitor.m_calls, c.calls) << static_cast<int>(c.kind);
    }
}

TEST_F(SubPaneTest, DefaultVisitorHandlesNoClass)
{
    auto* subPane = new FakeSubPane(m_content);
    for (Kind kind : {Kind::BASE, Kind::TABULAR, Kind::SOURCE, Kind::ASSEMBLY}) {
        subPane->setKind(kind);
        // A fresh default visitor per kind: accept returns false for every kind, fall-back visits
        // included.
        SubPaneVisitorDefault visitor;
        EXPECT_FALSE(subPane->accept(visitor)) << static_cast<int>(kind);
    }
}

TEST_F(SubPaneTest, SourceCheckerFindsOnlyTheSourceSubPane)
{
    const std::pair<Kind, bool> cases[] = {
        {Kind::BASE, false}, {Kind::TABULAR, false}, {Kind::SOURCE, true}, {Kind::ASSEMBLY, false}};
    auto* subPane = new FakeSubPane(m_content);
    for (const auto& [kind, isSource] : cases) {
        subPane->setKind(kind);
        // A fresh checker per kind; m_found starts false and afterwards equals what accept
        // returned.
        SubPaneSourceChecker checker;
        EXPECT_FALSE(checker.m_found);
        EXPECT_EQ(subPane->accept(checker), isSource) << static_cast<int>(kind);
        EXPECT_EQ(checker.m_found, isSource) << static_cast<int>(kind);
    }
}

// What the pane connects, and a signal the sub-pane itself listens to.
class Listener : public olmix2::subscriber_base_t {
public:
    // Stands in for the pane: it counts the change notices and keeps every DOI it receives, in
    // order.
    void onChanged() { ++m_changes; }
    void onDoi(vantri_1_4::DoiDescriptor doi) { m_dois.push_back(doi); }

    int m_changes = 0;
    std::vector<vantri_1_4::DoiDescriptor> m_dois;
};

TEST_F(SubPaneTest, DestroyingASubPaneLeavesNoConnectionOnEitherSide)
{
    Listener pane;
    // Connected to the sub-pane's DOI signal below, so an emission on the sub-pane is passed on to
    // this signal's own subscriber.
    olmix2::signal_t<vantri_1_4::DoiDescriptor> paneDoiChanged; // forwards to the host
    paneDoiChanged.connect(&pane, &Listener::onDoi);
    olmix2::signal_t<> refreshAll;

    auto* subPane = new FakeSubPane(m_content);
    wxWeakRef<wxWindow> alive = subPane;
    subPane->m_changed.connect(&pane, &Listener::onChanged);
    subPane->m_doiChanged.connect(paneDoiChanged);
    // This direction makes the sub-pane the subscriber, so destroying it must also remove it from
    // refreshAll.
    refreshAll.connect(subPane, &FakeSubPane::refresh);

    vantri_1_4::DoiDescriptor doi;
    doi.m_bValid = true;
    doi.m_resultName = L"r1";
    // Before destruction each of the three paths delivers exactly once.
    subPane->m_changed.emit();
    subPane->m_doiChanged.emit(doi);
    refreshAll.emit();
    EXPECT_EQ(pane.m_changes, 1);
    EXPECT_EQ(pane.m_dois, std::vector<vantri_1_4::DoiDescriptor>{doi});
    EXPECT_EQ(subPane->refreshCount(), 1);

    subPane->Destroy();
    // The test waits on the weak reference instead of assuming when the window is deleted.
    EXPECT_TRUE(brisel_test::waitFor([&] { return !alive; }));
    // The sub-pane's subscription to refreshAll is gone, so the next emission calls nothing on the
    // deleted object.
    EXPECT_EQ(refreshAll.connectionCount(), 0u);
    refreshAll.emit();
    // The pane's forwarding signal lost its source only; its own subscriber stays.
    EXPECT_EQ(paneDoiChanged.connectionCount(), 1u);
    // A second DOI still reaches the listener: the pane signal kept its subscriber, so the list
    // grows to two.
    paneDoiChanged.emit(doi);
    EXPECT_EQ(pane.m_dois.size(), 2u);
}

// A configuration that only counts its references: the sub-pane never calls into it.
class StubConfiguration : public ConfigurationBase {
public:
    // The configuration borrows the manager given here; it is the fixture's manager, which
    // outlives every configuration a test makes.
    explicit StubConfiguration(Manager& manager) : ConfigurationBase(manager) {}

    // Reports success without using any argument; the other overrides return empty text, null
    // pointers, false or true in the same way.
    init_result_t init(sptr_t<stavro::ISessionStorageAccessor>, const wchar_t*, bool, DoiDescriptor,
                       const path_mapping_t&, const wchar_t*) override
    {
        return init_success;
    }
    const wchar_t* getLastError() const override { return L""; }
    void fillPane(sptr_t<Pane>) override {}
    const wchar_t* getTitleText() const override { return L""; }
    const wchar_t* getTooltipText() const override { return L""; }
    sptr_t<Picture> getPicture() const override { return nullptr; }
    bool isDuplicatePane(sptr_t<Pane>) const override { return false; }
    sptr_t<ConfigurationBase> clone() override { return nullptr; }
    void fillPaneData(vantri_1_4::ICancelable&) override {}
    bool fillPaneGUI() override { return true; }
    void setMapping(const path_mapping_t&) override {}
    void updatePaneData(vantri_1_4::ICancelable&) override {}
    bool updatePaneGUI(bool) override { return true; }
    void setAssociatedPane(sptr_t<PaneImpl>) override {}
    sptr_t<PaneImpl> getAssociatedPane() override { return nullptr; }
    bool targetChangeNeeded(sptr_t<ConfigurationBase>) override { return false; }
    bool initTargetInGUI(sptr_t<PaneImpl>, sptr_t<quor4_2::ITarget>, const std::wstring&, const DoiDescriptor&) override
    {
        return true;
    }
    sptr_t<ConfigurationDataInput> getDataInput() override { return nullptr; }
    const sptr_t<ConfigurationDataInput> getDataInput() const override { return nullptr; }
    sptr_t<ConfigurationDataDerived> getDataDerived() override { return nullptr; }
    const sptr_t<ConfigurationDataDerived> getDataDerived() const override { return nullptr; }
    int getInstanceId() const override { return 0; }
    void cancel() override {}
    bool isCanceled() const override { return false; }
};

class SubPaneConfigurationTest : public SubPaneTest {
protected:
    // The caller's smart pointer holds the first reference, so a configuration starts at a count
    // of 1.
    sptr_t<ConfigurationBase> makeConfiguration() { return new StubConfiguration(*m_manager); }
    static unsigned count(const sptr_t<ConfigurationBase>& configuration)
    {
        // The static_cast is only valid because every configuration these tests count comes from
        // makeConfiguration.
        return static_cast<const StubConfiguration*>(configuration.get())->ref_count();
    }

    sptr_t<Manager> m_manager = Manager::createManager(nullptr);
};

TEST_F(SubPaneConfigurationTest, HoldsOneReferenceAndReleasesThePreviousOne)
{
    auto* subPane = new FakeSubPane(m_content);
    sptr_t<ConfigurationBase> first = makeConfiguration();
    sptr_t<ConfigurationBase> second = makeConfiguration();

    subPane->setConfiguration(first);
    EXPECT_EQ(subPane->getConfiguration(), first);
    // Two references: the test's pointer and the one the sub-pane keeps.
    EXPECT_EQ(count(first), 2u);

    subPane->setConfiguration(second);
    // Taking the second configuration gives back the reference to the first.
    EXPECT_EQ(count(first), 1u);
    EXPECT_EQ(count(second), 2u);

    // Setting null empties the sub-pane and releases its reference to the second.
    subPane->setConfiguration(nullptr);
    EXPECT_FALSE(subPane->getConfiguration());
    EXPECT_EQ(count(second), 1u);
}

TEST_F(SubPaneConfigurationTest, HandingOverTheHeldConfigurationAgainKeepsItAlive)
{
    auto* subPane = new FakeSubPane(m_content);
    // The temporary pointer is released at the end of this statement, leaving the sub-pane as the
    // only holder.
    subPane->setConfiguration(makeConfiguration()); // the sub-pane holds the only reference
    // The configuration must survive being handed back to the sub-pane that holds it; if the old
    // reference were dropped before the new one was taken, it would be freed here.
    subPane->setConfiguration(subPane->getConfiguration());
    ASSERT_TRUE(subPane->getConfiguration());
    EXPECT_EQ(count(subPane->getConfiguration()), 1u);
}

TEST_F(SubPaneConfigurationTest, DestroyingTheSubPaneReleasesItsConfiguration)
{
    auto* subPane = new FakeSubPane(m_content);
    sptr_t<ConfigurationBase> configuration = makeConfiguration();
    subPane->setConfiguration(configuration);
    subPane->Destroy();
    // No wait before this check: the reference is already released when Destroy returns.
    EXPECT_EQ(count(configuration), 1u);
}

} // namespace
