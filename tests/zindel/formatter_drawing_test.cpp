#include <gtest/gtest.h>

#include "quor/field_naming.h"
#include "support/recording_painter.h"
#include "vantri/formatter.h"
#include "zindel/sys_palette.h"

namespace {

using brisel_test::RecordingPainter;
using olmix2::variant_t;
using vantri_1_4::Colour;
using vantri_1_4::Formatter;

const Colour kRed{200, 0, 0, 255};
const Colour kBlue{0, 0, 200, 255};
// A cell of 104 x 20: the bar area of "Bar" is 2..102 (100 px), 2..18 high.
const ulmo::rectangle<double> kCell{0, 0, 104, 20};

Formatter formatter(const std::wstring& format, int headerType, double max, variant_t totalMax = variant_t())
{
    Formatter f;
    f.setCurrentFormat(format);
    f.setHeaderType(headerType);
    f.setMaxValue(variant_t(max));
    f.setTotalMaxValue(totalMax);
    return f;
}

TEST(FormatterScale, TimeColumnsShareTheTotalMaximumOthersUseTheirOwn)
{
    struct Case {
        const char* name;
        int headerType;
        double max;
        variant_t totalMax;
        double value, fraction;
    };
    for (const Case& c : std::vector<Case>{
             {"time, shared scale", quor4_2::FT_TIME, 4, variant_t(10.0), 2.5, 0.25},
             {"time ratio, shared scale", quor4_2::FT_TIME_RATIO, 4, variant_t(10.0), 5, 0.5},
             {"count, own scale", quor4_2::FT_COUNT, 4, variant_t(10.0), 2, 0.5},
             {"quantity, own scale", quor4_2::FT_QUANTITY, 8, variant_t(100.0), 2, 0.25},
             {"time, no positive total", quor4_2::FT_TIME, 4, variant_t(0.0), 1, 0.25},
             {"time, no total", quor4_2::FT_TIME, 4, variant_t(), 1, 0.25},
             {"untold type keeps the total", -1, 4, variant_t(10.0), 5, 0.5},
             {"clamped", quor4_2::FT_COUNT, 4, variant_t(), 9, 1.0},
             {"negative", quor4_2::FT_COUNT, 4, variant_t(), -1, 0.0},
         }) {
        const Formatter f = formatter(L"Bar", c.headerType, c.max, c.totalMax);
        EXPECT_DOUBLE_EQ(f.barFraction(variant_t(c.value)), c.fraction) << c.name;
    }
}

TEST(FormatterDrawing, BarRectangleFollowsBarFraction)
{
    RecordingPainter painter;
    const Formatter f = formatter(L"Bar", quor4_2::FT_COUNT, 4);
    EXPECT_TRUE(f.format(variant_t(1.0), painter, kCell, kRed, false));
    EXPECT_EQ(painter.trace(), (std::vector<std::string>{"SetBrush(1)", "FillRect(2,2,27,18)"}));
    EXPECT_EQ(painter.calls("FillRect")[0].colour, kRed);
    EXPECT_TRUE(painter.calls("DrawText").empty()); // "Bar" has no number
}

TEST(FormatterDrawing, NumberAreaThenBar)
{
    RecordingPainter painter;
    Formatter f = formatter(L"TimeAndBar", quor4_2::FT_TIME, 4, variant_t(10.0));
    f.setNumericalOptimalWidth(50);
    EXPECT_TRUE(f.format(variant_t(2.5), painter, kCell, kBlue, false));
    // "2.500s": 6 characters, 42 px, right-aligned at 2 + 50 - 2; the bar area 52..102.
    const auto texts = painter.calls("DrawText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, L"2.500s");
    EXPECT_DOUBLE_EQ(texts[0].numbers[0], 8);
    EXPECT_DOUBLE_EQ(texts[0].numbers[1], 3.5);
    const auto fills = painter.calls("FillRect");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].numbers, (std::vector<double>{52, 2, 64.5, 18}));
    EXPECT_EQ(painter.m_clipDepth, 0);

    // Without a numerical width the number takes its own width.
    painter.clear();
    f.setNumericalOptimalWidth(0);
    f.format(variant_t(2.5), painter, kCell, kBlue, false);
    EXPECT_EQ(painter.calls("FillRect")[0].numbers[0], 2 + 42 + 4);
}

