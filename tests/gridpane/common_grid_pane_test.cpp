/*
 * Unit tests for CommonGridPane<int>, run through Pane, a minimal subclass that makes the
 * protected members public so that each test can set columns, results, the DOI column and the grid
 * control directly. Each test then checks what the pane's model interfaces answer. A global
 * environment brings up wx's base services before the first test. columns() builds the shared
 * hierarchy of six columns, one of them a parent of two. Signals counts the pane's signals,
 * describe() flattens the header model into a string, and fakes record what the grid control,
 * header and painter receive.
 */
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/init.h>

#include "model/common_grid_pane.h"
#include "support/fake_grid_control.h"
#include "support/fake_header.h"
#include "support/recording_painter.h"
#include "support/result_fixture.h"
#include "support/test_files.h"
#include "tarn/result.h"
#include "vantri/common_messages.h"
#include "zindel/c_header_drawer.h"
#include "zindel/sys_palette.h"

namespace {

using brisel_test::FakeGridControl;
using brisel_test::FakeHeader;
using brisel_test::RecordingPainter;
using vantri_1_4::Column;
using vantri_1_4::ColumnHierarchy;
using namespace zindelgrid_61;

// wx's base services (image handlers, file systems) without a display, so the pictures load.
class WxBase : public ::testing::Environment {
public:
    void SetUp() override { m_init = std::make_unique<wxInitializer>(); }
    void TearDown() override { m_init.reset(); }

private:
    std::unique_ptr<wxInitializer> m_init;
};
// gtest takes ownership of the environment and runs its SetUp before the first test and its
// TearDown after the last, so wx stays initialised for every test in the program.
const auto* const wxBase = ::testing::AddGlobalTestEnvironment(new WxBase);

// The smallest concrete grid pane: cell texts name their cell, the footer is row -1.
class Pane : public vantri_1_4::CommonGridPane<int> {
public:
    // destroyed lets deleteThrough see the destructor run; it is null by default, so the other
    // tests skip it.
    explicit Pane(bool* destroyed = nullptr) : CommonGridPane(vantri_1_4::DoiDescriptor()), m_destroyed(destroyed) {}
    ~Pane() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }

    // A negative row stands for the footer, which is why GetFooterText is expected to equal
    // GetCellText(-1, c); row 7, column 2 gives "r7c2".
    std::wstring GetCellText(int row, int column) const override
    {
        return row < 0 ? L"footer" + std::to_wstring(column)
                       : L"r" + std::to_wstring(row) + L"c" + std::to_wstring(column);
    }
    // m_main starts at -1 for no main column; tests set it to 3 or 5 to check caption blanking and
    // the initial widths.
    int GetMainColumn() const override { return m_main; }

    bool* m_destroyed;
    int m_main = -1;
    using CommonGridPane::m_columns;
    using CommonGridPane::m_doiColumn;
    using CommonGridPane::m_doiIcon;
    using CommonGridPane::m_firstResult;
    using CommonGridPane::m_firstResultName;
    using CommonGridPane::m_gridControl;
    using CommonGridPane::m_headerModel;
    using CommonGridPane::m_result;
    using CommonGridPane::m_secondResult;
    using CommonGridPane::m_secondResultName;
};

// CPU 0 {Eff 1, Spin 2} (time), Count 3 (count), Line 4 (integer), Text 5 (text).
ColumnHierarchy columns()
{
    // Each add appends at getColumnCount(), so the order of calls fixes the indices. The count of
    // 6 checked later shows that the second {CPU, ...} path joins the existing CPU parent instead
    // of adding another.
    ColumnHierarchy h;
    const auto add = [&](std::vector<std::wstring> names, int type, const std::wstring& format) {
        // The same name list serves as both name arguments, with one copy of the format and one
        // zero per name level.
        h.insertColumn(h.getColumnCount(), names, names, type, std::vector<std::wstring>(names.size(), format),
                       Column::ADD_NEW, L"", true, std::vector<int>(names.size(), 0));
    };
    add({L"CPU", L"Eff"}, 2, L"Time");
    add({L"CPU", L"Spin"}, 2, L"Time");
    add({L"Count"}, 3, L"Counts");
    add({L"Line"}, 1, L"");
    add({L"Text"}, 0, L"");
    return h;
}

