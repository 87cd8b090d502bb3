/*
 * Checks the default sub-models and the control holder without any window. The footer, drawing and
 * tooltip defaults are expected to leave the style, colours, indent, tooltip area and header text
 * as they were given, and only the drawing flags are written. The optimal-width resizing model
 * sizes each header column from the header's own optimal width once it has a header.
 * GridControlPtr deletes its control once, whether the holder or the control goes first, and a
 * last test deletes each model through its interface pointer.
 */
#include <gtest/gtest.h>

#include "support/fake_grid_control.h"
#include "support/fake_header.h"
#include "support/recording_painter.h"
#include "zindel/c_header_vis_item.h"
#include "zindel/def_drawing_model.h"
#include "zindel/def_footer_model.h"
#include "zindel/def_tooltip_model.h"
#include "zindel/grid_control_ptr.h"
#include "zindel/optimal_width_resizing_model.h"

namespace {

using namespace zindelgrid_61;
using brisel_test::FakeGridControl;
using brisel_test::FakeHeader;

TEST(DefaultSubModels, FooterDrawingAndTooltipDefaults)
{
    CDefFooterModel footer;
    for (int column : {-1, 0, 7}) {
        EXPECT_EQ(footer.GetFooterText(column), L"");
        // The test expects the same alignment value for column -1, column 0 and column 7.
        EXPECT_EQ(footer.GetFooterAlignment(column), 34);
    }

    CDefDrawingModel drawing;
    brisel_test::RecordingPainter painter;
    zindel_61::TextStyle style{L"face", 1, 9, 4};
    // A copy taken before the call, since GetCellStyle takes the style by reference and could
    // change it.
    const zindel_61::TextStyle styleBefore = style;
    ulmo::_color text{1, 2, 3, 4}, back{5, 6, 7, 8};
    drawing.GetCellStyle(0, 0, style, text, back, 1);
    EXPECT_EQ(style, styleBefore);
    EXPECT_EQ(text, (ulmo::_color{1, 2, 3, 4}));
    EXPECT_EQ(back, (ulmo::_color{5, 6, 7, 8}));
    double indent = 3;
    drawing.GetCellIndent(0, 0, 0, indent);
    EXPECT_EQ(indent, 3);
    // Every drawing operation that ends in a flag: its default value, starting from the opposite.
    struct FlagCase {
        const char* name;
        bool start, expected;
        // A plain function pointer, so the lambdas below must not capture; they can still name the
        // static rectangle declared next.
        void (*call)(CDefDrawingModel&, zindel_61::IPainter&, bool&);
    };
    // Static so the captureless lambdas in the table can use it without capturing it.
    static const ulmo::rectangle<double> cell{0, 0, 10, 10};
    // Each case starts the flag at the opposite of its expected value, so a default that never
    // writes the flag fails. DrawingHook9 is the one whose default is false.
    const std::vector<FlagCase> cases{
        {"DrawCellDecoration", false, true,
         [](CDefDrawingModel& m, zindel_61::IPainter& p, bool& f) { m.DrawCellDecoration(p, cell, 0, 0, 0, f); }},
        {"DrawCell", false, true,
         [](CDefDrawingModel& m, zindel_61::IPainter& p, bool& f) { m.DrawCell(p, cell, 0, 0, 0, f); }},
        {"DrawingHook5", false, true,
         [](CDefDrawingModel& m, zindel_61::IPainter&, bool& f) { m.DrawingHook5(0, 0, 0, 0, f); }},
        {"DrawAreaBackground1", false, true,
         [](CDefDrawingModel& m, zindel_61::IPainter& p, bool& f) { m.DrawAreaBackground1(p, cell, 0, 0, f); }},
        {"DrawAreaBackground2", false, true,
         [](CDefDrawingModel& m, zindel_61::IPainter& p, bool& f) { m.DrawAreaBackground2(p, cell, 0, 0, f); }},
        {"DrawingHook9", true, false, [](CDefDrawingModel& m, zindel_61::IPainter&, bool& f) { m.DrawingHook9(0, f); }},
    };
    for (const FlagCase& c : cases) {
        bool flag = c.start;
        c.call(drawing, painter, flag);
        // The case name is streamed into the failure message to show which operation went wrong.
        EXPECT_EQ(flag, c.expected) << c.name;
    }
    EXPECT_EQ(drawing.DrawingHook8(1, 2), 0);
    // The recording painter notes every call made on it, so an empty list means none of the calls
    // above painted anything.
    EXPECT_TRUE(painter.m_calls.empty()); // the defaults draw nothing

    CDefTooltipModel tooltip;
    // The default reports a tooltip for the cell even though its text is empty.
    EXPECT_TRUE(tooltip.HasTooltip(3, 4));
    EXPECT_EQ(tooltip.GetTooltipText(3, 4), L"");
    EXPECT_EQ(tooltip.TooltipHook5(1, 2), 0);
    ulmo::rectangle<double> area{1, 2, 3, 4};
    tooltip.TooltipHook4(0, 0, cell, area);
    EXPECT_EQ(area, (ulmo::rectangle<double>{1, 2, 3, 4}));
    std::wstring text2 = L"kept";
    CHeaderVisItem headerCell(0, 0);
    // A refusal must leave both the text and the area as they were passed in.
    EXPECT_FALSE(tooltip.GetHeaderTooltip(1, 1, headerCell, cell, area, text2));
    EXPECT_EQ(text2, L"kept");
    EXPECT_EQ(area, (ulmo::rectangle<double>{1, 2, 3, 4}));
}

TEST(DefaultSubModels, ResizingByOptimalWidthAndFixedColumns)
{
    // Three columns, with starting widths unlike their optimal widths, so that Init's effect shows
    // in m_widths.
    FakeHeader header({4, 2, 7});
    header.m_optimal = {{0, 30}, {1, 55}, {2, 70}};
    COptimalWidthResizingModel model;
    EXPECT_EQ(model.GetHeader(), nullptr);
    // Without a header the call has nothing to resize, and the fake records no set call.
    model.OnSetColumnOptimalWidth(0); // no header yet: nothing
    EXPECT_TRUE(header.m_setCalls.empty());

    // Init sets each column to the header's optimal width, for example column 1 goes from 2 to 55.
    model.Init(&header, 500);
    EXPECT_EQ(model.GetHeader(), &header);
    EXPECT_EQ(header.m_widths, (std::vector<int>{30, 55, 70}));
    for (const auto& asked : header.m_optimalAsked)
        EXPECT_EQ(asked.second, 0);   // always asked with false
    // Position 3 is one past the three columns, so the set count stays at the three from Init.
    model.OnSetColumnOptimalWidth(3); // outside the header: nothing
    EXPECT_EQ(header.m_setCalls.size(), 3u);

    // Fixed columns are model columns; the grid asks by position.
    model.AddFixedColumn(2);
    // Adding the same model column twice must not change the answers below.
    model.AddFixedColumn(2);
    // The queries below are by position and go through the header's mapping, so position 1 is the
    // fixed one while positions 0 and 2 stay free.
    EXPECT_FALSE(model.IsColumnResizable(1));
    EXPECT_FALSE(model.IsColumnMovable(1, 0));
    EXPECT_TRUE(model.IsColumnResizable(0));
    EXPECT_TRUE(model.IsColumnMovable(2, 0));
    // A position past the header is reported as not fixed.
    EXPECT_FALSE(model.IsVisibleColumnFixed(9));
    model.ClearFixedColumns();
    EXPECT_TRUE(model.IsColumnResizable(1));
}

// ---- the model's hold on its control

TEST(GridControlPtr, DeletesTheControlOnceWhicheverGoesFirst)
{
    // The fake control sets this flag from its destructor.
    bool destroyed = false;
    {
        GridControlPtr ptr(new FakeGridControl(&destroyed));
        EXPECT_TRUE(ptr);
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed); // the holder deleted it

    destroyed = false;
    auto* control = new FakeGridControl(&destroyed);
    {
        GridControlPtr ptr(control);
        // The holder has to notice this deletion and drop its pointer, which get() and the bool
        // test then show.
        delete control; // the window tree destroys the control first
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(ptr.get(), nullptr);
        EXPECT_FALSE(ptr);
    } // and the holder must not delete it again (ASan would report a double free)

    bool first = false, second = false;
    GridControlPtr ptr(new FakeGridControl(&first));
    // Resetting to another control deletes the one held before.
    ptr.reset(new FakeGridControl(&second));
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    IGridControl* same = ptr.get();
    // Passing back the pointer already held must not delete it.
    ptr.reset(same); // the same control again is kept
    EXPECT_FALSE(second);
    // Release gives up ownership without deleting, so the test deletes the control itself.
    IGridControl* released = ptr.release();
    EXPECT_EQ(ptr.get(), nullptr);
    delete released;
    EXPECT_TRUE(second);
    // A reset with nothing held must do nothing.
    ptr.reset();
}

TEST(KitInterfaces, DeletingThroughEachInterfaceDestroysTheWholeObject)
{
    // Only the fake control reports its destruction. The other deletions pass if they neither
    // crash nor trip the sanitizer.
    bool destroyed = false;
    IGridControl* control = new FakeGridControl(&destroyed);
    delete control;
    EXPECT_TRUE(destroyed);
    IFooterModel* footer = new CDefFooterModel;
    delete footer;
    IDrawingModel* drawing = new CDefDrawingModel;
    delete drawing;
    IResizingModel* resizing = new COptimalWidthResizingModel;
    delete resizing;
    ITooltipModel* tooltip = new CDefTooltipModel;
    delete tooltip;
    IResizingModel::IHeader* header = new FakeHeader({1, 2});
    delete header;
}

} // namespace
