// Cell styles, the target mark, bars, header cells, legends and column widths of the tabular
// model, drawn on the recording painter.
#include <gtest/gtest.h>

#include "model/model_test_support.h"
#include "model/sample_results.h"
#include "support/fake_grid_control.h"
#include "support/fake_header.h"
#include "support/recording_painter.h"
#include "zindel/c_header_vis_item.h"
#include "zindel/sys_palette.h"

using namespace brisel_test;
using brisel_2_9::ModelContext;
using brisel_2_9::ModelTabular;
using ulmo::_color;
using vantri_1_4::ColumnHierarchy;
using zindelgrid_61::CHeaderVisItem;
using zindelgrid_61::IHeaderVisItem;

namespace {

// kEffective and kSpin are what the sample result gives EffectiveTime and SpinTime; kDefault is
// the model's colour for names that have none.
constexpr _color kEffective{58, 134, 80, 255, 0}; // the sample result's colours
constexpr _color kSpin{204, 62, 49, 255, 0};
constexpr _color kDefault = ModelTabular::kDefaultBarColour;
// Left 10, top 20, right 110, bottom 40; the target mark test derives its centring from the top
// and bottom.
const ulmo::rectangle<double> kCell{10, 20, 110, 40};

// A header drawer that records what the model asks of it.
class RecordingDrawer : public zindelgrid_61::IHeaderDrawer {
public:
    // Each override appends its own name, so the tests can compare the order in which the model
    // calls the drawer.
    void DrawDefaultParts(zindel_61::IPainter&, const ulmo::rectangle<double>&, const IHeaderVisItem&) override
    {
        m_calls.push_back("parts");
    }
    ulmo::rectangle<double> GetFirstArea(const ulmo::rectangle<double>&, const IHeaderVisItem&) override
    {
        m_calls.push_back("firstArea");
        return {0, 0, 0, 0};
    }
    void DrawFirstArea(zindel_61::IPainter&, const ulmo::rectangle<double>&, const IHeaderVisItem&) override
    {
        m_calls.push_back("drawFirst");
    }
    ulmo::rectangle<double> GetContentArea(const ulmo::rectangle<double>& header, const IHeaderVisItem&) override
    {
        m_calls.push_back("contentArea");
        // Insets the header by one pixel on each side: header {0, 0, 300, 31} gives content {1, 1,
        // 299, 30}, the base for the icon and clip numbers checked below.
        return {header.left + 1, header.top + 1, header.right - 1, header.bottom - 1};
    }
    void DrawContent(zindel_61::IPainter&, const ulmo::rectangle<double>& area, const IHeaderVisItem&) override
    {
        m_calls.push_back("content");
        // Keeps the area the model finally passes, after it took room for the icon or the legend.
        m_content = area;
    }

    std::vector<std::string> m_calls;
    ulmo::rectangle<double> m_content{};
};

// The view's text column (main) and bar columns named after the sample result's metrics, three
// rows with the window on the first two; the grid control is a fake the tests may sort.
class DrawingTest : public ::testing::Test {
protected:
    // Seven bar-format metric columns plus one Time-format column, each holding the values 1, 0
    // and 2 for rows 0, 1 and 2. So row 1 has an empty bar, and row 2 lies outside the window of
    // rows 0 and 1.
    void SetUp() override
    {
        ASSERT_TRUE(sampleResult(0)) << "sample results missing";
        m_model.m_addTextColumn = true;
        ModelContext context;
        // The fake grid control becomes the context's owner; the legend test sets its sort column.
        context.owner = m_control;
        context.firstResult = sampleResult(0);
        m_model.setContext(context);
        ColumnHierarchy columns;
        for (const wchar_t* path : {L"CPUTime:EffectiveTime", L"CPUTime:SpinTime", L"Mixed:EffectiveTime",
                                    L"Mixed:Unknown", L"SpinTime:X", L"SpinTime:Y", L"SampleCount"})
            addMetric(columns, path, quor4_2::FT_TIME, L"Bar");
        addMetric(columns, L"Plain", quor4_2::FT_TIME, L"Time");
        m_model.setColumnHierarchy(columns);
        MemoryRecordSet* data = new MemoryRecordSet;
        for (const wchar_t* path : {L"CPUTime:EffectiveTime", L"CPUTime:SpinTime", L"Mixed:EffectiveTime",
                                    L"Mixed:Unknown", L"SpinTime:X", L"SpinTime:Y", L"SampleCount", L"Plain"})
            data->add(path, quor4_2::FT_TIME, {olmix2::variant_t(1.0), olmix2::variant_t(0.0), olmix2::variant_t(2.0)});
        // Three rows, matching the three values per column given to loadData.
        m_model.m_rows = 3;
        m_model.loadData(share(data), nullptr);
        m_model.setRowWindow(0, 2);
        m_model.computeColumnExtremes();
        // The main column is the view's text column added because of m_addTextColumn.
        m_main = m_model.GetMainColumn();
    }

