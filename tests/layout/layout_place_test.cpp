// Placing the target with the scripted provider: the row window, the hand-over of the
// data-of-interest descriptor, the selected and marked rows, the hottest-row query with its
// named selection filter, and every early way out.
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

#include "core/messages.h"
#include "layout/fake_row_view.h"
#include "layout/layout_fixture.h"
#include "quor/result_codes.h"
#include "support/wx_wait.h"

using namespace brisel_2_9;
using namespace brisel_test;
using Calls = std::vector<std::string>;

namespace {

// Row count of the pane's view and of the source line records; source windows and rows are clipped
// to it.
constexpr int kLines = 10;
// The name handed to initTargetInGUI; the hottest-row query must call createFilter with exactly
// this name.
const std::wstring kFilter = L"lumtar_selection_filter_5";

class Placement : public LayoutCase {
protected:
    // Each test gets a pane whose view holds kLines rows; result index 1 makes the descriptor
    // differ from a default one, so the comparison of the received copy means something.
    void SetUp() override
    {
        m_shown = std::make_unique<PaneWithView>(*m_manager, kLines);
        m_shown->view->instructions = instructionRecords();
        m_doi.m_resultIndex = 1;
    }
    void TearDown() override { m_shown.reset(); }

    // Scripts the base records for the view, requires a successful init, then clears the recorded
    // provider calls so that tests see only the calls made by placing.
    sptr_t<LayoutQuintor> loaded(View view)
    {
        m_script.base = view == View::ASSEMBLY ? instructionRecords() : lineRecords(kLines);
        sptr_t<LayoutQuintor> layout = makeLayout(view);
        EXPECT_EQ(layout->init(), init_success);
        m_script.calls.clear();
        return layout;
    }

    bool place(LayoutQuintor& layout, const sptr_t<ScriptedTarget>& target, const std::wstring& filter = kFilter)
    {
        return layout.initTargetInGUI(m_shown->pane, target, filter, m_doi);
    }

    // The function of the target: start line (none: no start location; nullopt line inside:
    // a start that cannot give its line) and size.
    void giveFunction(ScriptedTarget& target, std::optional<std::optional<std::uint64_t>> start,
                      std::optional<std::uint64_t> size)
    {
        // An outer nullopt leaves the location null (no start at all); an inner nullopt gives a
        // location that exists but cannot report its line.
        sptr_t<FakeSourceLocation> location;
        if (start)
            location = new FakeSourceLocation(m_script, *start);
        target.instance =
            new FakeFunctionInstance(m_script, sptr_t<quor4_2::IFunction>(new FakeFunction(m_script, location, size)));
    }

    FakeRowView& view() { return *m_shown->view; }

