// The model's passes over long columns, which read their rows in pieces on oneTBB's workers: the
// hotspots, the extremes and the hottest row come out as a pass in one piece finds them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/variant_utils.h"
#include "model/model_test_support.h"
#include "model/value_order.h"

using namespace brisel_test;
using vantri_1_4::ColumnHierarchy;

namespace {

// First row of the greatest counting value and last row of the least, row by row: what the
// hotspot records and the hottest row must come to however the rows are read.
struct Expected {
    int largest = -1, smallest = -1;
    olmix2::variant_t greatest, least;
};

Expected scanOneByOne(const brisel_2_9::ModelTabular& model, int column, int first, int end)
{
    Expected e;
    for (int r = first; r < end; ++r) {
        const olmix2::variant_t v = model.getCellValue(r, column);
        if (!brisel_2_9::isNonZero(v))
            continue;
        if (e.largest < 0 || brisel_2_9::valueGreater(v, e.greatest)) {
            e.largest = r;
            e.greatest = v;
        }
        if (e.smallest < 0 || brisel_2_9::valueLess(v, e.least) || brisel_2_9::valuesEqual(v, e.least)) {
            e.smallest = r;
            e.least = v;
        }
    }
    return e;
}

} // namespace

TEST(LongColumns, PassesInPiecesFindTheRowsOfAPassInOne)
{
    // Enough rows to be read in pieces side by side; small values, so that equal values and zeros
    // fall in every piece, and the greatest and least sums come again far apart.
    constexpr int kRows = 50000;
    std::vector<olmix2::variant_t> x, y, other;
    std::uint32_t seed = 12345;
    const auto next = [&seed](int below) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<long long>((seed >> 16) % unsigned(below));
    };
    for (int r = 0; r < kRows; ++r) {
        x.emplace_back(next(6));
        y.emplace_back(next(6));
        other.emplace_back(next(9));
    }
    for (int r : {7, 41000}) { // the greatest sum, twice: the first row counts
        x[std::size_t(r)] = olmix2::variant_t(20ll);
        y[std::size_t(r)] = olmix2::variant_t(20ll);
    }
    for (int r : {3, 9000, 49999}) // the greatest value of the other record set, three times
        other[std::size_t(r)] = olmix2::variant_t(50ll);

    TestModel model;
    ColumnHierarchy columns;
    addMetric(columns, L"G:X", quor4_2::FT_COUNT);
    addMetric(columns, L"G:Y", quor4_2::FT_COUNT);
    model.setColumnHierarchy(columns);
    MemoryRecordSet* data = new MemoryRecordSet;
    data->add(L"G:X", quor4_2::FT_COUNT, x).add(L"G:Y", quor4_2::FT_COUNT, y);
    model.m_rows = kRows;
    model.loadData(share(data), nullptr);
    ColumnHierarchy& tree = model.getColumnHierarchy();
    const int group = tree.findColumn(L"G:%SelfTime");
    const int cx = tree.findColumn(L"G:%SelfTime:X");
    ASSERT_GE(group, 0);
    ASSERT_GE(cx, 0);

    struct Window {
        int first, count, end;
    };
    for (const Window w : {Window{0, 0, kRows}, Window{8000, 33000, 41000}, Window{8193, 40000, 48193}}) {
        SCOPED_TRACE(testing::Message() << "window from " << w.first);
        model.setRowWindow(w.first, w.count);
        model.computeStatistics();
        model.selectDoiColumn(group);
        const Expected sums = scanOneByOne(model, group, w.first, w.end);
        EXPECT_EQ(model.getLargestHotspot(), sums.largest);
        EXPECT_EQ(model.getSmallestHotspot(), sums.smallest);
        model.selectDoiColumn(cx);
        const Expected own = scanOneByOne(model, cx, w.first, w.end);
        EXPECT_EQ(model.getLargestHotspot(), own.largest);
        EXPECT_EQ(model.getSmallestHotspot(), own.smallest);

        // The extremes are of all rows, whatever the window.
        const Expected all = scanOneByOne(model, group, 0, kRows);
        EXPECT_EQ(tree.get(group)->m_greatest, all.greatest);
        EXPECT_EQ(tree.get(group)->m_least, all.least);
        EXPECT_EQ(tree.get(cx)->m_greatest, all.greatest);

        MemoryRecordSet* filtered = new MemoryRecordSet;
        filtered->add(L"G:X", quor4_2::FT_COUNT, other);
        const olmix2::sptr_t<quor4_2::IRecordSet> records = share(filtered);
        int expected = -1;
        for (int r = w.first; r < w.end && expected < 0; ++r)
            if (other[std::size_t(r)] == olmix2::variant_t(50ll))
                expected = r;
        EXPECT_EQ(model.findGreatestRow(records, model.fieldMapOf(records), group, w.first, w.end), expected);
    }
    EXPECT_EQ(scanOneByOne(model, group, 0, kRows).largest, 7);
}