TEST(FormatterDrawing, LighterSelectedEmptyAndTextCells)
{
    RecordingPainter painter;
    Formatter f = formatter(L"Bar", quor4_2::FT_COUNT, 4);
    f.setLightnessPercent(60);
    f.format(variant_t(4.0), painter, kCell, kBlue, false);
    EXPECT_EQ(painter.calls("FillRect")[0].colour, ulmo::lightenHsl(kBlue, 60));
    f.setLightnessPercent(-1);

    painter.clear();
    f.format(variant_t(4.0), painter, kCell, kBlue, true);
    const auto pens = painter.calls("SetPen");
    ASSERT_EQ(pens.size(), 1u);
    EXPECT_EQ(pens[0].colour, zindel_61::GetSysPalette().GetColour(zindel_61::SysPalette::SYS_WINDOW));
    EXPECT_EQ(painter.calls("DrawRectangle")[0].numbers, (std::vector<double>{2, 2, 102, 18}));
    EXPECT_EQ(painter.calls("DrawRectangle")[0].colour, kBlue);

    for (const variant_t& nothing : {variant_t(), variant_t(0.0), variant_t(0)}) {
        painter.clear();
        EXPECT_TRUE(f.format(nothing, painter, kCell, kBlue, false));
        EXPECT_TRUE(painter.m_calls.empty());
    }
    painter.clear();
    EXPECT_FALSE(f.format(variant_t(std::wstring(L"x")), painter, kCell, kBlue, false));
    EXPECT_TRUE(painter.m_calls.empty());

    // A format without a bar writes the text alone, right-aligned.
    painter.clear();
    Formatter counts = formatter(L"Counts", quor4_2::FT_COUNT, 4);
    counts.format(variant_t(1234), painter, kCell, kBlue, false);
    EXPECT_TRUE(painter.calls("FillRect").empty());
    ASSERT_EQ(painter.calls("DrawText").size(), 1u);
    EXPECT_EQ(painter.calls("DrawText")[0].text, L"1,234");
    EXPECT_DOUBLE_EQ(painter.calls("DrawText")[0].numbers[0], 102 - 35);
}

TEST(FormatterDrawing, StackedBar)
{
    RecordingPainter painter;
    const Formatter f = formatter(L"Bar", quor4_2::FT_TIME, 8);
    // Together 4 of 8: 50 px, split 1 : 3; a value that is not a number adds no segment.
    EXPECT_TRUE(f.format(std::vector<variant_t>{variant_t(1.0), variant_t(), variant_t(3.0)}, painter, kCell,
                         {kRed, kBlue, kBlue}, false));
    const auto fills = painter.calls("FillRect");
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].numbers, (std::vector<double>{2, 2, 14.5, 18}));
    EXPECT_EQ(fills[0].colour, kRed);
    EXPECT_EQ(fills[1].numbers, (std::vector<double>{14.5, 2, 52, 18}));
    EXPECT_EQ(fills[1].colour, kBlue);

    // Missing colours take the default bar colour.
    painter.clear();
    f.format(std::vector<variant_t>{variant_t(1.0), variant_t(1.0)}, painter, kCell, {kRed}, false);
    EXPECT_EQ(painter.calls("FillRect")[1].colour, (Colour{52, 115, 212, 255}));

    painter.clear();
    EXPECT_FALSE(
        f.format(std::vector<variant_t>{variant_t(), variant_t(std::wstring(L"x"))}, painter, kCell, {}, false));
    EXPECT_TRUE(painter.m_calls.empty());
}

TEST(FormatterDrawing, NumericalOptimalWidth)
{
    RecordingPainter painter;
    Formatter f = formatter(L"CountsAndBar", quor4_2::FT_COUNT, 12345);
    f.setMinValue(variant_t(7));
    EXPECT_EQ(f.calculateNumericalOptimalWidth(painter), 6 * 7 + 4); // "12,345"
    f.setCurrentFormat(L"PercentsAndBar");
    f.setSumOfValues(variant_t(1e9));
    EXPECT_EQ(f.calculateNumericalOptimalWidth(painter), 6 * 7 + 4); // "100.0%"
    Formatter empty;
    EXPECT_EQ(empty.calculateNumericalOptimalWidth(painter), 0);
}

TEST(FormatterDrawing, LegendStrip)
{
    RecordingPainter painter;
    const Formatter f;
    f.drawColumnLegend(painter, {0, 10, 200, 22}, {L"Eff", L"Spin"}, {kRed, kBlue}, 1);
    EXPECT_EQ(painter.trace(), (std::vector<std::string>{
                                   "SetClip(0,10,200,22)",
                                   "SetBrush(1)",
                                   "FillRect(2,11,12,21)",
                                   "GetTextSize(-1,0,1;Eff)",
                                   "DrawText(15,9.5;Eff)",
                                   "SetBrush(1)",
                                   "FillRect(44,11,54,21)",
                                   "SetFont(0,0,1)",
                                   "GetTextSize(-1,0,1;Spin)",
                                   "DrawText(57,9.5;Spin)",
                                   "SetFont(0,0,0)",
                                   "ResetClip()",
                               }));
    EXPECT_EQ(painter.calls("FillRect")[0].colour, kRed);
    EXPECT_EQ(painter.calls("FillRect")[1].colour, kBlue);

    painter.clear();
    f.drawColumnLegend(painter, {0, 0, 0, 0}, {L"x"}, {kRed}, -1);
    EXPECT_TRUE(painter.m_calls.empty());
}

} // namespace