    WarningRecorder m_warnings;
    std::unique_ptr<PaneWithView> m_shown;
    DoiDescriptor m_doi;
};

// ---- both layouts ----

TEST_F(Placement, ANullTargetChangesNothing)
{
    for (View view : {View::ASSEMBLY, View::SOURCE}) {
        sptr_t<LayoutQuintor> layout = loaded(view);
        EXPECT_FALSE(layout->initTargetInGUI(m_shown->pane, nullptr, kFilter, m_doi));
        EXPECT_EQ(layout->getLastError(), getMessage(L"layoutNoTargetError"));
    }
    // After both views there are no view calls, no descriptor and no provider calls, so the null
    // target is caught before any of them.
    EXPECT_TRUE(view().calls.empty());
    EXPECT_TRUE(view().receivedDois().empty());
    EXPECT_TRUE(m_script.calls.empty());
}

TEST_F(Placement, APaneWithoutATabularViewPlacesNothing)
{
    const sptr_t<PaneImpl> empty = toPaneImpl(m_manager->createPane(nullptr, nullptr, L"empty"));
    for (View view : {View::ASSEMBLY, View::SOURCE}) {
        sptr_t<LayoutQuintor> layout = loaded(view);
        EXPECT_FALSE(layout->initTargetInGUI(empty, m_target1, kFilter, m_doi));
        EXPECT_EQ(layout->getLastError(), getMessage(L"layoutNoRowViewError"));
        // A null pane fails as well; its error text is not checked here.
        EXPECT_FALSE(layout->initTargetInGUI(nullptr, m_target1, kFilter, m_doi));
    }
    m_manager->deletePane(empty);
}

TEST_F(Placement, APaneClosedWhileTakingTheDescriptorIsLeftAlone)
{
    // The view's descriptor hook deletes the pane while the descriptor is being handed over;
    // placing must then report false and make no view call after the window.
    view().onDoi = [this] { m_manager->deletePane(m_shown->pane); };
    m_target1->codeLocation = new FakeCodeLocation(m_script, 0x13);
    sptr_t<LayoutQuintor> layout = loaded(View::ASSEMBLY);
    EXPECT_FALSE(place(*layout, m_target1));
    EXPECT_EQ(view().calls, Calls{"window 0 0"});
}

// query lists the provider calls from createQuery onward; placed lists the calls the view records.
struct FilterCase {
    View view;
    Calls query;
    Calls placed;
};

void PrintTo(const FilterCase& c, std::ostream* out)
{
    *out << viewName(c.view);
}

const FilterCase kFilterCases[] = {
    {View::ASSEMBLY,
     {"createQuery null", "setDataPath function:add", "addLevel .code_loc 0", "addField rva placeholder 1",
      "createFilter lumtar_selection_filter_5", "execute progress 0"},
     {"window 0 0", "hottest", "select 1", "target -1"}},
    {View::SOURCE,
     {"createQuery null", "setDataPath function:add", "addLevel .code_loc.src_loc 0", "addField line placeholder 1",
      "createFilter lumtar_selection_filter_5", "execute progress 0"},
     {"window 2 2", "hottest", "select 2", "target -1"}},
};

class NamedFilter : public Placement, public ::testing::WithParamInterface<FilterCase> {};

// A function instance is placed on its hottest row in the records of its selection filter: no
// condition on the target's file, which need not even be known.
TEST_P(NamedFilter, KeepsTheFunctionInstanceForTheHottestRow)
{
    const FilterCase& c = GetParam();
    sptr_t<LayoutQuintor> layout = loaded(c.view);
    m_target1->typeName = quor4_2::kFunctionInstanceTargetType;
    // Clearing the file and module shows that placing a function instance never reads them.
    m_target1->sourceFile = nullptr;
    m_target1->module = nullptr;
    giveFunction(*m_target1, std::optional<std::uint64_t>(3), 2);
    const auto start = counts();

    EXPECT_TRUE(place(*layout, m_target1));
    EXPECT_EQ(m_script.callsFrom("createQuery"), c.query);
    EXPECT_EQ(view().calls, c.placed);
    EXPECT_TRUE(view().hottestRecords);
    ASSERT_EQ(view().receivedDois().size(), 1u);
    EXPECT_EQ(view().receivedDois().front(), m_doi);

    // The view still holds the hottest records; releasing them first lets the counts return to
    // where they started.
    view().hottestRecords = nullptr;
    EXPECT_EQ(counts(), start);
}

INSTANTIATE_TEST_SUITE_P(Views, NamedFilter, ::testing::ValuesIn(kFilterCases));

TEST_F(Placement, AnUnknownSelectionFilterSelectsTheWindowsFirstRow)
{
    sptr_t<LayoutQuintor> layout = loaded(View::SOURCE);
    m_target1->typeName = quor4_2::kFunctionInstanceTargetType;
    giveFunction(*m_target1, std::optional<std::uint64_t>(4), 3);
    m_script.createFilter = quor4_2::QR_UNKNOWN_FILTER;

    EXPECT_TRUE(place(*layout, m_target1));
    EXPECT_EQ(view().calls, (Calls{"window 3 3", "hottest null", "select 3", "target -1"}));
    EXPECT_FALSE(m_script.called("execute"));
}

// ---- assembly ----

struct AddressCase {
    std::uint64_t address;
    Calls placed;
};

TEST_F(Placement, AnAssemblyTargetIsPlacedByItsAddress)
{
    // The find call gets the address in decimal (0x12 is 18); an address inside an instruction
    // selects and marks that instruction's row, while one in no instruction selects row 0 and
    // makes no target call.
    const AddressCase cases[] = {
        {0x12, {"window 0 0", "find 18 1", "select 1", "target 1"}},
        {0x15, {"window 0 0", "find 21 1", "select 1", "target 1"}}, // inside a 4-byte instruction
        {0x10, {"window 0 0", "find 16 1", "select 0", "target 0"}},
        {0x40, {"window 0 0", "find 64 1", "select 0"}}, // in no instruction: no mark
    };
    sptr_t<LayoutQuintor> layout = loaded(View::ASSEMBLY);
    for (const AddressCase& c : cases) {
        view().calls.clear();
        m_target1->codeLocation = new FakeCodeLocation(m_script, c.address);
        EXPECT_TRUE(place(*layout, m_target1)) << c.address;
        EXPECT_EQ(view().calls, c.placed) << c.address;
    }
    // Each of the four placements hands the descriptor over once.
    EXPECT_EQ(view().receivedDois().size(), 4u);
    EXPECT_FALSE(m_script.called("createQuery")); // no query for an address
}

TEST_F(Placement, AnAssemblyTargetWithoutAddressStopsAfterWindowAndDescriptor)
{
    sptr_t<LayoutQuintor> layout = loaded(View::ASSEMBLY);
    // Both a location that has no address and no location at all fail the same way, after the
    // window and the descriptor, which is why two descriptors arrive.
    for (bool hasLocation : {true, false}) {
        view().calls.clear();
        m_target1->codeLocation =
            hasLocation ? sptr_t<quor4_2::ICodeLocation>(new FakeCodeLocation(m_script, std::nullopt)) : nullptr;
        EXPECT_FALSE(place(*layout, m_target1));
        EXPECT_EQ(view().calls, Calls{"window 0 0"});
        EXPECT_EQ(layout->getLastError(), getMessage(L"layoutTargetLocationError"));
    }
    EXPECT_EQ(view().receivedDois().size(), 2u);
}

// ---- source ----

struct WindowCase {
    const char* name;
    bool hasFunction;
    std::optional<std::optional<std::uint64_t>> start;
    std::optional<std::uint64_t> size;
    const char* window;
};

void PrintTo(const WindowCase& c, std::ostream* out)
{
    *out << c.name;
}

using Line = std::optional<std::uint64_t>;
// 2^40 lies beyond the range of int, so the start and size cases below show that large values clip
// instead of wrapping.
constexpr std::uint64_t kHuge = std::uint64_t(1) << 40;

const WindowCase kWindows[] = {
    {"lines 3-4", true, Line(3), 2, "window 2 2"},
    {"last line", true, Line(10), 1, "window 9 1"},
    {"past the end", true, Line(9), 100, "window 8 2"},
    {"huge size", true, Line(1), kHuge, "window 0 10"},
    {"start past the end", true, Line(11), 1, "window 0 0"},
    {"huge start", true, Line(kHuge + 3), 2, "window 0 0"},
    {"start line 0", true, Line(0), 4, "window 0 0"},
    {"size 0", true, Line(3), 0, "window 0 0"},
    {"no size", true, Line(3), std::nullopt, "window 0 0"},
    {"no start", true, std::nullopt, 4, "window 0 0"},
    {"no function", false, std::nullopt, std::nullopt, "window 0 0"},
};

class SourceWindow : public Placement, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(SourceWindow, SpansTheFunctionsLinesWithinTheFile)
{
    const WindowCase& c = GetParam();
    sptr_t<LayoutQuintor> layout = loaded(View::SOURCE);
    if (c.hasFunction)
        giveFunction(*m_target1, c.start, c.size);
    m_target1->sourceLocation = new FakeSourceLocation(m_script, 3);

