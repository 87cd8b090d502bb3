// The data half of the layouts against the scripted provider: the record-set queries in single and
// difference mode, init's failures and what they leave, updates, clones and in-place re-targeting.
#include <functional>

#include "core/messages.h"
#include "layout/layout_fixture.h"
#include "quor/result_codes.h"
#include "sova/strings.h"
#include "support/fake_target.h"

using namespace brisel_2_9;
using namespace brisel_test;
using Calls = std::vector<std::string>;

namespace {

// Error texts are wide strings; they are converted only for gtest failure messages.
std::string utf8(const std::wstring& text)
{
    return SOVA_2_9::strings::utf16_to_utf8(text);
}

// ---- the queries of a successful init ----

struct SequenceCase {
    View view;
    bool difference;
    // The journal of provider calls, starting from the layout's creation; each entry is the call
    // followed by its logged arguments.
    Calls expected; // from the view's creation on
};

// gtest uses PrintTo to name each parameterised case in its output instead of dumping the struct's
// bytes.
void PrintTo(const SequenceCase& c, std::ostream* out)
{
    *out << viewName(c.view) << (c.difference ? " difference mode" : " one result");
}

// The calls every successful assembly init opens with: create the view over .code_loc, init it,
// fetch its records, then build the query on the call-site path with the rva field.
const Calls kAssemblyHead = {"createView .code_loc",      "view.init progress",       "view.getRecordSet",
                             "createQuery null",          "setDataPath function:add", "addLevel .code_loc 0",
                             "addField rva placeholder 1"};
// The source view opens the same way over .code_loc.src_loc, with the line field in place of rva.
const Calls kSourceHead = {
    "createView .code_loc.src_loc", "view.init progress",           "view.getRecordSet",          "createQuery null",
    "setDataPath function:add",     "addLevel .code_loc.src_loc 0", "addField line placeholder 1"};

// head is taken by value, so each table entry gets its own copy of the shared opening.
Calls join(Calls head, const Calls& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// In single mode each view filters on its file in one condition. In difference mode the assembly
// view filters on the binary's name, and the source view filters on both path and name. The
// assembly view creates its filter before asking target1 for the module; the source view asks for
// the source file before creating the filter.
const SequenceCase kSequences[] = {
    {View::ASSEMBLY, false,
     join(kAssemblyHead, {"createFilter null", "target1.getModuleInstance", "module.getModuleFile",
                          "addCondition .code_loc.mod_seg.mod_file = i7 1", "execute progress 0"})},
    {View::ASSEMBLY, true,
     join(kAssemblyHead, {"createFilter null", "target1.getModuleInstance", "module.getModuleFile",
                          "addCondition .code_loc.mod_seg.mod_file.bin_name = sdemo 1", "execute progress 0"})},
    {View::SOURCE, false,
     join(kSourceHead, {"target1.getSourceFile", "createFilter null", "addCondition .code_loc.src_loc.src_file = i9 1",
                        "execute progress 0"})},
    {View::SOURCE, true,
     join(kSourceHead, {"target1.getSourceFile", "createFilter null",
                        "addCondition .code_loc.src_loc.src_file.path = s/src/demo/kernels.c 1",
                        "addCondition .code_loc.src_loc.src_file.name = skernels.c 1", "execute progress 0"})},
};

class InitQueries : public LayoutCase, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(InitQueries, BuildTheRecordSetsOfTheTargetsFileAndNameTheFile)
{
    const SequenceCase& c = GetParam();
    if (c.difference)
        differenceMode();
    // Both resolved names are preset to "kept", so the checks below show that init overwrites only
    // the name that belongs to its own mode.
    derived().updateDesc([](PaneContentDesc& desc) {
        desc.setResolvedSourceFileName(L"kept");
        desc.setResolvedBinaryFileName(L"kept");
    });
    // counts() is snapshotted before the layout exists; equal counts after reset mean that init
    // and the layout released everything they created.
    const auto start = counts();
    sptr_t<LayoutQuintor> layout = makeLayout(c.view);

    ASSERT_EQ(layout->init(), init_success) << utf8(layout->getLastError());
    EXPECT_EQ(m_script.calls, c.expected);
    EXPECT_EQ(layout->getLastError(), L"");
    EXPECT_EQ(layout->baseRecordSet, m_script.base);
    ASSERT_TRUE(layout->recordSet);
    // The assembly view links a sample inside an instruction to that instruction; the source view
    // links keys exactly.
    const auto cpu = layout->recordSet->getField(0);
    EXPECT_EQ(cpu->getValue(0).asDouble(), 1.0);
    if (c.view == View::ASSEMBLY)
        EXPECT_EQ(cpu->getValue(1).asDouble(), 3.0);
    else
        EXPECT_TRUE(cpu->getValue(1).isEmpty());

    const PaneContentDesc desc = derived().getDesc();
    if (c.view == View::ASSEMBLY) {
        EXPECT_EQ(layout->fileName, kBinaryPath);
        EXPECT_EQ(desc.getMode(), MODE_ASSEMBLY);
        EXPECT_EQ(desc.getResolvedBinaryFileName(), kBinaryPath);
        EXPECT_EQ(desc.getResolvedSourceFileName(), L"kept");
    } else {
        EXPECT_EQ(layout->fileName, kSourcePath);
        EXPECT_EQ(desc.getMode(), MODE_SOURCE);
        EXPECT_EQ(desc.getResolvedSourceFileName(), kSourcePath);
        EXPECT_EQ(desc.getResolvedBinaryFileName(), L"kept");
    }

    layout.reset();
    EXPECT_EQ(counts(), start);
}

INSTANTIATE_TEST_SUITE_P(Views, InitQueries, ::testing::ValuesIn(kSequences));

TEST_F(LayoutCase, CodeOneCountsAsSuccessForTheViewItsInitAndTheQuery)
{
    // At each of these three steps QR_OK_EXISTING is accepted as success just like QR_OK, and the
    // record set is still built.
    m_script.createView = quor4_2::QR_OK_EXISTING;
    m_script.viewInit = quor4_2::QR_OK_EXISTING;
    m_script.createQuery = quor4_2::QR_OK_EXISTING;
    for (View view : {View::ASSEMBLY, View::SOURCE}) {
        sptr_t<LayoutQuintor> layout = makeLayout(view);
        EXPECT_EQ(layout->init(), init_success) << viewName(view);
        EXPECT_TRUE(layout->recordSet);
    }
}

// ---- failures of init ----

struct FailureCase {
    const char* name;
    View view;
    // Changes the fixture or the script before the layout is created; it receives the fixture as
    // LayoutCase and reaches the protected parts through fixture().
    std::function<void(LayoutCase&, ProviderScript&)> arrange;
    std::wstring expectedError;
    // Compared against the tail of the journal only, so a case needs to name only the call at
    // which init stopped.
    Calls lastCalls; // the journal ends with these
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name << " (" << viewName(c.view) << ")";
}

// Gives the fixture's protected parts to the table's lambdas.
class InitFailures : public LayoutCase, public ::testing::WithParamInterface<FailureCase> {
public:
    // These public wrappers expose the protected accessors to the table's lambdas, which receive
    // the fixture only as LayoutCase.
    ConfigurationDataDerived& derivedData() { return derived(); }
    ConfigurationDataInput& inputData() { return input(); }
    ScriptedTarget& target1() { return *m_target1; }
};

InitFailures& fixture(LayoutCase& base)
{
    // The downcast holds because every arrange call passes *this from an InitFailures test.
    return static_cast<InitFailures&>(base);
}

std::vector<FailureCase> failureCases()
{
    // Fourteen failure paths are built for each view, followed by three that exist for only one
    // view.
    std::vector<FailureCase> cases;
    for (View view : {View::ASSEMBLY, View::SOURCE}) {
        // An empty tail: a missing data provider stops init before it makes any journaled call.
        cases.push_back({"no data provider",
                         view,
                         [](LayoutCase& f, ProviderScript&) { fixture(f).derivedData().provider = nullptr; },
                         getMessage(L"layoutNoProviderError"),
                         {}});
        cases.push_back({"view init fails",
                         view,
                         [](LayoutCase&, ProviderScript& s) { s.viewInit = -3; },
                         getMessage(L"layoutViewError"),
                         {"view.init progress"}});
        cases.push_back({"record retrieval answers 1",
                         view,
                         [](LayoutCase&, ProviderScript& s) { s.getRecordSet = 1; },
                         getMessage(L"layoutViewError"),
                         {"view.getRecordSet"}});
        cases.push_back({"view without records",
                         view,
                         [](LayoutCase&, ProviderScript& s) { s.base = nullptr; },
                         getMessage(L"layoutNoRecordsError"),
                         {"view.getRecordSet"}});
        // A missing record-set provider is noticed only after the view's records were fetched, so
        // the journal ends at getRecordSet.
        cases.push_back({"no record-set provider",
                         view,
                         [](LayoutCase& f, ProviderScript&) { fixture(f).derivedData().recordSetProvider = nullptr; },
                         getMessage(L"layoutNoProviderError"),
                         {"view.getRecordSet"}});
        cases.push_back({"query creation fails",
                         view,
                         [](LayoutCase&, ProviderScript& s) { s.createQuery = -1; },
                         getMessage(L"layoutMetricQueryError"),
                         {"createQuery null"}});
        cases.push_back({"filter creation fails",
                         view,
                         [](LayoutCase&, ProviderScript& s) { s.createFilter = -1; },
                         getMessage(L"layoutMetricQueryError"),
                         {"createFilter null"}});
        cases.push_back({"execution answers 1",
                         view,
                         [](LayoutCase&, ProviderScript& s) { s.execute = 1; },
                         getMessage(L"layoutMetricQueryError"),
                         {"execute progress 0"}});
        cases.push_back({"execution cancelled",
                         view,
                         [](LayoutCase&, ProviderScript& s) { s.execute = -2; },
                         getMessage(L"layoutMetricQueryError"),
                         {"execute progress 0"}});
        cases.push_back({"execution without records",
                         view,
                         [](LayoutCase&, ProviderScript& s) { s.executeGivesRecords = false; },
                         getMessage(L"layoutNoRecordsError"),
                         {"execute progress 0"}});
        // Metrics without a single field cannot be linked.
        cases.push_back({"linking fails",
                         view,
                         [](LayoutCase&, ProviderScript& s) { s.metrics = new FakeRecordSet({}); },
                         getMessage(L"layoutMetricQueryError"),
                         {"execute progress 0"}});
        // The assembly view notices the missing target when it builds its filter; the source view
        // notices it right after adding the line field, before any filter exists.
        cases.push_back({"no first target",
                         view,
                         [](LayoutCase& f, ProviderScript&) { fixture(f).inputData().target1 = nullptr; },
                         getMessage(L"layoutNoTargetError"),
                         {view == View::ASSEMBLY ? "createFilter null" : "addField line placeholder 1"}});
        // File-name failures come only after the query has run, so the journal ends at execute.
        cases.push_back({"no file property",
                         view,
                         [](LayoutCase&, ProviderScript& s) { s.properties.clear(); },
                         getMessage(L"layoutFileNameError"),
                         {"execute progress 0"}});
        cases.push_back({"file property not text",
                         view,
                         [](LayoutCase&, ProviderScript& s) {
                             s.properties.put(quor4_2::kBinaryFileProperty, std::int32_t(1));
                             s.properties.put(quor4_2::kSourceFileProperty, std::int32_t(1));
                         },
                         getMessage(L"layoutFileNameError"),
                         {"execute progress 0"}});
    }
    // The assembly layout makes its filter before it asks for the binary; the source layout asks
    // for the source file first and makes no filter without one.
    cases.push_back({"no module instance",
                     View::ASSEMBLY,
                     [](LayoutCase& f, ProviderScript&) { fixture(f).target1().module = nullptr; },
                     getMessage(L"layoutTargetFileError"),
                     {"createFilter null", "target1.getModuleInstance"}});
    cases.push_back(
        {"module without file",
         View::ASSEMBLY,
         [](LayoutCase& f, ProviderScript& s) { fixture(f).target1().module = new FakeModuleInstance(s, nullptr); },
         getMessage(L"layoutTargetFileError"),
         {"target1.getModuleInstance", "module.getModuleFile"}});
    cases.push_back({"no source file",
                     View::SOURCE,
                     [](LayoutCase& f, ProviderScript&) { fixture(f).target1().sourceFile = nullptr; },
                     getMessage(L"layoutTargetFileError"),
                     {"addField line placeholder 1", "target1.getSourceFile"}});
    return cases;
}

TEST_P(InitFailures, FailWithATextAndLeaveEverythingAsItWas)
{
    const FailureCase& c = GetParam();
    // arrange runs before the counts are taken, so objects it creates, such as a replacement
    // record set or module, belong to the baseline.
    c.arrange(*this, m_script);
    derived().updateDesc([](PaneContentDesc& desc) { desc.setResolvedSourceFileName(L"before"); });
    const auto start = counts();
    sptr_t<LayoutQuintor> layout = makeLayout(c.view);

    EXPECT_EQ(layout->init(), init_failed);
    EXPECT_EQ(layout->getLastError(), c.expectedError);
    EXPECT_FALSE(layout->getLastError().empty());
    // This guard keeps the iterator subtraction below within the journal.
    ASSERT_GE(m_script.calls.size(), c.lastCalls.size());
    EXPECT_EQ(Calls(m_script.calls.end() - c.lastCalls.size(), m_script.calls.end()), c.lastCalls);
    EXPECT_FALSE(layout->baseRecordSet);
    EXPECT_FALSE(layout->recordSet);
    EXPECT_EQ(layout->fileName, L"");
    const PaneContentDesc desc = derived().getDesc();
    // A failed init sets no mode, keeps the source name set before it, and leaves the binary name
    // empty.
    EXPECT_EQ(desc.getMode(), MODE_NONE);
    EXPECT_EQ(desc.getResolvedSourceFileName(), L"before");
    EXPECT_EQ(desc.getResolvedBinaryFileName(), L"");
    // Nothing of a failed attempt is kept, the layout included.
    layout.reset();
    EXPECT_EQ(counts(), start);
}

INSTANTIATE_TEST_SUITE_P(Paths, InitFailures, ::testing::ValuesIn(failureCases()));

// ---- updates and clones ----

TEST_F(LayoutCase, UpdateRebuildsTheMetricsOverTheSameBaseWithTheCurrentQuery)
{
    for (View view : {View::ASSEMBLY, View::SOURCE}) {
        sptr_t<LayoutQuintor> layout = makeLayout(view);
        ASSERT_EQ(layout->init(), init_success);
        const sptr_t<quor4_2::AggregatedRS> first = layout->recordSet;
        // The journal is cleared so that its first entries belong to the update alone.
        m_script.calls.clear();
        // A new call-site path lets the test see that the update builds its query from the current
        // path and not from the one used at init.
        derived().resolvedCallsitePath = L"function:spin";

        EXPECT_TRUE(layout->updatePaneData());
        EXPECT_TRUE(layout->recordSet);
        EXPECT_NE(layout->recordSet, first);
        EXPECT_EQ(layout->baseRecordSet, m_script.base);
        EXPECT_EQ(m_script.calls.at(0), "createQuery null");
        EXPECT_EQ(m_script.calls.at(1), "setDataPath function:spin");
        // The update builds a new metric record set over the existing base and creates no new
        // view.
        EXPECT_FALSE(m_script.called("createView"));
    }
}

TEST_F(LayoutCase, AFailedUpdateKeepsTheRecordsShownAndSaysWhy)
{
    sptr_t<LayoutQuintor> layout = makeLayout(View::SOURCE);
    ASSERT_EQ(layout->init(), init_success);
    const sptr_t<quor4_2::AggregatedRS> shown = layout->recordSet;
    // A cancelled update keeps the old records, and its error text is cleared by the next update
    // that succeeds.
    m_script.execute = quor4_2::QR_CANCELLED;

    EXPECT_FALSE(layout->updatePaneData());
    EXPECT_EQ(layout->recordSet, shown);
    EXPECT_EQ(layout->getLastError(), getMessage(L"layoutMetricQueryError"));

    m_script.execute = quor4_2::QR_OK;
    EXPECT_TRUE(layout->updatePaneData());
    EXPECT_EQ(layout->getLastError(), L"");
}

TEST_F(LayoutCase, AnUpdateBeforeAnyInitAsksNothing)
{
    const auto start = counts();
    sptr_t<LayoutQuintor> layout = makeLayout(View::ASSEMBLY);
    // Without an init there is no base to query; the update fails with its own text and makes no
    // provider call.
    EXPECT_FALSE(layout->updatePaneData());
    EXPECT_EQ(layout->getLastError(), getMessage(L"layoutNotLoadedError"));
    EXPECT_TRUE(m_script.calls.empty());
    layout.reset();
    EXPECT_EQ(counts(), start);
}

TEST_F(LayoutCase, AFreshLayoutHasNoErrorText)
{
    EXPECT_EQ(makeLayout(View::ASSEMBLY)->getLastError(), L"");
    EXPECT_EQ(makeLayout(View::SOURCE)->getLastError(), L"");
}

TEST_F(LayoutCase, ACloneSharesTheRecordsUntilItsOwnUpdate)
{
    const auto start = counts();
    for (View view : {View::ASSEMBLY, View::SOURCE}) {
        sptr_t<LayoutQuintor> layout = makeLayout(view);
        ASSERT_EQ(layout->init(), init_success);
        // A failing update is made first so the original carries a non-empty error text, which
        // checks that the clone copies it.
        m_script.execute = quor4_2::QR_ENGINE_ERROR;
        EXPECT_FALSE(layout->updatePaneData()); // leaves an error text to copy
        m_script.execute = quor4_2::QR_OK;

        sptr_t<LayoutQuintor> clone = layout->clone();
        ASSERT_TRUE(clone);
        EXPECT_NE(clone, layout);
        EXPECT_EQ(clone->configuration, layout->configuration);
        EXPECT_EQ(clone->baseRecordSet, layout->baseRecordSet);
        EXPECT_EQ(clone->recordSet, layout->recordSet);
        EXPECT_EQ(clone->fileName, layout->fileName);
        EXPECT_EQ(clone->getLastError(), layout->getLastError());
        // The clone keeps the concrete layout class of the view it was made from.
        EXPECT_EQ(dynamic_cast<LayoutQuintorAssembly*>(clone.get()) != nullptr, view == View::ASSEMBLY);

        const sptr_t<quor4_2::AggregatedRS> shared = layout->recordSet;
        // The clone's update replaces only its own record set; the original keeps the shared one,
        // and both keep the same base.
        EXPECT_TRUE(clone->updatePaneData());
        EXPECT_NE(clone->recordSet, shared);
        EXPECT_EQ(layout->recordSet, shared);
        EXPECT_EQ(clone->baseRecordSet, layout->baseRecordSet);
    }
    // Checked after both views' layouts and clones have gone out of scope.
    EXPECT_EQ(counts(), start);
}

TEST_F(LayoutCase, RecordsOutliveTheLayoutWhileSomeoneReadsThem)
{
    sptr_t<LayoutQuintor> layout = makeLayout(View::ASSEMBLY);
    ASSERT_EQ(layout->init(), init_success);
    // The held pointer keeps the record set alive after the layout is released; it still has 2
    // rows, and row 1 still reads 3.0.
    const sptr_t<quor4_2::AggregatedRS> held = layout->recordSet;
    layout.reset();
    ASSERT_EQ(held->getRecordCount(), 2u);
    EXPECT_EQ(held->getField(0)->getValue(1).asDouble(), 3.0);
}

// ---- in-place re-targeting ----

struct RetargetCase {
    const char* name;
    View view;
    // An empty source name means the other pane shows the target's binary.
    std::wstring otherSource; // empty: the other shows the target's binary
    std::wstring otherIdentity;
    brisel_2_9::mode_t otherMode;
    bool expected;
};

void PrintTo(const RetargetCase& c, std::ostream* out)
{
    *out << c.name;
}

// Only the second row expects true: a source view, the same file name, the same identity and a
// source-mode other. A different identity, file or mode, or an assembly layout, gives false.
const RetargetCase kRetargets[] = {
    {"assembly, identical", View::ASSEMBLY, L"kernels.c", L"", MODE_SOURCE, false},
    {"source, same file", View::SOURCE, L"kernels.c", L"", MODE_SOURCE, true},
    {"source, same name other identity", View::SOURCE, L"kernels.c", L"other", MODE_SOURCE, false},
    {"source, other file", View::SOURCE, L"main.c", L"", MODE_SOURCE, false},
    {"source, same file as assembly", View::SOURCE, L"kernels.c", L"", MODE_ASSEMBLY, false},
};

class Retarget : public LayoutCase, public ::testing::WithParamInterface<RetargetCase> {};

TEST_P(Retarget, OnlyASourceViewOfTheSameFileMovesInPlace)
{
    const RetargetCase& c = GetParam();
    // The layout's own descriptor is built from m_target1; the other configuration's descriptor is
    // built from otherTarget with the case's mode.
    derived().updateDesc([&](PaneContentDesc& desc) { desc = PaneContentDesc(m_target1); });
    sptr_t<FakeTarget> otherTarget(new FakeTarget);
    otherTarget->sourceFile = c.otherSource;
    otherTarget->sourceIdentity = c.otherIdentity;
    otherTarget->binaryFile = L"demo";
    sptr_t<ConfigurationQuintor> other(new ConfigurationQuintor(*m_manager));
    other->getDataDerived()->updateDesc([&](PaneContentDesc& desc) {
        desc = PaneContentDesc(otherTarget);
        desc.setMode(c.otherMode);
    });
    // The reference count is compared before and after, so the check keeps no reference to the
    // other configuration.
    const unsigned otherCount = other->ref_count();
    sptr_t<LayoutQuintor> layout = makeLayout(c.view);

    EXPECT_EQ(layout->targetChangeNeeded(other), c.expected);
    EXPECT_EQ(other->ref_count(), otherCount);
    // A null configuration never asks for a change of target.
    EXPECT_FALSE(layout->targetChangeNeeded(nullptr));
}

INSTANTIATE_TEST_SUITE_P(Cases, Retarget, ::testing::ValuesIn(kRetargets));

} // namespace