// Counts the model's signals.
class Signals : public olmix2::subscriber_base_t {
public:
    explicit Signals(Pane& pane)
    {
        // Each signal only bumps its own counter, so tests can tell a row update from a grid
        // reinstall.
        pane.m_rowsChanged.connect(this, &Signals::rows);
        pane.m_gridChanged.connect(this, &Signals::grid);
        pane.m_footerChanged.connect(this, &Signals::footer);
    }
    void rows() { ++m_rows; }
    void grid() { ++m_grid; }
    void footer() { ++m_footer; }
    int m_rows = 0, m_grid = 0, m_footer = 0;
};

// Recursive: child column indices are separated by spaces, and a parent's children follow it in
// brackets. The full hierarchy gives "0[1 2] 3 4 5".
std::string describe(const IHeaderVisItem& node)
{
    std::string out;
    for (int i = 0; i < node.GetChildCount(); ++i) {
        const IHeaderVisItem* child = node.GetChildConst(i);
        out += (i ? " " : "") + std::to_string(child->GetColumn());
        if (child->GetChildCount() > 0)
            out += "[" + describe(*child) + "]";
    }
    return out;
}

TEST(CommonGridPane, FreshModelDefaults)
{
    Pane pane;
    pane.m_columns = columns();
    EXPECT_EQ(pane.m_doiColumn, -1);
    EXPECT_EQ(pane.GetResult(), nullptr);
    EXPECT_EQ(pane.GetStorageParser(), nullptr);
    EXPECT_EQ(pane.GetMainColumn(), -1);
    // Six columns: the CPU parent counts as well as its two children.
    EXPECT_EQ(pane.GetColumnCount(), 6);
    EXPECT_EQ(pane.GetRowCount(), 0);
    EXPECT_FALSE(pane.IsSorted());
    EXPECT_EQ(pane.m_gridControl.get(), nullptr);
    // The DOI marker is the 11-pixel common picture.
    EXPECT_EQ(pane.m_doiIcon.GetWidth(), 11);

    // -1 and 9 are outside the six columns, so the same defaults must hold for any index, in range
    // or not.
    for (int c : {-1, 0, 3, 5, 9}) {
        EXPECT_EQ(pane.GetColumnImage(c), -1) << c;
        EXPECT_EQ(pane.GetColumnAlignment(c), 36) << c;
        EXPECT_EQ(pane.GetCellImage(0, c), -1) << c;
        EXPECT_EQ(pane.GetFooterAlignment(c), 34) << c;
        EXPECT_EQ(pane.GetFooterText(c), pane.GetCellText(-1, c)) << c;
        EXPECT_EQ(pane.GetColumnTooltip(c), pane.GetColumnCaption(c)) << c;
    }
    // Alignment by the column's type group: text and numbers left, metrics and unknown right.
    struct Align {
        int column, alignment;
    };
    // Line (4) and Text (5) share one alignment; the time and count columns 0, 1 and 3,
    // out-of-range 6 and -1 get the other.
    for (const Align& a : std::vector<Align>{{0, 34}, {1, 34}, {3, 34}, {4, 33}, {5, 33}, {6, 34}, {-1, 34}})
        EXPECT_EQ(pane.GetCellAlignment(7, a.column), a.alignment) << a.column;

    // Tooltip table: the kit's defaults, no header tooltip.
    EXPECT_TRUE(pane.HasTooltip(0, 0));
    EXPECT_EQ(pane.GetTooltipText(0, 0), L"");
    ulmo::rectangle<double> area{1, 1, 2, 2};
    std::wstring text = L"kept";
    // text is pre-filled with "kept" to show that a false answer leaves the out-parameter
    // untouched.
    EXPECT_FALSE(pane.GetHeaderTooltip(0, 0, CHeaderVisItem(0, 0), {0, 0, 9, 9}, area, text));
    EXPECT_EQ(text, L"kept");

    // Drawing table: cells and headers are the grid's; the areas outside get system colour 1.
    RecordingPainter painter;
    // drawDefault starts false, so its becoming true proves the pane asked for default drawing
    // rather than just leaving it alone.
    bool drawDefault = false;
    pane.DrawCell(painter, {0, 0, 10, 10}, 0, 0, 0, drawDefault);
    EXPECT_TRUE(drawDefault);
    CHeaderDrawer drawer(&pane, -1, true);
    drawDefault = false;
    pane.DrawHeaderCell(painter, {0, 0, 10, 10}, CHeaderVisItem(0, 0), drawer, drawDefault);
    EXPECT_TRUE(drawDefault);
    EXPECT_TRUE(painter.m_calls.empty());
    using AreaFill = void (Pane::*)(zindel_61::IPainter&, const ulmo::rectangle<double>&, int, int, bool&);
    // Member-function pointers let one loop hold both area fills to the same expectations.
    for (AreaFill fill : {AreaFill(&Pane::DrawAreaBackground1), AreaFill(&Pane::DrawAreaBackground2)}) {
        painter.clear();
        // drawDefault starts true here, so its clearing shows that the pane drew the area itself.
        drawDefault = true;
        (pane.*fill)(painter, {1, 2, 30, 40}, 0, 0, drawDefault);
        EXPECT_FALSE(drawDefault);
        EXPECT_EQ(painter.trace(), (std::vector<std::string>{"SetBrush(1)", "FillRect(1,2,30,40)"}));
        // The recorded brush colour is compared with the palette's entry 1, not just its index.
        EXPECT_EQ(painter.m_calls[0].colour, zindel_61::GetSysPalette().GetColour(1));
    }
}