    // Uses EXPECT rather than ASSERT, so a missing name returns -1 and the test goes on with that
    // index.
    int column(const std::wstring& plainName)
    {
        const int c = m_model.getColumnHierarchy().findColumn(plainName);
        EXPECT_GE(c, 0) << "no column " << std::string(plainName.begin(), plainName.end());
        return c;
    }

    // The brush colours of the bars DrawCell painted (filled, or outlined when selected).
    std::vector<_color> bars(int row, int c, int state = 0, bool* drawDefault = nullptr)
    {
        // Draws one cell and keeps the colour of each rectangle call that matches the state: with
        // the selected bit set only outlines count, otherwise only fills.
        RecordingPainter painter;
        bool defaultDrawing = true;
        m_model.DrawCell(painter, kCell, row, c, state, defaultDrawing);
        if (drawDefault)
            *drawDefault = defaultDrawing;
        std::vector<_color> out;
        for (const RecordingPainter::Call& call : painter.m_calls)
            if (call.name == (state & 1 ? "DrawRectangle" : "FillRect"))
                out.push_back(call.colour);
        // The total number of painter calls, so a test can check that nothing at all was drawn.
        m_lastCalls = painter.m_calls.size();
        return out;
    }

    TestModel m_model;
    FakeGridControl* m_control = new FakeGridControl; // owned by the model
    int m_main = -1;
    std::size_t m_lastCalls = 0;
};

} // namespace

// Stacked bars take one colour per child, and a child without a colour takes the default. A group
// whose children have none draws one bar in its own colour, and a leaf falls back to its parent's.
// Every bar cell turns off the grid's default drawing.
TEST_F(DrawingTest, BarsTakeTheColoursOfTheirMetrics)
{
    struct BarCase {
        const char* what;
        std::wstring column;
        std::vector<_color> colours;
    };
    const BarCase cases[] = {
        {"stacked: children with colours of their own", L"CPUTime:%SelfTime", {kEffective, kSpin}},
        {"stacked: one child without colour", L"Mixed:%SelfTime", {kEffective, kDefault}},
        {"one bar when no child has a colour: the column's own", L"SpinTime:%SelfTime", {kSpin}},
        {"a leaf without colour takes its parent's", L"SpinTime:%SelfTime:X", {kSpin}},
        {"no colour anywhere up: the default", L"SampleCount:%SelfTime", {kDefault}},
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.what);
        bool drawDefault = true;
        // Row 0 holds value 1, inside the window.
        EXPECT_EQ(bars(0, column(c.column), 0, &drawDefault), c.colours);
        EXPECT_FALSE(drawDefault);
    }
}

// Row 2 lies outside the window, so each colour is lightened by 60 whether it is filled or, when
// selected, outlined. Row 0 selected keeps the full colours.
TEST_F(DrawingTest, OutOfWindowBarsAreLighterAndSelectedBarsOutlined)
{
    const int cpu = column(L"CPUTime:%SelfTime");
    EXPECT_EQ(bars(2, cpu), (std::vector<_color>{ulmo::lightenHsl(kEffective, 60), ulmo::lightenHsl(kSpin, 60)}));
    EXPECT_EQ(bars(2, cpu, zindelgrid_61::IDrawingModel::STATE_SELECTED),
              (std::vector<_color>{ulmo::lightenHsl(kEffective, 60), ulmo::lightenHsl(kSpin, 60)}));
    EXPECT_EQ(bars(0, cpu, zindelgrid_61::IDrawingModel::STATE_SELECTED), (std::vector<_color>{kEffective, kSpin}));
}