    EXPECT_TRUE(place(*layout, m_target1));
    EXPECT_EQ(view().calls, (Calls{c.window, "select 2", "target 2"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, SourceWindow, ::testing::ValuesIn(kWindows));

// Unlike an assembly target without an address, a start without a line fails before the window is
// set or the descriptor is handed over.
TEST_F(Placement, AStartWithoutLineStopsBeforeAnythingChanges)
{
    sptr_t<LayoutQuintor> layout = loaded(View::SOURCE);
    giveFunction(*m_target1, Line(std::nullopt), 4);
    m_target1->sourceLocation = new FakeSourceLocation(m_script, 3);
    EXPECT_FALSE(place(*layout, m_target1));
    EXPECT_EQ(layout->getLastError(), getMessage(L"layoutTargetLocationError"));
    EXPECT_TRUE(view().calls.empty());
    EXPECT_TRUE(view().receivedDois().empty());
}

TEST_F(Placement, ASourceTargetMarksTheRowOfItsLine)
{
    const std::pair<std::uint64_t, int> lines[] = {{1, 0}, {3, 2}, {10, 9}, {0, -1}, {11, -1}, {(1ull << 33) + 3, -1}};
    sptr_t<LayoutQuintor> layout = loaded(View::SOURCE);
    for (const auto& [line, row] : lines) {
        view().calls.clear();
        m_target1->sourceLocation = new FakeSourceLocation(m_script, line);
        EXPECT_TRUE(place(*layout, m_target1)) << line;
        const std::string r = std::to_string(row);
        EXPECT_EQ(view().calls, (Calls{"window 0 0", "select " + r, "target " + r})) << line;
    }
    EXPECT_EQ(WarningRecorder::count(), 0);
}

// The warning is modal: it opens from the event loop once the pane's state lock is free, and the
// hottest row of the function is already selected by then.
TEST_F(Placement, AMissingLineWarnsOnceAfterTheStateLockIsReleased)
{
    sptr_t<LayoutQuintor> layout = loaded(View::SOURCE);
    giveFunction(*m_target1, Line(4), 3);
    // Both a missing source location and a location without a line lead to the warning and to the
    // hottest row of the function.
    for (bool hasLocation : {false, true}) {
        view().calls.clear();
        const int before = WarningRecorder::count();
        m_target1->sourceLocation =
            hasLocation ? sptr_t<quor4_2::ISourceLocation>(new FakeSourceLocation(m_script, std::nullopt)) : nullptr;
        {
            // The pane's state lock is held during placing, so the warning must not have opened
            // before the lock is released.
            std::lock_guard lock(m_shown->pane->getStateLock());
            EXPECT_TRUE(place(*layout, m_target1));
            EXPECT_EQ(WarningRecorder::count(), before);
        }
        EXPECT_EQ(view().calls, (Calls{"window 3 3", "hottest", "select 3", "target -1"}));
        EXPECT_TRUE(waitFor([&] { return WarningRecorder::count() == before + 1; }));
        // Processing the pending events after the first warning shows that no second warning was
        // queued behind it.
        wxTheApp->ProcessPendingEvents();
        EXPECT_EQ(WarningRecorder::count(), before + 1);
    }
    EXPECT_EQ(WarningRecorder::last().message, getMessage(L"lineInfoMissingMessage"));
    EXPECT_EQ(WarningRecorder::last().supplement, getMessage(L"lineInfoMissingSuppMessage"));
    EXPECT_EQ(WarningRecorder::lastParent(), nullptr);
}

} // namespace