TEST(CommonGridPane, DoiBackgroundOnlyOnUnselectedDoiCells)
{
    Pane pane;
    pane.m_columns = columns();
    pane.m_doiColumn = 3;
    // The proposed colour is distinct from the DOI colour, so any change to either out-parameter
    // shows.
    const ulmo::_color proposed{9, 9, 9, 255};
    struct Case {
        int column, state;
        bool doi;
    };
    // The cases separate column from state: the DOI column when selected keeps the proposed
    // background, when current still gets the DOI colour, and a non-DOI column never gets it.
    for (const Case& c : std::vector<Case>{{3, 0, true},
                                           {3, IDrawingModel::STATE_SELECTED, false},
                                           {3, IDrawingModel::STATE_CURRENT, true},
                                           {2, 0, false}}) {
        zindel_61::TextStyle style;
        ulmo::_color textColour = proposed, back = proposed;
        pane.GetCellStyle(0, c.column, style, textColour, back, c.state);
        EXPECT_EQ(back, c.doi ? vantri_1_4::Formatter().getDoiColor() : proposed) << c.column << '/' << c.state;
        EXPECT_EQ(textColour, proposed);
    }
}

TEST(CommonGridPane, ResultIsTheSingleOneElseTheFirst)
{
    Pane pane;
    // These addresses are never dereferenced; only pointer identity is compared.
    auto* single = reinterpret_cast<tarn_1_18::Result*>(0x1000);
    auto* first = reinterpret_cast<tarn_1_18::Result*>(0x2000);
    pane.m_firstResult = first;
    pane.m_secondResult = reinterpret_cast<tarn_1_18::Result*>(0x3000);
    // With m_result null, GetResult falls back to m_firstResult; the second result never takes
    // part.
    EXPECT_EQ(pane.GetResult(), first);
    pane.m_result = single;
    EXPECT_EQ(pane.GetResult(), single);
}