// Non-bar columns, the view's column and a missing index leave drawing to the grid. A bar column
// with value 0 in row 1 still keeps default drawing off, yet makes no painter call.
TEST_F(DrawingTest, TextCellsAreLeftToTheGridAndEmptyBarsDrawNothing)
{
    bool drawDefault = false;
    EXPECT_TRUE(bars(0, column(L"Plain:%SelfTime"), 0, &drawDefault).empty());
    EXPECT_TRUE(drawDefault); // not a bar format
    drawDefault = false;
    EXPECT_TRUE(bars(0, m_main, 0, &drawDefault).empty());
    EXPECT_TRUE(drawDefault); // the view's own column
    drawDefault = false;
    EXPECT_TRUE(bars(0, 99, 0, &drawDefault).empty());
    EXPECT_TRUE(drawDefault); // no such column

    EXPECT_TRUE(bars(1, column(L"CPUTime:%SelfTime"), 0, &drawDefault).empty()); // value 0
    EXPECT_FALSE(drawDefault);
    EXPECT_EQ(m_lastCalls, 0u);
}

// GetCellStyle changes the passed style and colours in place. The DOI column gets the DOI
// background unless selected, and rows outside the window get the lightened window text. The main
// column's style is replaced by a default style with the fixed family, and it keeps the proposed
// colours even outside the window.
TEST_F(DrawingTest, StylesMarkTheDoiColumnTheMainColumnAndRowsOutsideTheWindow)
{
    const int cpu = column(L"CPUTime:%SelfTime");
    m_model.selectDoiColumn(cpu);
    const zindel_61::TextStyle proposedStyle{L"Proposed", 1, 9, zindel_61::TextStyle::FLAG_BOLD};
    const _color proposedText{1, 2, 3, 255, 0}, proposedBack{4, 5, 6, 255, 0};
    // The expected out-of-window text: the palette's window text lightened by 60, with alpha
    // cleared to 0.
    const _color outOfWindow = [] {
        _color c = ulmo::lightenHsl(zindel_61::GetSysPalette().GetColour(zindel_61::SysPalette::SYS_WINDOW_TEXT), 60);
        c.alpha = 0;
        return c;
    }();
    const _color doiBack = vantri_1_4::Formatter().getDoiColor();
    zindel_61::TextStyle mainStyle;
    mainStyle.m_family = zindel_61::TextStyle::FAMILY_FIXED;

    struct StyleCase {
        const char* what;
        int row, column, state;
        zindel_61::TextStyle style;
        _color text, back;
    };
    const int selected = zindelgrid_61::IDrawingModel::STATE_SELECTED;
    const StyleCase cases[] = {
        {"DOI column", 0, cpu, 0, proposedStyle, proposedText, doiBack},
        {"DOI column, selected", 0, cpu, selected, proposedStyle, proposedText, proposedBack},
        {"DOI column outside the window", 2, cpu, 0, proposedStyle, outOfWindow, doiBack},
        {"main column", 1, m_main, 0, mainStyle, proposedText, proposedBack},
        {"main column, selected, outside the window", 2, m_main, selected, mainStyle, proposedText, proposedBack},
        {"another column outside the window", 2, column(L"Plain:%SelfTime"), 0, proposedStyle, outOfWindow,
         proposedBack},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same proposed values, so an unchanged output equals the
        // proposed one.
        zindel_61::TextStyle style = proposedStyle;
        _color text = proposedText, back = proposedBack;
        m_model.GetCellStyle(c.row, c.column, style, text, back, c.state);
        EXPECT_EQ(style, c.style);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(back, c.back);
    }

    // GetCellIndent overwrites the 3 with 15, for the main column and for a bar column alike.
    double indent = 3;
    m_model.GetCellIndent(0, m_main, 0, indent);
    EXPECT_EQ(indent, 15);
    m_model.GetCellIndent(0, cpu, 0, indent);
    EXPECT_EQ(indent, 15);
}

