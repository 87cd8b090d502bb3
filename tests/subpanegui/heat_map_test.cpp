// The heat strip: its marks drawn into a memory DC at known sizes, its colours, and its place
// beside the grid of a sub-pane when "EXPERIMENTAL" is set (and its absence when not).
#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "subpane/heat_map.h"
#include "subpanegui/sub_pane_fixture.h"

using namespace brisel_test;
using brisel_2_9::HeatMap;

namespace {

const wxColour kBackground(255, 255, 255);
const wxColour kStrong(52, 115, 212);
const wxColour kLight(173, 199, 237);

// A model with one count column "A" (the DOI column) over the given values.
void build(TestModel& model, const std::vector<olmix2::variant_t>& values, int first = 0, int count = 0)
{
    vantri_1_4::ColumnHierarchy columns;
    addMetric(columns, L"A", quor4_2::FT_COUNT);
    model.setColumnHierarchy(columns);
    model.m_rows = int(values.size());
    auto* records = new MemoryRecordSet;
    records->add(L"A", quor4_2::FT_COUNT, values);
    model.loadData(share(records), nullptr);
    model.setRowWindow(first, count);
    model.selectDoiColumn(0);
}

std::vector<olmix2::variant_t> marked(int rows, std::initializer_list<int> markedRows)
{
    std::vector<olmix2::variant_t> values(std::size_t(rows), olmix2::variant_t(std::int64_t(0)));
    for (int row : markedRows)
        values[std::size_t(row)] = olmix2::variant_t(std::int64_t(row + 1));
    return values;
}

class HeatStrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "heat", wxPoint(0, 0), wxSize(200, 400));
        m_strip = new HeatMap(m_frame, kBackground);
    }
    void TearDown() override
    {
        m_frame->Destroy();
        waitFor([] { return wxTopLevelWindows.empty(); }, 2000);
    }

    // Draws the strip for a client area of width × height at origin 0 into an image one pixel
    // wider on each side (the marks reach one pixel left of the strip).
    wxImage draw(int width, int height, HeatMap::ScrollArrows arrows)
    {
        wxBitmap bitmap(width + 2, height);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            dc.SetDeviceOrigin(1, 0);
            m_strip->drawStrip(dc, 0, wxSize(width, height), arrows);
        }
        return bitmap.ConvertToImage();
    }
    // The colour of the column of the image at strip x (-1 .. width) from y0 to y1 inclusive;
    // black when the rows differ.
    static wxColour at(const wxImage& image, int x, int y)
    {
        return wxColour(image.GetRed(x + 1, y), image.GetGreen(x + 1, y), image.GetBlue(x + 1, y));
    }
    // The first and last y of the rows painted in colour at strip x, or (-1, -1).
    static std::pair<int, int> span(const wxImage& image, int x, const wxColour& colour)
    {
        int first = -1, last = -1;
        for (int y = 0; y < image.GetHeight(); ++y)
            if (at(image, x, y) == colour) {
                if (first < 0)
                    first = y;
                last = y;
            }
        return {first, last};
    }

    wxFrame* m_frame = nullptr;
    HeatMap* m_strip = nullptr;
    TestModel m_model;
};

} // namespace

TEST_F(HeatStrip, ColoursAndBestSize)
{
    EXPECT_EQ(HeatMap::inWindowColour(), kStrong);
    EXPECT_EQ(HeatMap::outOfWindowColour(), kLight);
    EXPECT_EQ(m_strip->GetBestSize().x, 10);
    const HeatMap::ScrollArrows arrows = HeatMap::systemScrollArrows();
    EXPECT_GE(arrows.horizontal, 0);
    EXPECT_GE(arrows.vertical, 0);
    EXPECT_EQ(m_strip->getRowHeight(), -1);
    EXPECT_EQ(m_strip->getRowOffset(), 0);
}

TEST_F(HeatStrip, HundredRowsSpreadOverTheHeightBetweenTheArrows)
{
    // 300 - 2 * 17 - 17 = 249 pixels from y = 17: 2.49 per row. Row 10 runs from 17 + 24.9 to
    // 17 + 27.39: pixels 41 to 44. Row 60 lies outside the window of rows 0-49.
    build(m_model, marked(100, {10, 60}), 0, 50);
    m_strip->setModel(&m_model);
    const wxImage image = draw(10, 300, {17, 17});
    EXPECT_EQ(span(image, 4, kStrong), std::make_pair(41, 44));
    // Row 60: from 17 + 149.4 to 17 + 151.89: pixels 166 to 168.
    EXPECT_EQ(span(image, 4, kLight), std::make_pair(166, 168));
    // The marks are ten pixels wide from one pixel left of the strip.
    for (int x = -1; x <= 8; ++x)
        EXPECT_EQ(at(image, x, 42), kStrong) << x;
    EXPECT_EQ(at(image, 9, 42), kBackground);
    EXPECT_EQ(at(image, 4, 40), kBackground);
    EXPECT_EQ(at(image, 4, 45), kBackground);
}

