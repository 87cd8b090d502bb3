/*
 * Exercises the drawing helpers beneath the grid: HSL lightening of colours, rectangles, the
 * system palette, XPM images built from a wxImage, and the installable system hook. Most tests
 * draw into a RecordingPainter, which measures every character as 7 pixels wide and every line as
 * 13 high and records each call with its text, numbers and colour. Each test therefore checks
 * placement by reading back what was drawn. DrawLabel is tested for alignment, for cutting with
 * "...", for the measurements its CLabelLayout keeps and for the cap on very long lines;
 * CHeaderDrawer for its sort mark, content area, captions and two-line split.
 */
#include <gtest/gtest.h>
#include <wx/image.h>

#include "support/recording_painter.h"
#include "ulmo/colour.h"
#include "ulmo/rectangle.h"
#include "zindel/alignment.h"
#include "zindel/c_header_drawer.h"
#include "zindel/hierarchical_model.h"
#include "zindel/c_header_vis_item.h"
#include "zindel/label_layout.h"
#include "zindel/sys_palette.h"
#include "zindel/system.h"
#include "zindel/xpm_image.h"

namespace {

using brisel_test::RecordingPainter;

TEST(Colour, LightenHslTable)
{
    struct Case {
        ulmo::_color in;
        int percent;
        ulmo::_color out;
    };
    // A percent of 0 or below leaves the colour as it is, 100 gives white, and alpha and the fifth
    // field pass through. For grey, each channel moves 60% of the way to 255: 128 + 0.6 × 127 =
    // 204.2, which comes out as 204.
    for (const Case& c : std::vector<Case>{
             {{128, 128, 128, 255}, 60, {204, 204, 204, 255}},
             {{236, 233, 216, 255}, 60, {247, 246, 239, 255}},
             {{49, 106, 197, 255}, 60, {170, 194, 233, 255}},
             {{49, 106, 197, 0, 1}, 60, {170, 194, 233, 0, 1}}, // alpha and flag are kept
             {{255, 0, 0, 255}, 100, {255, 255, 255, 255}},
             {{10, 20, 30, 255}, 0, {10, 20, 30, 255}},
             {{10, 20, 30, 255}, -1, {10, 20, 30, 255}},
         }) {
        const ulmo::_color out = ulmo::lightenHsl(c.in, c.percent);
        EXPECT_EQ(out, c.out) << int(c.in.red) << ',' << int(c.in.green) << ',' << int(c.in.blue) << " -> "
                              << int(out.red) << ',' << int(out.green) << ',' << int(out.blue);
    }
}

TEST(Geometry, RectangleBasics)
{
    // The fields are left, top, right and bottom, so the width is 11.9 − 1.5 = 10.4.
    const ulmo::rectangle<double> r{1.5, 2, 11.9, 6};
    EXPECT_DOUBLE_EQ(r.width(), 10.4);
    EXPECT_DOUBLE_EQ(r.height(), 4);
    EXPECT_TRUE(r.contains({1.5, 2}));
    // contains takes in the left and top edges but not the right one.
    EXPECT_FALSE(r.contains({11.9, 2}));
    // as<int> drops the fractions, so 1.5 and 11.9 become 1 and 11.
    EXPECT_EQ(r.as<int>(), (ulmo::rectangle<int>{1, 2, 11, 6}));
    // A zero width alone is enough to make the rectangle empty.
    EXPECT_TRUE((ulmo::rectangle<int>{3, 3, 3, 9}).empty());
}

TEST(SysPalette, DefaultsAndBounds)
{
    zindel_61::SysPalette palette;
    // A new palette starts with index 1 white and index 2 black; indices 0 and 99, outside the set
    // entries, give back a colour whose flag is 1 rather than failing.
    EXPECT_EQ(palette.GetColour(1), (ulmo::_color{255, 255, 255, 255}));
    EXPECT_EQ(palette.GetColour(2), (ulmo::_color{0, 0, 0, 255}));
    EXPECT_EQ(palette.GetColour(0).flag, 1);
    EXPECT_EQ(palette.GetColour(99).flag, 1);
    palette.SetColour(2, {1, 2, 3, 255});
    // Setting an out-of-range index is only required not to fail; the check below reads index 2.
    palette.SetColour(99, {1, 2, 3, 255});
    EXPECT_EQ(palette.GetColour(2), (ulmo::_color{1, 2, 3, 255}));
    // GetSysPalette hands back one shared object on every call.
    EXPECT_EQ(&zindel_61::GetSysPalette(), &zindel_61::GetSysPalette());
}

TEST(XPMImage, FilledFromAWxImageAndCopied)
{
    zindel_61::XPMImage image;
    // A default image reports not OK, a zero width and an invalid wxImage.
    EXPECT_FALSE(image.IsOk());
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_FALSE(image.GetImage().IsOk());
    wxImage source(12, 7);
    ASSERT_TRUE(zindel_61::convert::fill_xpm_from_wximage(image, source));
    EXPECT_EQ(image.GetWidth(), 12);
    EXPECT_EQ(image.GetHeight(), 7);
    // The copy keeps its 12 × 7 size after the original is cleared, so Clear on one image does not
    // reach the other.
    const zindel_61::XPMImage copy = image;
    image.Clear();
    EXPECT_FALSE(image.IsOk());
    EXPECT_EQ(copy.GetWidth(), 12);
    // An invalid wxImage makes the fill fail and leaves the cleared image not OK.
    EXPECT_FALSE(zindel_61::convert::fill_xpm_from_wximage(image, wxImage()));
    EXPECT_FALSE(image.IsOk());
}

TEST(System, HeadlessUntilOneIsInstalled)
{
    // Fake overrides two of ISystem's methods, and the test only reads them back through
    // GetCurrentSystem.
    struct Fake : zindel_61::ISystem {
        zindel_61::TextStyle GetDefaultTextStyle() const override { return {L"Mono", 2, 10, 0}; }
        ulmo::point<int> GetMousePosition() const override { return {3, 4}; }
    } fake;
    // With no system installed, GetCurrentSystem answers with defaults: an empty TextStyle and the
    // mouse at 0, 0.
    EXPECT_EQ(zindel_61::GetCurrentSystem().GetDefaultTextStyle(), zindel_61::TextStyle());
    // SetCurrentSystem returns the system it replaces. Putting nullptr back at the end leaves the
    // process headless for later tests, which matters because the fake lives on this stack frame.
    EXPECT_EQ(zindel_61::SetCurrentSystem(&fake), nullptr);
    EXPECT_EQ(zindel_61::GetCurrentSystem().GetMousePosition(), (ulmo::point<int>{3, 4}));
    EXPECT_EQ(zindel_61::SetCurrentSystem(nullptr), &fake);
    EXPECT_EQ(zindel_61::GetCurrentSystem().GetMousePosition(), (ulmo::point<int>{0, 0}));
}

// ---- labels

struct LabelCase {
    // name labels failure messages; shown is the text expected in the single DrawText call, or
    // empty when nothing may be drawn; x is its expected left edge; fits is what DrawLabel should
    // return.
    const char* name;
    std::wstring text;
    int alignment;
    int width;
    std::wstring shown;
    double x;
    bool fits;
};

TEST(DrawLabel, PlacesAndCutsOneLine)
{
    // 7 px per character, 13 px high; rectangle 10..10+width x 0..21.
    for (const LabelCase& c : std::vector<LabelCase>{
             {"left", L"abc", zindel_61::ALIGN_TEXT_CELL, 100, L"abc", 10, true},
             {"right", L"abc", zindel_61::ALIGN_NUMBER_CELL, 100, L"abc", 110 - 21, true},
             {"centre", L"abcd", zindel_61::ALIGN_HEADER_CELL, 100, L"abcd", 10 + (100 - 28) / 2.0, true},
             {"first line only", L"ab\ncd", zindel_61::ALIGN_TEXT_CELL, 100, L"ab", 10, true},
             // 10 characters do not fit in 50 px: 4 characters and "..." (49 px) do.
             {"cut by character", L"abcdefghij", zindel_61::ALIGN_TEXT_CELL, 50, L"abcd...", 10, false},
             // The cut goes to the last space that fits, without the space.
             {"cut at a break", L"ab cdefghij", zindel_61::ALIGN_TEXT_CELL, 56, L"ab...", 10, false},
             {"no room even for dots", L"abcdef", zindel_61::ALIGN_TEXT_CELL, 15, L"", 10, false},
         }) {
        // In the right-aligned case 3 characters take 21 px, so x = 110 − 21 = 89. Centred, 4
        // characters leave 72 px, split 36 on each side, so x = 46. At 15 px not even "..." (21
        // px) fits, so no text is drawn.
        RecordingPainter painter;
        zindelfrw_61::CLabelLayout layout;
        // DrawLabel returns whether the whole first line fit; the last argument holds the break
        // characters that the cut-at-a-break case relies on.
        const bool fits = zindelfrw_61::DrawLabel(painter, {10, 0, 10 + c.width, 21}, c.text, c.alignment, 0, nullptr,
                                                  -1, layout, L" \n");
        EXPECT_EQ(fits, c.fits) << c.name;
        const auto texts = painter.calls("DrawText");
        if (c.shown.empty()) {
            EXPECT_TRUE(texts.empty()) << c.name;
        } else {
            ASSERT_EQ(texts.size(), 1u) << c.name;
            EXPECT_EQ(texts[0].text, c.shown) << c.name;
            EXPECT_DOUBLE_EQ(texts[0].numbers[0], c.x) << c.name;
            EXPECT_DOUBLE_EQ(texts[0].numbers[1], 4) << c.name; // (21 - 13) / 2
        }
        // Each call sets exactly one clip and removes it before returning, so the painter's clip
        // depth is back at 0.
        EXPECT_EQ(painter.m_clipDepth, 0) << c.name;
        EXPECT_EQ(painter.calls("SetClip").size(), 1u) << c.name;
    }
}

TEST(DrawLabel, TheLayoutRemembersTheCutAndAnImageGoesFirst)
{
    RecordingPainter painter;
    zindelfrw_61::CLabelLayout layout;
    // 33 is passed as the alignment as it stands; this first call measures several candidate cuts
    // and keeps the result in layout.
    zindelfrw_61::DrawLabel(painter, {0, 0, 50, 20}, L"abcdefghij", 33, 0, nullptr, -1, layout, L" ");
    const auto measured = painter.calls("GetTextSize").size();
    EXPECT_GT(measured, 1u);
    painter.clear();
    // With the same text and width at another top, the kept cut is reused: nothing is measured and
    // the text is still cut to abcd....
    zindelfrw_61::DrawLabel(painter, {0, 30, 50, 50}, L"abcdefghij", 33, 0, nullptr, -1, layout, L" ");
    EXPECT_TRUE(painter.calls("GetTextSize").empty());
    EXPECT_EQ(painter.calls("DrawText")[0].text, L"abcd...");
    // Another font measures again.
    painter.SetFont({L"", 2, 0, 0});
    painter.clear();
    zindelfrw_61::DrawLabel(painter, {0, 30, 50, 50}, L"abcdefghij", 33, 0, nullptr, -1, layout, L" ");
    EXPECT_FALSE(painter.calls("GetTextSize").empty());

    zindelfrw_61::ImageList images(1);
    // One 8 × 6 image goes at index 0 of a list of one.
    zindel_61::convert::fill_xpm_from_wximage(images[0], wxImage(8, 6));
    painter.clear();
    zindelfrw_61::DrawLabel(painter, {0, 0, 100, 20}, L"ab", 33, 0, &images, 0, layout, L" ");
    const auto xpm = painter.calls("DrawXPM");
    ASSERT_EQ(xpm.size(), 1u);
    // The image sits at the rectangle's left edge, centred vertically at (20 − 6) / 2 = 7.
    EXPECT_DOUBLE_EQ(xpm[0].numbers[0], 0);
    EXPECT_DOUBLE_EQ(xpm[0].numbers[1], 7);
    EXPECT_DOUBLE_EQ(painter.calls("DrawText")[0].numbers[0], 10); // image 8 + gap 2
    painter.clear();
    zindelfrw_61::DrawLabel(painter, {0, 0, 100, 20}, L"ab", 33, 0, &images, 1, layout, L" ");
    EXPECT_TRUE(painter.calls("DrawXPM").empty()); // an index outside the list draws no image
}

TEST(DrawLabel, AVeryLongLineIsLaidOutOnlyAsFarAsItIsShown)
{
    // A line of 2 MB in a cell wide enough for all of it: what is measured and drawn stops at
    // the longest shown text, with "..." after it; a line of exactly that length shows whole.
    const std::size_t longest = zindelfrw_61::kLongestShownText;
    // 2 MB minus one x characters, then a second line that must never show.
    const std::wstring huge = std::wstring(2 * 1024 * 1024 - 1, L'x') + L"\nnext";
    for (const auto& [text, shown] : std::vector<std::pair<std::wstring, std::wstring>>{
             {huge, std::wstring(longest, L'x') + L"..."},
             {std::wstring(longest + 1, L'y'), std::wstring(longest, L'y') + L"..."},
             {std::wstring(longest, L'z'), std::wstring(longest, L'z')},
             {std::wstring(longest, L'z') + L"\nmore", std::wstring(longest, L'z')}}) {
        RecordingPainter painter;
        zindelfrw_61::CLabelLayout layout;
        const bool whole =
            zindelfrw_61::DrawLabel(painter, {0, 0, 1 << 30, 20}, text, 33, 0, nullptr, -1, layout, L" \n");
        // DrawLabel returns true only for the cases whose line is no longer than the cap.
        EXPECT_EQ(whole, shown.size() == longest) << shown.size();
        const auto texts = painter.calls("DrawText");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, shown);
        // No measured string is longer than the cap plus three dots, so the 2 MB line is never
        // measured whole.
        for (const auto& measured : painter.calls("GetTextSize"))
            EXPECT_LE(measured.text.size(), longest + 3);
        // ShownText gives, without drawing, the same capped text of the first line that DrawLabel
        // drew.
        EXPECT_EQ(zindelfrw_61::ShownText(text.substr(0, text.find(L'\n'))), shown);
    }
}