// The expected values match lightness moving 60% of the way to white: grey 128 becomes 128 + 0.6 ×
// 127 ≈ 204, and black becomes 0.6 × 255 = 153.
TEST(OutOfWindowColour, IsTheWindowTextLightenedBySixtyPercentWithoutAlpha)
{
    zindel_61::SysPalette& palette = zindel_61::GetSysPalette();
    // The palette is shared across the process, so the window text colour is saved here and put
    // back after the loop.
    const _color saved = palette.GetColour(zindel_61::SysPalette::SYS_WINDOW_TEXT);
    const std::pair<_color, _color> cases[] = {
        {{128, 128, 128, 255, 0}, {204, 204, 204, 0, 0}},
        {{236, 233, 216, 255, 0}, {247, 246, 239, 0, 0}},
        {{49, 106, 197, 255, 0}, {170, 194, 233, 0, 0}},
        {{0, 0, 0, 255, 0}, {153, 153, 153, 0, 0}},
    };
    for (const auto& [windowText, expected] : cases) {
        palette.SetColour(zindel_61::SysPalette::SYS_WINDOW_TEXT, windowText);
        TestModel model; // takes the colour when it is made
        zindel_61::TextStyle style;
        _color text{}, back{};
        model.GetCellStyle(0, 0, style, text, back, 0); // the fresh window (0, 0) holds no row
        EXPECT_EQ(text, expected) << int(windowText.red) << "," << int(windowText.green) << "," << int(windowText.blue);
    }
    palette.SetColour(zindel_61::SysPalette::SYS_WINDOW_TEXT, saved);
}

// DrawCellDecoration draws the target picture only in the main column of the row set with
// setTargetRow. No picture is drawn before that call, in another row or column, or after the
// target is set to -1.
TEST_F(DrawingTest, TheTargetMarkGoesOnlyIntoTheMainColumnOfTheTargetRow)
{
    const auto marks = [&](int row, int c) {
        RecordingPainter painter;
        bool drawDefault = false;
        m_model.DrawCellDecoration(painter, kCell, row, c, 0, drawDefault);
        // Keeps only the picture calls.
        return painter.calls("DrawXPM");
    };
    EXPECT_TRUE(marks(1, m_main).empty()); // no target row yet
    m_model.setTargetRow(1);
    const auto drawn = marks(1, m_main);
    ASSERT_EQ(drawn.size(), 1u);
    // At the cell's left, centred for a 12-pixel picture: (20 + 40 - 12) / 2; the whole image.
    EXPECT_EQ(std::vector<double>(drawn[0].numbers.begin(), drawn[0].numbers.begin() + 6),
              (std::vector<double>{10, 24, 0, 0, -1, -1}));
    EXPECT_TRUE(marks(0, m_main).empty());
    EXPECT_TRUE(marks(1, column(L"CPUTime:%SelfTime")).empty());
    m_model.setTargetRow(-1);
    EXPECT_TRUE(marks(-1, m_main).empty());
}