TEST_F(HeatStrip, FewRowsFollowTheGridsRowPitch)
{
    build(m_model, marked(3, {0, 2}));
    m_strip->setModel(&m_model);
    m_strip->setRowHeight(16);
    m_strip->setRowOffset(20);
    const wxImage image = draw(10, 300, {17, 17});
    // Row 0 from 20 to 36 (17 pixels), row 2 from 52 to 68.
    EXPECT_EQ(at(image, 4, 20), kStrong);
    EXPECT_EQ(at(image, 4, 36), kStrong);
    EXPECT_EQ(at(image, 4, 37), kBackground);
    EXPECT_EQ(at(image, 4, 51), kBackground);
    EXPECT_EQ(span(image, 4, kStrong), std::make_pair(20, 68));

    // Without a row height the rows spread over the whole strip.
    m_strip->setRowHeight(-1);
    const wxImage spread = draw(10, 300, {17, 17});
    EXPECT_EQ(at(spread, 4, 17), kStrong); // row 0 from 17 to 100
    EXPECT_EQ(at(spread, 4, 100), kStrong);
    EXPECT_EQ(at(spread, 4, 101), kBackground);
}

TEST_F(HeatStrip, TheRowWindowsEdgesDecideTheColour)
{
    // The window holds rows 2-5: its first and last rows are strong, the rows just before and
    // just past it light.
    build(m_model, marked(10, {1, 2, 5, 6}), 2, 4);
    m_strip->setModel(&m_model);
    m_strip->setRowHeight(16);
    m_strip->setRowOffset(20);
    const wxImage image = draw(10, 300, {17, 17});
    const auto middle = [](int row) { return 28 + 16 * row; };
    EXPECT_EQ(at(image, 4, middle(1)), kLight);
    EXPECT_EQ(at(image, 4, middle(2)), kStrong);
    EXPECT_EQ(at(image, 4, middle(5)), kStrong);
    EXPECT_EQ(at(image, 4, middle(6)), kLight);
    EXPECT_EQ(at(image, 4, middle(3)), kBackground);
}

TEST_F(HeatStrip, ATooShortStripPutsEveryMarkAtTheTop)
{
    build(m_model, marked(50, {0, 20, 49}));
    m_strip->setModel(&m_model);
    const wxImage image = draw(10, 40, {17, 17});
    EXPECT_EQ(span(image, 4, kStrong), std::make_pair(17, 17));
}

TEST_F(HeatStrip, WithoutModelRowsOrDoiColumnOnlyTheBackground)
{
    auto blank = [this] {
        const wxImage image = draw(10, 100, {0, 0});
        for (int y = 0; y < image.GetHeight(); ++y)
            if (at(image, 4, y) != kBackground)
                return false;
        return true;
    };
    EXPECT_TRUE(blank()); // no model
    m_strip->setModel(&m_model);
    EXPECT_TRUE(blank()); // no rows, no DOI column
    build(m_model, marked(5, {1}));
    EXPECT_FALSE(blank());
    TestModel noDoi;
    vantri_1_4::ColumnHierarchy columns;
    addMetric(columns, L"A", quor4_2::FT_COUNT);
    noDoi.setColumnHierarchy(columns);
    noDoi.m_rows = 5;
    m_strip->setModel(&noDoi);
    EXPECT_TRUE(blank());
}

namespace {

class HeatStripInSubPane : public SubPaneFixture {};

} // namespace

TEST_F(HeatStripInSubPane, NoStripWithoutExperimental)
{
    EXPECT_EQ(m_pane->getHeatMap(), nullptr);
    fill(seconds({1, 0, 2})); // setModelContext, attachModel and updateGrid skip it
    m_pane->updateGrid(false);
}

TEST_F(HeatStripInSubPane, WithExperimentalTheStripStandsRightOfTheGridAndMarksTheRows)
{
    {
        ExperimentalOn experimental;
        replacePane(new TestSubPane(m_frame));
    }
    HeatMap* strip = m_pane->getHeatMap();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->getModel(), nullptr);
    fill(seconds({0, 1, 0, 2, 0, 0, 3}));
    model().selectDoiColumn(1);
    m_pane->setRowWindow(0, 4);
    m_pane->updateGrid(false);
    settle(150);

    EXPECT_EQ(strip->getModel(), &model());
    EXPECT_EQ(strip->getRowHeight(), grid().GetRowHeight(0));
    EXPECT_EQ(strip->getRowOffset(), grid().GetHeaderHeight());
    EXPECT_EQ(strip->GetSize().x, 10);
    const wxRect host = m_pane->getGridHostWindow()->GetRect();
    EXPECT_EQ(strip->GetPosition().x, host.GetRight() + 1);
    EXPECT_EQ(strip->GetSize().y, host.height);

    // Rows 1 and 3 in the window are strong, row 6 outside it light, at the grid's row pitch below
    // its header. The marks start one pixel left of the strip: read column 4.
    const wxImage image = renderStrip(*strip);
    const int pitch = grid().GetRowHeight(0);
    const int header = grid().GetHeaderHeight();
    auto colourOfRow = [&](int row) { return colourAt(image, 4, header + row * pitch + pitch / 2); };
    EXPECT_EQ(colourOfRow(1), kStrong);
    EXPECT_EQ(colourOfRow(3), kStrong);
    EXPECT_EQ(colourOfRow(6), kLight);
    EXPECT_NE(colourOfRow(0), kStrong);
    EXPECT_NE(colourOfRow(0), kLight);
}