TEST(CommonGridPane, CaptionsAreLocalisedAndEmptyForTheMainColumn)
{
    Pane pane;
    pane.m_columns = columns();
    // A caption with an empty part checks that splitting on ':' keeps the empty segment when the
    // parts are joined back.
    pane.m_columns.get(3)->m_caption = L"Zq:Yq::Xq";
    // No catalog text and no result: every part stays, empty parts included.
    EXPECT_EQ(pane.GetColumnCaption(3), L"Zq:Yq::Xq");
    pane.m_columns.get(4)->m_caption = L"";
    EXPECT_EQ(pane.GetColumnCaption(4), L"");
    // Once column 3 is the main column, both its caption and its tooltip come back empty.
    pane.m_main = 3;
    EXPECT_EQ(pane.GetColumnCaption(3), L"");
    EXPECT_EQ(pane.GetColumnTooltip(3), L"");
}

TEST(CommonGridPane, DifferenceModeNamesTheResultsInCaptions)
{
    brisel_test::TempDir dir;
    brisel_test::tiny::Ids ids;
    // A real result written and opened from disk is used here, unlike the fake addresses above,
    // because both results are set to it when difference mode is entered.
    ASSERT_EQ(brisel_test::tiny::write(dir.path() / "r", ids), tarn_1_18::TN_OK);
    std::unique_ptr<tarn_1_18::Result> result;
    ASSERT_EQ(tarn_1_18::Result::open(dir.wfile("r"), result), tarn_1_18::TN_OK);

    Pane pane;
    pane.m_columns = columns();
    // The designations come from the same message lookup, so the test does not depend on their
    // translated text.
    const std::wstring r1 = vantri_1_4::getCommonMessage(std::string("%Result 1"));
    const std::wstring r2 = vantri_1_4::getCommonMessage(std::string("%Result 2"));
    Column& eff = *pane.m_columns.get(1);
    eff.m_caption = L"Zq:" + r1 + L":Wq:" + r1;
    eff.m_kind = Column::KIND_FIRST_RESULT;
    // Outside difference mode the designation stays.
    EXPECT_EQ(pane.GetColumnCaption(1), L"Zq:" + r1 + L":Wq:" + r1);

    pane.m_firstResult = result.get();
    pane.m_secondResult = result.get();
    pane.m_firstResultName = L"r001";
    pane.m_secondResultName = L"r002";
    // Only with both results set does each designation become a space plus that result's name,
    // giving "Zq: r001:Wq: r001".
    EXPECT_EQ(pane.GetColumnCaption(1), L"Zq: r001:Wq: r001");
    eff.m_kind = Column::KIND_FIRST_RESULT | Column::KIND_SELF_TIME; // not exactly 16: no replacement
    EXPECT_EQ(pane.GetColumnCaption(1), L"Zq:" + r1 + L":Wq:" + r1);
    Column& spin = *pane.m_columns.get(2);
    spin.m_caption = L"Zq:" + r2;
    spin.m_kind = Column::KIND_SECOND_RESULT;
    EXPECT_EQ(pane.GetColumnCaption(2), L"Zq: r002");
    // With an empty name the designation is left in place instead of becoming a bare space.
    pane.m_secondResultName.clear();
    EXPECT_EQ(pane.GetColumnCaption(2), L"Zq:" + r2);
}