// For the DOI column, the icon takes 11 pixels off the right of the content area. For a folded
// group holding it, the icon is drawn and the lower third of the content area becomes a legend of
// the children's colours and names. A group shown beside its children draws nothing on the
// painter.
TEST_F(DrawingTest, HeaderCellsGetTheDoiIconAndFoldedBarGroupsTheirLegend)
{
    const int cpu = column(L"CPUTime:%SelfTime"), spin = column(L"CPUTime:%SelfTime:SpinTime");
    const ulmo::rectangle<double> header{0, 0, 300, 31};
    // Returns whether the grid should still draw the cell itself.
    const auto draw = [&](int c, int kind, RecordingPainter& painter, RecordingDrawer& drawer) {
        bool drawDefault = true;
        m_model.DrawHeaderCell(painter, header, CHeaderVisItem(c, kind), drawer, drawDefault);
        return drawDefault;
    };
    // The drawer calls, in the order the model is expected to make them when it draws a header
    // cell.
    const std::vector<std::string> drawerSteps{"parts", "firstArea", "drawFirst", "contentArea", "content"};

    // Makes the spin leaf the DOI column, so its folded parent holds the DOI column.
    m_model.selectDoiColumn(spin);
    {
        // The DOI column itself: the icon at the right of the content area, which loses its width.
        RecordingPainter painter;
        RecordingDrawer drawer;
        EXPECT_FALSE(draw(spin, IHeaderVisItem::KIND_COLUMN, painter, drawer));
        EXPECT_EQ(drawer.m_calls, drawerSteps);
        const auto icons = painter.calls("DrawXPM");
        ASSERT_EQ(icons.size(), 1u);
        EXPECT_EQ(icons[0].numbers[0], 288); // 299 - 11
        EXPECT_EQ(icons[0].numbers[1], 4);   // content top + 3
        EXPECT_EQ(drawer.m_content.right, 288);
        EXPECT_EQ(drawer.m_content.bottom, 30);
    }
    {
        // A folded group holding the DOI column: the icon and, with differently coloured children,
        // the legend in the lower third.
        RecordingPainter painter;
        RecordingDrawer drawer;
        EXPECT_FALSE(draw(cpu, IHeaderVisItem::KIND_FOLDED, painter, drawer));
        EXPECT_EQ(painter.calls("DrawXPM").size(), 1u);
        std::vector<_color> swatches;
        for (const auto& call : painter.calls("FillRect"))
            swatches.push_back(call.colour);
        EXPECT_EQ(swatches, (std::vector<_color>{kEffective, kSpin}));
        std::vector<std::wstring> names;
        for (const auto& call : painter.calls("DrawText"))
            names.push_back(call.text);
        EXPECT_EQ(names, (std::vector<std::wstring>{L"Effective Time", L"Spin Time"}));
        const auto clip = painter.calls("SetClip");
        ASSERT_FALSE(clip.empty());
        ASSERT_EQ(clip[0].numbers.size(), 4u);
        EXPECT_EQ(clip[0].numbers[0], 1);
        // The content spans rows 1 to 30, 29 high, so the legend's third starts at 30 - 29/3 ≈
        // 20.33. The clip runs from the inset 1 to 288, left of the icon's room.
        EXPECT_DOUBLE_EQ(clip[0].numbers[1], 30 - 29.0 / 3);
        EXPECT_EQ(clip[0].numbers[2], 288);
        EXPECT_EQ(clip[0].numbers[3], 30);
        // The drawer's content now ends where the legend begins.
        EXPECT_DOUBLE_EQ(drawer.m_content.bottom, 30 - 29.0 / 3);
    }
    {
        // Shown as a group (its children beside it): no legend, no icon.
        RecordingPainter painter;
        RecordingDrawer drawer;
        EXPECT_FALSE(draw(cpu, IHeaderVisItem::KIND_GROUP, painter, drawer));
        // The drawer still gets its calls, but the painter gets none and the content keeps its
        // full height.
        EXPECT_TRUE(painter.m_calls.empty());
        EXPECT_EQ(drawer.m_content.bottom, 30);
    }
    {
        // The view's own column: the drawer's parts only.
        RecordingPainter painter;
        RecordingDrawer drawer;
        EXPECT_FALSE(draw(m_main, IHeaderVisItem::KIND_COLUMN, painter, drawer));
        EXPECT_EQ(drawer.m_calls, drawerSteps);
        EXPECT_TRUE(painter.m_calls.empty());
    }
    for (int c : {-1, 99}) {
        // No column behind the cell: the grid draws it.
        RecordingPainter painter;
        RecordingDrawer drawer;
        EXPECT_TRUE(draw(c, IHeaderVisItem::KIND_COLUMN, painter, drawer)) << c;
        EXPECT_TRUE(drawer.m_calls.empty()) << c;
        EXPECT_TRUE(painter.m_calls.empty()) << c;
    }
}

