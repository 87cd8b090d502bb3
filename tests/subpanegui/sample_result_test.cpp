// The tabular sub-pane over a real view: the demo function's assembly view of the bundled sample
// result, filled the way the layouts fill a pane. It is shown on screen with the heat strip, and
// its column set is swapped as an update with a new column layout does. Set
// BRISEL_SUBPANE_SNAPSHOT to a file name to keep a picture of the frame as the display shows it
// (PNG; run the test alone on its display).
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/variant_utils.h"
#include "model/sample_views.h"
#include "model/value_order.h"
#include "subpane/heat_map.h"
#include "subpanegui/sub_pane_fixture.h"

using namespace brisel_test;
using vantri_1_4::ColumnHierarchy;

namespace {

class SampleSubPane : public SubPaneFixture {
protected:
    SampleSubPane() { m_frameSize = wxSize(960, 540); }

    void SetUp() override
    {
        SubPaneFixture::SetUp();
        ASSERT_TRUE(m_view.ok()) << m_view.error();
    }

    // The first fill of a layout: context, columns, data, attach, full refresh.
    void fillFromSample(const ColumnHierarchy& columns)
    {
        model().m_addTextColumn = true;
        model().m_label = L"instruction ";
        m_pane->setModelContext(&m_view.parser(), nullptr, m_view.result(0), nullptr, &m_name, nullptr);
        model().setColumnHierarchy(columns);
        model().m_rows = int(m_view.records()->getRecordCount());
        model().loadData(m_view.records(), m_view.totals());
        m_pane->attachModel();
        m_pane->updateGrid(true);
    }

    // The metric top-level columns of the model, in order.
    std::vector<int> metricTops()
    {
        std::vector<int> tops;
        for (int c : model().getColumnHierarchy().getTopLevelColumns())
            if (!model().isNonMetricColumn(c))
                tops.push_back(c);
        return tops;
    }

    // The row of the greatest counting value of the column inside the row window, the first of
    // equals; -1 when none counts.
    int largestRow(int column)
    {
        int best = -1;
        olmix2::variant_t bestValue;
        const int first = model().getRowWindowFirst();
        for (int row = first; row < first + model().getRowWindowCount(); ++row) {
            const olmix2::variant_t value = model().getCellValue(row, column);
            if (!brisel_2_9::isNonZero(value))
                continue;
            if (best < 0 || brisel_2_9::valueGreater(value, bestValue)) {
                best = row;
                bestValue = value;
            }
        }
        return best;
    }

    SampleView m_view{false};
    vantri_1_4::ResultDescriptor m_name{L"hotspots-a"};
};

} // namespace

TEST_F(SampleSubPane, TheViewOnScreenWithTheHeatStrip)
{
    {
        ExperimentalOn experimental;
        replacePane(new TestSubPane(m_frame));
    }
    fillFromSample(m_view.columns());
    const int rows = model().getDataRowCount();
    ASSERT_GT(rows, 10);
    const std::vector<int> tops = metricTops();
    ASSERT_FALSE(tops.empty());
    // The DOI on the first metric the grid shows as a column of its own (a leaf).
    const std::vector<int> leaves = model().getColumnHierarchy().getBottomLevelChildren(tops.front());
    const int doi = leaves.empty() ? tops.front() : leaves.front();
    std::vector<int> hot;
    for (int row = 0; row < rows; ++row)
        if (brisel_2_9::isNonZero(model().getCellValue(row, doi)))
            hot.push_back(row);
    ASSERT_GE(hot.size(), 2u);

    // The layout's re-target step: the target's rows (here all but the first hot row and those
    // before it), the DOI, the hottest row and its mark.
    model().selectDoiColumn(doi);
    m_pane->setDoi(model().getDoi());
    EXPECT_EQ(model().getDoiColumn(), doi);
    m_pane->setRowWindow(hot.front() + 1, rows);
    m_pane->selectHottestRow(m_view.records());
    const int hottest = largestRow(doi);
    ASSERT_GE(hottest, 0);
    EXPECT_EQ(selectedRows(), (std::vector<int>{hottest}));
    m_pane->setTargetRow(hottest);
    m_pane->updateGrid(false);
    settle(200);
    EXPECT_TRUE(grid().RowIsVisible(hottest));
    EXPECT_FALSE(m_pane->canGoToLargestHotspot()); // already there
    EXPECT_EQ(m_pane->canGoToNextHotspot(), model().findNextHotspot(hottest) >= 0);

    if (const char* path = std::getenv("BRISEL_SUBPANE_SNAPSHOT")) {
        EXPECT_TRUE(capture(*m_frame).SaveFile(path, wxBITMAP_TYPE_PNG));
    }

    // The strip marks rows of both colours.
    brisel_2_9::HeatMap* strip = m_pane->getHeatMap();
    ASSERT_NE(strip, nullptr);
    const wxImage image = renderStrip(*strip);
    int strong = 0, light = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        const wxColour c = colourAt(image, 4, y);
        strong += c == brisel_2_9::HeatMap::inWindowColour();
        light += c == brisel_2_9::HeatMap::outOfWindowColour();
    }
    EXPECT_GT(strong, 0);
    EXPECT_GT(light, 0);
}