TEST(CommonGridPane, FormatChangeReachesSiblingsThroughTheHeader)
{
    Pane pane;
    pane.m_columns = columns();
    auto* control = new FakeGridControl;
    pane.m_gridControl.reset(control);
    // Positions 0, 1 and 2 show columns 0, 1 and 3.
    FakeHeader header({0, 1, 3}); // Spin (2) is not shown
    header.m_defaultOptimal = 30;
    pane.Init(&header, 400);
    // Init's own width calls are cleared, so only the calls made by SetColumnFormat are compared.
    header.m_setCalls.clear();
    Signals signals(pane);

    // Eff and Spin share the CPU parent, so changing Eff's format also changes Spin's, but neither
    // CPU's nor Count's.
    EXPECT_TRUE(pane.SetColumnFormat(1, L"Bar"));
    EXPECT_EQ(pane.getColumnFormat(1), L"Bar");
    EXPECT_EQ(pane.getColumnFormat(2), L"Bar");
    EXPECT_EQ(pane.getColumnFormat(0), L"Time");
    EXPECT_EQ(pane.getColumnFormat(3), L"Counts");
    // Only the shown sibling gets its width, at its position.
    EXPECT_EQ(header.m_setCalls, (std::vector<std::pair<int, int>>{{1, 80}}));
    EXPECT_EQ(signals.m_rows, 1);
    EXPECT_EQ(signals.m_grid, 0);
    // A format change sends one row update and one m_rowsChanged, but no grid reinstall.
    EXPECT_EQ(control->m_updates, (std::vector<int>{IGridControl::UPDATE_ROWS}));

    // A top-level column changes alone.
    header.m_setCalls.clear();
    EXPECT_TRUE(pane.SetColumnFormat(3, L"CountsAndBar"));
    EXPECT_EQ(pane.getColumnFormat(0), L"Time");
    // Count sits at position 2, and CountsAndBar gives the header's optimal width plus 80: 30 + 80
    // = 110.
    EXPECT_EQ(header.m_setCalls, (std::vector<std::pair<int, int>>{{2, 30 + 80}}));
    // An unknown column answers an empty format.
    EXPECT_EQ(pane.getColumnFormat(42), L"");

    // Without a grid control the formats still change, and nothing is announced.
    pane.m_gridControl.reset();
    EXPECT_FALSE(pane.SetColumnFormat(1, L"Time"));
    EXPECT_EQ(pane.getColumnFormat(2), L"Time");
    // The count of 2 comes from the Count change made while the control was still set; the call
    // without a control adds none.
    EXPECT_EQ(signals.m_rows, 2);
}

TEST(CommonGridPane, OptimalWidthByFormat)
{
    struct Case {
        const wchar_t* format;
        int optimal, width;
    };
    // Bar always gets 80; the three AndBar formats get the optimal width plus 80 (45 → 125); Time
    // and an empty format get the optimal width but at least 40 (30 → 40, 55 → 55, 12 → 40).
    for (const Case& c : std::vector<Case>{{L"Bar", 300, 80},
                                           {L"TimeAndBar", 45, 125},
                                           {L"CountsAndBar", 45, 125},
                                           {L"PercentsAndBar", 45, 125},
                                           {L"Time", 30, 40},
                                           {L"Time", 55, 55},
                                           {L"", 12, 40}}) {
        Pane pane;
        pane.m_columns = columns();
        pane.m_columns.get(3)->m_format = c.format;
        // Column 3, whose format each case sets, is shown at position 1; OnSetColumnOptimalWidth
        // takes a position, not a column.
        FakeHeader header({5, 3});
        header.m_defaultOptimal = c.optimal;
        pane.Init(&header, 0);
        header.m_setCalls.clear();
        pane.OnSetColumnOptimalWidth(1);
        EXPECT_EQ(header.m_setCalls, (std::vector<std::pair<int, int>>{{1, c.width}}))
            << SOVA_2_9::strings::utf16_to_utf8(c.format);
        header.m_setCalls.clear();
        // Position 2 is past the two shown columns, so no width is set.
        pane.OnSetColumnOptimalWidth(2); // no column there
        EXPECT_TRUE(header.m_setCalls.empty());
    }
    Pane noHeader;
    noHeader.m_columns = columns();
    noHeader.OnSetColumnOptimalWidth(0); // nothing to do, nothing to crash
}