// prepareBarColumn fills one colour and one name per child and returns whether a legend is drawn.
// The accepted formats here all end in Bar with that exact case; kinds 1 and 65 pass while exactly
// 64 does not; and the children must have more than one colour.
TEST_F(DrawingTest, BarLegendsNeedABarFormatAndTwoColours)
{
    ColumnHierarchy& tree = m_model.getColumnHierarchy();
    const int cpu = column(L"CPUTime:%SelfTime"), spinGroup = column(L"SpinTime:%SelfTime");
    const int count = column(L"SampleCount:%SelfTime");

    struct LegendCase {
        const char* what;
        int column;
        std::wstring format;
        int kind;
        bool legend;
        std::vector<std::wstring> names;
    };
    const LegendCase cases[] = {
        {"two colours", cpu, L"CountsAndBar", 1, true, {L"Effective Time", L"Spin Time"}},
        {"kind 64 and more bits", cpu, L"PercentsAndBar", 65, true, {L"Effective Time", L"Spin Time"}},
        {"kind exactly 64", cpu, L"TimeAndBar", 64, false, {}},
        {"a format differing in case", cpu, L"bar", 1, false, {}},
        {"a format with an extra letter", cpu, L"Bars", 1, false, {}},
        {"children of one colour", spinGroup, L"Bar", 1, false, {L"X", L"Y"}},
        {"no children", count, L"Bar", 1, false, {}},
    };
    for (const LegendCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Both fields are set on the model's tree for every case, so no case depends on the
        // previous one's values.
        tree.get(c.column)->m_format = c.format;
        tree.get(c.column)->m_kind = c.kind;
        std::vector<_color> colours;
        std::vector<std::wstring> names;
        // A sentinel: the call leaves it unchanged while the grid is not sorted by a child.
        int sorted = -7;
        EXPECT_EQ(m_model.prepareBarColumn(c.column, colours, names, sorted), c.legend);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(colours.size(), c.names.size());
        EXPECT_EQ(sorted, -7); // the grid is not sorted
    }

    // Three children of which two share a colour; the grid sorted by the second child.
    addMetric(tree, L"Mixed:Other", quor4_2::FT_TIME, L"Bar");
    const int mixed = column(L"Mixed:%SelfTime");
    const std::vector<int> children = tree.getNextLevelChildren(mixed);
    ASSERT_EQ(children.size(), 3u);
    // The fake grid reports the second child as its sort column, and the call returns that child's
    // position 1 among the children.
    m_control->m_sortColumn = children[1];
    std::vector<_color> colours;
    std::vector<std::wstring> names;
    int sorted = -1;
    EXPECT_TRUE(m_model.prepareBarColumn(mixed, colours, names, sorted));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Effective Time", L"Unknown", L"Other"}));
    EXPECT_EQ(colours, (std::vector<_color>{kEffective, kDefault, kDefault}));
    EXPECT_EQ(sorted, 1);

    // Without a result or a grid control: internal names, default colours, nothing sorted.
    TestModel bare;
    ColumnHierarchy columns;
    addMetric(columns, L"CPUTime:EffectiveTime", quor4_2::FT_TIME, L"Bar");
    addMetric(columns, L"CPUTime:SpinTime", quor4_2::FT_TIME, L"Bar");
    bare.setColumnHierarchy(columns);
    colours.clear();
    names.clear();
    sorted = -1;
    EXPECT_FALSE(
        bare.prepareBarColumn(bare.getColumnHierarchy().findColumn(L"CPUTime:%SelfTime"), colours, names, sorted));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"EffectiveTime", L"SpinTime"}));
    EXPECT_EQ(colours, (std::vector<_color>{kDefault, kDefault}));
    EXPECT_EQ(sorted, -1);
}

// Init keeps a metric column's width and gives a view text column its optimal width. The main
// column gets what is left of the total: 1000 - 90 - 77 - 10 = 823.
TEST_F(DrawingTest, WidthsFixTheMainAndTextColumnsAndLeaveMetricColumns)
{
    const int cpu = column(L"CPUTime:%SelfTime"), count = column(L"SampleCount:%SelfTime");
    // As a view column, the count column gets its optimal width 77 instead of keeping 10.
    m_model.m_viewColumns.insert(count); // a second text column of the view
    // Positions 0 to 3 hold cpu, the main column, count and -1; position 3 has no column and keeps
    // 10.
    FakeHeader header({cpu, m_main, count, -1});
    header.m_widths = {90, 10, 10, 10};
    header.m_optimal[2] = 77;
    m_model.Init(&header, 1000);
    EXPECT_EQ(header.m_widths, (std::vector<int>{90, 1000 - 90 - 77 - 10, 77, 10}));
    // No width is ever set at position 0, the metric column.
    for (const auto& [position, width] : header.m_setCalls)
        EXPECT_NE(position, 0) << "a metric column keeps its width";
    // Every optimal width is asked for with allRows 0.
    for (const auto& [position, allRows] : header.m_optimalAsked)
        EXPECT_EQ(allRows, 0);

    // The other column alone is wider than the 300 total, yet the main column gets 200, and a
    // later request for its optimal width keeps that 200.
    FakeHeader narrow({m_main, cpu});
    narrow.m_widths = {10, 400};
    m_model.Init(&narrow, 300);
    EXPECT_EQ(narrow.m_widths[0], 200);
    m_model.OnSetColumnOptimalWidth(0);
    EXPECT_EQ(narrow.m_widths[0], 200);
}