// ---- the kit's header drawer

class CaptionModel : public zindelgrid_61::CHierarchicalModel<int> {
public:
    // Three columns captioned Col0 to Col2, with no images and header alignment; the cells stay
    // empty because only the header is drawn.
    int GetColumnCount() const override { return 3; }
    std::wstring GetColumnCaption(int column) const override { return L"Col" + std::to_wstring(column); }
    int GetColumnImage(int) const override { return -1; }
    int GetColumnAlignment(int) const override { return zindel_61::ALIGN_HEADER_CELL; }
    std::wstring GetCellText(int, int) const override { return {}; }
    int GetCellImage(int, int) const override { return -1; }
    int GetCellAlignment(int, int) const override { return 0; }
};

TEST(HeaderDrawer, FrameSortMarkAreasAndCaption)
{
    CaptionModel model;
    // Column 1 is the one marked here, as the asserts show: only its item gets a first area, and
    // the item for column 2 gets an empty one.
    zindelgrid_61::CHeaderDrawer drawer(&model, 1, true);
    zindelgrid_61::CHeaderVisItem sorted(1, 0), other(2, 0);
    const ulmo::rectangle<double> header{100, 0, 200, 24};

    EXPECT_TRUE(drawer.GetFirstArea(header, other).empty());
    const auto mark = drawer.GetFirstArea(header, sorted);
    EXPECT_DOUBLE_EQ(mark.width(), zindelgrid_61::CHeaderDrawer::kSortMarkWidth);
    // The mark ends 1 px inside the header's right edge of 200.
    EXPECT_DOUBLE_EQ(mark.right, 199);
    const auto content = drawer.GetContentArea(header, sorted);
    // Content starts 3 px inside the left edge and ends 3 px before the mark; for an unmarked
    // column it reaches further right.
    EXPECT_DOUBLE_EQ(content.left, 103);
    EXPECT_DOUBLE_EQ(content.right, mark.left - 3);
    EXPECT_GT(drawer.GetContentArea(header, other).right, content.right);

    RecordingPainter painter;
    drawer.DrawDefaultParts(painter, header, sorted);
    const auto fills = painter.calls("FillRect");
    // The default parts are three fills, the first covering the whole header in the button face
    // colour.
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[0].numbers, (std::vector<double>{100, 0, 200, 24}));
    EXPECT_EQ(fills[0].colour, zindel_61::GetSysPalette().GetColour(zindel_61::SysPalette::SYS_BUTTON_FACE));
    painter.clear();
    // An empty first area draws nothing at all, not even a fill.
    drawer.DrawFirstArea(painter, drawer.GetFirstArea(header, other), other);
    EXPECT_TRUE(painter.m_calls.empty());
    drawer.DrawFirstArea(painter, mark, sorted);
    // The sort mark itself is drawn as four fills.
    EXPECT_EQ(painter.calls("FillRect").size(), 4u);
    painter.clear();
    drawer.DrawContent(painter, content, sorted);
    const auto texts = painter.calls("DrawText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, L"Col1");
    EXPECT_EQ(texts[0].colour, zindel_61::GetSysPalette().GetColour(zindel_61::SysPalette::SYS_BUTTON_TEXT));

    // Without a model there is no caption, so DrawContent draws no text.
    zindelgrid_61::CHeaderDrawer noModel(nullptr, -1, true);
    painter.clear();
    noModel.DrawContent(painter, content, sorted);
    EXPECT_TRUE(painter.calls("DrawText").empty());
}