TEST(CommonGridPane, InitialWidthsGiveTheMainColumnTheRest)
{
    Pane pane;
    pane.m_columns = columns();
    pane.m_main = 5;
    FakeHeader header({5, 3, 4});
    // m_optimal maps positions to widths; the 10 at position 0 is the main column's own optimal
    // width and is ignored.
    header.m_optimal = {{0, 10}, {1, 60}, {2, 50}};
    pane.Init(&header, 500);
    // The main column takes what the others leave: 500 - 60 - 50 = 390.
    EXPECT_EQ(header.m_widths, (std::vector<int>{500 - 60 - 50, 60, 50}));
    pane.Init(&header, 300);
    // 300 - 110 = 190 is below the floor, so the main column gets 200.
    EXPECT_EQ(header.m_widths[0], 200); // at least 200

    // Huge widths are summed without overflow: the rest is negative, so 200.
    header.m_optimal = {{1, INT_MAX - 10}, {2, INT_MAX - 10}};
    pane.Init(&header, INT_MAX);
    EXPECT_EQ(header.m_widths[0], 200);

    // Without the main column shown nobody gets the rest.
    FakeHeader others({3, 4});
    // Neither shown column is the main column, so both keep their plain optimal widths.
    pane.Init(&others, 1000);
    EXPECT_EQ(others.m_widths, (std::vector<int>{50, 50}));

    FakeHeader empty;
    pane.Init(&empty, 1000);
    EXPECT_TRUE(empty.m_setCalls.empty());
    // A null header is accepted, and afterwards GetHeader answers null.
    pane.Init(nullptr, 1000);
    EXPECT_EQ(pane.GetHeader(), nullptr);
}

TEST(CommonGridPane, HideAndShowAllReinstallTheModel)
{
    Pane pane;
    pane.m_columns = columns();
    pane.m_main = 5;
    auto* control = new FakeGridControl;
    pane.m_gridControl.reset(control);
    // The header model is filled from the columns first, so that hiding has an entry to remove.
    pane.m_columns.fillToDataModel(pane.m_headerModel);
    // The user dragged Count to the front before hiding anything.
    pane.m_headerModel.MoveChild(1, 0);
    Signals signals(pane);

    // A successful hide reinstalls the pane as the control's model, with main column 5, the header
    // model, a rebuild and no last-column expansion, then sends one row and one grid signal.
    EXPECT_TRUE(pane.HideColumn(2));
    EXPECT_EQ(control->m_setModelCalls, 1);
    EXPECT_EQ(control->m_model, static_cast<IGridModel*>(&pane));
    EXPECT_EQ(control->m_mainColumn, 5);
    EXPECT_EQ(control->m_header, &pane.m_headerModel);
    EXPECT_TRUE(control->m_rebuild);
    EXPECT_EQ(control->m_expandLastColumn, (std::vector<bool>{false}));
    EXPECT_EQ(signals.m_rows, 1);
    EXPECT_EQ(signals.m_grid, 1);
    EXPECT_EQ(control->m_updates, (std::vector<int>{IGridControl::UPDATE_ROWS}));
    // Spin (2) leaves CPU's children, while the user's move of Count to the front is kept.
    EXPECT_EQ(describe(pane.m_headerModel), "3 0[1] 4 5");

    // Hiding it again changes nothing and re-installs nothing.
    EXPECT_FALSE(pane.HideColumn(2));
    // An unknown column also answers false and reinstalls nothing.
    EXPECT_FALSE(pane.HideColumn(77));
    EXPECT_EQ(control->m_setModelCalls, 1);
    EXPECT_EQ(signals.m_rows, 1);

    EXPECT_TRUE(pane.HideColumn(4));
    EXPECT_EQ(describe(pane.m_headerModel), "3 0[1] 5");
    // Show all brings back the top-level column and the sub-column.
    EXPECT_TRUE(pane.ShowAllColumns());
    EXPECT_EQ(describe(pane.m_headerModel), "3 0[1 2] 4 5");
    // Three reinstalls so far: the two hides and this show-all.
    EXPECT_EQ(control->m_setModelCalls, 3);
    // ... and re-installs even when nothing was hidden.
    EXPECT_TRUE(pane.ShowAllColumns());
    EXPECT_EQ(control->m_setModelCalls, 4);
    EXPECT_EQ(signals.m_rows, 4);
    EXPECT_EQ(signals.m_grid, 4);
    EXPECT_EQ(control->m_updates.size(), 4u);
}