TEST_F(SampleSubPane, ANewColumnSetResolvesTheDoiAfreshAndDropsTheOldHotspots)
{
    fillFromSample(m_view.columns());
    const std::vector<int> tops = metricTops();
    ASSERT_GE(tops.size(), 2u);
    // The DOI on the last top-level metric; the new set lacks the first one, which moves it.
    const int doi = tops.back();
    const std::wstring doiName = model().getColumnHierarchy().getPlainInternalName(doi);
    model().selectDoiColumn(doi);
    const vantri_1_4::DoiDescriptor descriptor = model().getDoi();
    ASSERT_TRUE(descriptor.m_bValid);
    m_pane->setDoi(descriptor);
    m_pane->setRowWindow(0, 0);
    m_pane->goToLargestHotspot();
    settle();

    // The update with a new column layout: the columns come from the viewpoint (the view's own
    // columns are the model's).
    ColumnHierarchy reduced = m_view.columns();
    const std::wstring firstName = model().getColumnHierarchy().getPlainInternalName(tops.front());
    ASSERT_TRUE(reduced.removeColumn(reduced.findColumn(firstName)));
    reduced.prepareIndices(false);
    m_pane->saveSelection();
    model().setColumnHierarchy(reduced);
    model().loadData(m_view.records(), m_view.totals());
    m_pane->attachModel();
    m_pane->restoreSelection();
    m_pane->updateGrid(true);
    settle();

    const int moved = model().getColumnHierarchy().findColumn(doiName);
    ASSERT_GE(moved, 0);
    EXPECT_NE(moved, doi);
    EXPECT_EQ(model().getDoiColumn(), moved);
    EXPECT_EQ(model().getLargestHotspot(), largestRow(moved));
    m_pane->goToLargestHotspot();
    EXPECT_EQ(m_pane->getCurrentRow(), largestRow(moved));
    EXPECT_EQ(model().getDoi(), descriptor);

    // A set without the DOI's column: the descriptor names nothing, the model falls back to its
    // first column, and no record of the old columns is read.
    ColumnHierarchy without = m_view.columns();
    ASSERT_TRUE(without.removeColumn(without.findColumn(doiName)));
    without.prepareIndices(false);
    model().setColumnHierarchy(without);
    model().loadData(m_view.records(), m_view.totals());
    m_pane->attachModel();
    m_pane->updateGrid(true);
    EXPECT_EQ(model().getDoiColumn(), 0);
    EXPECT_EQ(model().getLargestHotspot(), largestRow(0));
    if (largestRow(0) < 0) {
        // The view's own column: nothing to move to.
        EXPECT_FALSE(m_pane->canGoToLargestHotspot());
        EXPECT_FALSE(m_pane->canGoToNextHotspot());
        EXPECT_FALSE(m_pane->canGoToPreviousHotspot());
        EXPECT_FALSE(m_pane->canGoToSmallestHotspot());
    }
    m_pane->goToNextHotspot();
    m_pane->goToSmallestHotspot();
    settle();
}