TEST(HeaderDrawer, AWideCaptionOfAMetricAndItsResultTakesTwoLinesWhenTheCellHasRoom)
{
    class ResultCaptions : public CaptionModel {
    public:
        std::wstring GetColumnCaption(int column) const override
        {
            return column == 0 ? L"Time: run 2" : column == 1 ? L"Time of a long name" : L"Time: ";
        }
    } model;
    zindelgrid_61::CHeaderDrawer drawer(&model, -1, true);
    RecordingPainter painter; // every character 7 pixels wide, lines 13 high
    // drawn returns each DrawText call's text with its y, so a case can check both the split and
    // that the second line lies lower.
    const auto drawn = [&](int column, ulmo::rectangle<double> area) {
        painter.clear();
        drawer.DrawContent(painter, area, zindelgrid_61::CHeaderVisItem(column, 0));
        std::vector<std::pair<std::wstring, double>> lines;
        for (const auto& call : painter.calls("DrawText"))
            lines.push_back({call.text, call.numbers.at(1)});
        return lines;
    };
    struct Case {
        int column;
        ulmo::rectangle<double> area;
        std::vector<std::wstring> texts;
    } cases[] = {
        {0, {0, 0, 200, 30}, {L"Time: run 2"}},    // fits on one line
        {0, {0, 0, 50, 30}, {L"Time:", L"run 2"}}, // too wide: split after the colon
        {0, {0, 0, 50, 20}, {L"Time..."}},         // too low for two lines: cut
        {1, {0, 0, 50, 30}, {L"Time..."}},         // no ": " to split at
        {2, {0, 0, 30, 30}, {L"T..."}},            // nothing after the ": "
    };
    // At 7 px a character, "Time: run 2" needs 77 px, too wide for 50. "Time:" and "run 2" need 35
    // px each, and two 13 px lines fit in a height of 30 but not of 20, where the single line is
    // cut to "Time..." (49 px). "Time: " has nothing after the split point, so at 30 px it is cut
    // to "T..." (28 px).
    for (const Case& c : cases) {
        const auto lines = drawn(c.column, c.area);
        std::vector<std::wstring> texts;
        for (const auto& line : lines)
            texts.push_back(line.first);
        EXPECT_EQ(texts, c.texts) << "column " << c.column << " width " << c.area.width();
        if (lines.size() == 2) {
            EXPECT_GT(lines[1].second, lines[0].second); // the second line below the first
        }
    }
    // SplitCaption splits at the first colon followed by a space: the bare colon in CPU:Time is
    // not a split point, the colon stays with the first part, and the later ": " stays in the
    // second part.
    EXPECT_EQ(zindelgrid_61::CHeaderDrawer::SplitCaption(L"CPU:Time: a: b"),
              (std::pair<std::wstring, std::wstring>{L"CPU:Time:", L"a: b"}));
}

} // namespace