TEST(CommonGridPane, ColumnCommandsWithoutAGridControlAnswerFalse)
{
    Pane pane;
    pane.m_columns = columns();
    pane.m_columns.fillToDataModel(pane.m_headerModel);
    Signals signals(pane);
    // Without a control the commands answer false, but the column state still changes, as the
    // checks after each one show.
    EXPECT_FALSE(pane.HideColumn(3));
    EXPECT_FALSE(pane.m_columns.isVisible(3)); // hidden all the same
    EXPECT_EQ(describe(pane.m_headerModel), "0[1 2] 4 5");
    EXPECT_FALSE(pane.ShowAllColumns());
    EXPECT_TRUE(pane.m_columns.isVisible(3));
    EXPECT_FALSE(pane.notifyModelChanged());
    EXPECT_EQ(signals.m_rows, 0);
    EXPECT_EQ(signals.m_grid, 0);
}

TEST(CommonGridPane, ClearKeepsTheDoiColumnAndTheControl)
{
    Pane pane;
    pane.m_columns = columns();
    pane.m_columns.fillToDataModel(pane.m_headerModel);
    pane.m_doiColumn = 3;
    auto* control = new FakeGridControl;
    pane.m_gridControl.reset(control);
    Signals signals(pane);
    // Clear empties columns, header model and rows, yet keeps the DOI column and the control and
    // sends no signal.
    pane.Clear();
    EXPECT_EQ(pane.GetColumnCount(), 0);
    EXPECT_EQ(pane.m_headerModel.GetChildCount(), 0);
    EXPECT_EQ(pane.GetRowCount(), 0);
    EXPECT_EQ(pane.m_doiColumn, 3);
    EXPECT_EQ(pane.m_gridControl.get(), control);
    EXPECT_EQ(signals.m_rows + signals.m_grid, 0);
}

// Deleting through every interface of the object destroys it, and its grid control, exactly once.
template <class Interface> void deleteThrough()
{
    bool paneGone = false, controlGone = false;
    auto* pane = new Pane(&paneGone);
    pane->m_columns = columns();
    pane->m_columns.fillToDataModel(pane->m_headerModel);
    pane->m_gridControl.reset(new FakeGridControl(&controlGone));
    // The subscriber is destroyed only after the pane, so its destructor runs after the signals it
    // connected to are gone.
    auto subscriber = std::make_unique<Signals>(*pane);
    // Deleting through each base pointer only reaches ~Pane if every one of these interfaces has a
    // virtual destructor.
    Interface* as = pane;
    delete as;
    EXPECT_TRUE(paneGone);
    EXPECT_TRUE(controlGone);
    subscriber.reset(); // its connections went with the model's signals
}

TEST(CommonGridPane, DeletingThroughEachInterface)
{
    // All seven interfaces of the pane are tried, each on a fresh pane and control.
    deleteThrough<IGridModel>();
    deleteThrough<zindelfrw_61::IHierarchicalModel>();
    deleteThrough<zindelfrw_61::IIndexTranslator>();
    deleteThrough<IFooterModel>();
    deleteThrough<IDrawingModel>();
    deleteThrough<IResizingModel>();
    deleteThrough<ITooltipModel>();
}

TEST(CommonGridPane, TheControlMayGoFirst)
{
    bool controlGone = false;
    auto* control = new FakeGridControl(&controlGone);
    {
        Pane pane;
        pane.m_gridControl.reset(control);
        delete control; // the sub-pane's window tree took it
        // m_gridControl observes the control's deletion and turns null instead of dangling.
        EXPECT_EQ(pane.m_gridControl.get(), nullptr);
        // With the control gone, notifyModelChanged answers false, as it does when no control was
        // ever set.
        EXPECT_FALSE(pane.notifyModelChanged());
    } // the model does not delete it again
    EXPECT_TRUE(controlGone);
}

} // namespace
