// The tabular model on the bundled sample results, as the layouts load it: every metric column
// round-trips through a DOI descriptor with the real viewpoint parser, every metric field binds,
// and the bars of time and count columns get their own scales.
#include <gtest/gtest.h>

#include <numeric>

#include "model/model_test_support.h"
#include "model/sample_views.h"
#include "support/fake_grid_control.h"
#include "support/recording_painter.h"

using namespace brisel_test;
using vantri_1_4::Column;
using vantri_1_4::ColumnHierarchy;
using vantri_1_4::DoiDescriptor;

namespace {

class SampleResultTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        m_view = std::make_unique<SampleView>(GetParam());
        ASSERT_TRUE(m_view->ok()) << m_view->error();
        m_view->load(m_model, new FakeGridControl);
        m_model.m_rows = int(m_view->records()->getRecordCount());
        ASSERT_GT(m_model.m_rows, 0);
    }

    int column(const std::wstring& plainName) { return m_model.getColumnHierarchy().findColumn(plainName); }

    std::unique_ptr<SampleView> m_view;
    TestModel m_model;
};

std::string name(const ColumnHierarchy& columns, int c)
{
    const std::wstring plain = columns.getPlainInternalName(c);
    return std::string(plain.begin(), plain.end());
}

} // namespace

TEST_P(SampleResultTest, EveryMetricColumnRoundTripsThroughItsDescriptor)
{
    const ColumnHierarchy& columns = m_model.getColumnHierarchy();
    ASSERT_GE(columns.getColumnCount(), 4);
    std::vector<std::string> undescribed;
    for (int c = 0; c < columns.getColumnCount(); ++c) {
        DoiDescriptor doi;
        if (!m_model.makeDoiForColumn(doi, c)) {
            EXPECT_FALSE(doi.m_bValid);
            undescribed.push_back(name(columns, c));
            continue;
        }
        EXPECT_EQ(m_model.findDoiColumn(doi), c) << name(columns, c);
        // The same through the pane's path: select, describe, set again.
        m_model.selectDoiColumn(c);
        m_model.setDoi(m_model.getDoi());
        EXPECT_EQ(m_model.getDoiColumn(), c) << name(columns, c);
    }
    // In a difference view a top-level metric without sub-metrics becomes a group over its two
    // result columns; the viewpoint gives such metrics one level, which names a result column,
    // so the group itself has no descriptor.
    if (GetParam())
        EXPECT_EQ(undescribed, std::vector<std::string>{"SampleCount:%SelfTime"});
    else
        EXPECT_TRUE(undescribed.empty());
}

TEST_P(SampleResultTest, EveryLeafColumnBindsToAFieldAndGroupsShowTheSumOfTheirLeaves)
{
    const ColumnHierarchy& columns = m_model.getColumnHierarchy();
    const std::vector<int> map = m_model.fieldMapOf(m_view->records());
    // A group may have a field of its own too; its cells are the sums of its leaves all the same.
    for (int c = 0; c < columns.getColumnCount(); ++c) {
        if (!columns.hasChildren(c)) {
            EXPECT_GE(map[std::size_t(c)], 0) << name(columns, c);
        }
    }
    const int cpu = column(L"CPUTime:%SelfTime");
    ASSERT_GE(cpu, 0);
    const std::vector<int> leaves = columns.getBottomLevelChildren(cpu);
    ASSERT_GE(leaves.size(), 2u);
    int counted = 0;
    for (int r = 0; r < m_model.m_rows; ++r) {
        double sum = 0;
        for (int leaf : leaves)
            sum += m_model.getCellValue(r, leaf).toDouble();
        EXPECT_NEAR(m_model.getCellValue(r, cpu).toDouble(), sum, 1e-12) << r;
        counted += sum > 0;
    }
    EXPECT_GT(counted, 0) << "the function has samples";
}

INSTANTIATE_TEST_SUITE_P(Modes, SampleResultTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Difference" : "Single";
                         });

TEST(SampleResultBars, TimeColumnsShareOneScaleAndTheSampleCountHasItsOwn)
{
    SampleView view(false);
    ASSERT_TRUE(view.ok()) << view.error();
    TestModel model;
    view.load(model, new FakeGridControl);
    model.m_rows = int(view.records()->getRecordCount());
    ColumnHierarchy& columns = model.getColumnHierarchy();
    for (int c = 0; c < columns.getColumnCount(); ++c)
        columns.get(c)->m_format = L"Bar";
    model.setRowWindow(0, 0);
    model.computeColumnExtremes();

    const int cpu = columns.findColumn(L"CPUTime:%SelfTime");
    const int effective = columns.findColumn(L"CPUTime:%SelfTime:EffectiveTime");
    const int spin = columns.findColumn(L"CPUTime:%SelfTime:SpinTime");
    const int samples = columns.findColumn(L"SampleCount:%SelfTime");
    ASSERT_TRUE(cpu >= 0 && effective >= 0 && spin >= 0 && samples >= 0);

    // The rows of the greatest CPU time and of the greatest sample count.
    const auto greatestRow = [&](int c) {
        int best = -1;
        for (int r = 0; r < model.m_rows; ++r)
            if (best < 0 || model.getCellValue(r, c).toDouble() > model.getCellValue(best, c).toDouble())
                best = r;
        return best;
    };
    const int cpuRow = greatestRow(cpu), samplesRow = greatestRow(samples);
    const double cpuMax = model.getCellValue(cpuRow, cpu).toDouble();
    ASSERT_GT(cpuMax, 0.0);
    ASSERT_GT(model.getCellValue(samplesRow, samples).toDouble(), 1.0) << "counts and seconds differ in scale";

    const ulmo::rectangle<double> cell{0, 0, 204, 20};
    const double area = cell.width() - 2 * vantri_1_4::Formatter::kPadding;
    const auto barLength = [&](int row, int c) {
        RecordingPainter painter;
        bool drawDefault = true;
        model.DrawCell(painter, cell, row, c, 0, drawDefault);
        double length = 0;
        for (const auto& call : painter.calls("FillRect"))
            length += call.numbers[2] - call.numbers[0];
        return length;
    };
    EXPECT_NEAR(barLength(cpuRow, cpu), area, 1e-9);         // the greatest time fills the bar
    EXPECT_NEAR(barLength(samplesRow, samples), area, 1e-9); // so does the greatest count
    for (int c : {effective, spin}) {
        const double value = model.getCellValue(cpuRow, c).toDouble();
        EXPECT_NEAR(barLength(cpuRow, c), area * value / cpuMax, 1e-9) << name(columns, c);
    }
    const double samplesAtCpuRow = model.getCellValue(cpuRow, samples).toDouble();
    const double samplesMax = model.getCellValue(samplesRow, samples).toDouble();
    EXPECT_NEAR(barLength(cpuRow, samples), area * samplesAtCpuRow / samplesMax, 1e-9);

    // The hotspots of the CPU time start at the same row.
    model.selectDoiColumn(cpu);
    model.computeHotspotRows();
    EXPECT_EQ(model.getLargestHotspot(), cpuRow);
}
