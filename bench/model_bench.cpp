// bench_model: what the tabular grid model pays when new data arrive for a large view: loadData
// (field binding and column totals), then the column extremes and the hotspot records over every
// row, as the sub-pane runs them after a load. The yardstick is the bare loop that reads every cell
// of the same record set once through its fields. The record set is the provider's own table
// record set: 100,000 records of four metric fields (two times, two counts), a third of the cells
// zero. Each round runs both sides, in turns first; the program ends with the median ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "core/variant_utils.h"
#include "model/model_tabular.h"
#include "quor/field_naming.h"
#include "quor/table.h"

namespace {

using brisel_bench::median;
using brisel_bench::millisecondsSince;
using olmix2::sptr_t;
using olmix2::variant_t;
using quor4_2::IRecordSet;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kRecords = 100000;
constexpr int kRounds = 15;

struct Metric {
    const wchar_t* path;
    quor4_2::field_type_t type;
};
const Metric kMetrics[] = {
    {L"EffectiveTime", quor4_2::FT_TIME},
    {L"SpinTime", quor4_2::FT_TIME},
    {L"SampleCount", quor4_2::FT_COUNT},
    {L"InstructionsRetired", quor4_2::FT_COUNT},
};

class BenchModel : public brisel_2_9::ModelTabular {
public:
    int getDataRowCount() const override { return m_rows; }
    bool isNonMetricColumn(int) const override { return false; }
    void addViewColumns(ColumnHierarchy&) override {}

    int m_rows = 0;
};

// A fixed pseudo-random sequence, so every run measures the same cells.
std::uint64_t next(std::uint64_t& state)
{
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 33;
}

sptr_t<IRecordSet> makeRecords(std::size_t records)
{
    auto table = std::make_shared<quor4_2::detail::Table>();
    table->recordCount = records;
    std::uint64_t state = 42;
    for (const Metric& m : kMetrics) {
        quor4_2::detail::Column column;
        column.name = m.path;
        column.type = m.type;
        column.values.reserve(records);
        for (std::size_t r = 0; r < records; ++r) {
            const std::uint64_t draw = next(state);
            if (draw % 3 == 0)
                column.values.emplace_back(m.type == quor4_2::FT_TIME ? variant_t(0.0) : variant_t(0ll));
            else if (m.type == quor4_2::FT_TIME)
                column.values.emplace_back(double(draw % 100000) / 1000.0);
            else
                column.values.emplace_back(static_cast<long long>(draw % 5000));
        }
        table->columns.push_back(std::move(column));
    }
    return quor4_2::detail::makeRecordSet(table);
}

vantri_1_4::ColumnHierarchy makeColumns()
{
    vantri_1_4::ColumnHierarchy columns;
    for (const Metric& m : kMetrics) {
        const std::wstring name = std::wstring(m.path) + L":" + quor4_2::naming::kSelfTime;
        columns.insertColumn(columns.getColumnCount(), {m.path}, {name}, m.type, {L"Bar"}, vantri_1_4::Column::ADD_NEW,
                             quor4_2::naming::columnName(m.path, -1), true, {vantri_1_4::Column::KIND_SELF_TIME});
    }
    return columns;
}

struct Outcome {
    double modelMs = 0, bareMs = 0, ratio = 0;
    bool done = false;
} g_outcome;

// The yardstick: every cell read once, each field fetched once.
double readEveryCell(const sptr_t<IRecordSet>& records)
{
    double sum = 0;
    for (std::size_t f = 0; f < records->getFieldCount(); ++f) {
        const sptr_t<quor4_2::IField> field = records->getField(f);
        for (std::size_t r = 0; r < records->getRecordCount(); ++r) {
            const variant_t v = field->getValue(r);
            if (brisel_2_9::isNonZero(v))
                sum += v.toDouble();
        }
    }
    return sum;
}

void loadAndCompute(benchmark::State& state)
{
    const sptr_t<IRecordSet> records = makeRecords(kRecords);
    const sptr_t<IRecordSet> totals = makeRecords(1);
    BenchModel model;
    model.setColumnHierarchy(makeColumns());
    model.m_rows = int(records->getRecordCount());
    model.setRowWindow(0, 0);
    model.selectDoiColumn(0);

    std::vector<double> ratios;
    double modelTotal = 0, bareTotal = 0, loadTotal = 0, extremesTotal = 0;
    for (auto _ : state) {
        double modelMs = 0, bareMs = 0;
        const auto runModel = [&] {
            const Clock::time_point start = Clock::now();
            model.loadData(records, totals);
            loadTotal += millisecondsSince(start);
            const Clock::time_point extremes = Clock::now();
            model.computeColumnExtremes();
            extremesTotal += millisecondsSince(extremes);
            model.computeHotspotRows();
            modelMs = millisecondsSince(start);
            benchmark::DoNotOptimize(model.getLargestHotspot());
        };
        const auto runBare = [&] {
            const Clock::time_point start = Clock::now();
            benchmark::DoNotOptimize(readEveryCell(records));
            bareMs = millisecondsSince(start);
        };
        if (ratios.size() % 2 == 0) {
            runModel();
            runBare();
        } else {
            runBare();
            runModel();
        }
        state.SetIterationTime(modelMs / 1000.0);
        modelTotal += modelMs;
        bareTotal += bareMs;
        ratios.push_back(bareMs > 0 ? modelMs / bareMs : 0);
    }
    if (model.getLargestHotspot() < 0) {
        state.SkipWithError("the model found no hotspot");
        return;
    }
    const double n = double(ratios.size());
    g_outcome = Outcome{modelTotal / n, bareTotal / n, median(ratios), true};
    // Where the model's time goes: the rest of it is the hotspot records.
    state.counters["load_ms"] = loadTotal / n;
    state.counters["extremes_ms"] = extremesTotal / n;
    state.counters["bare_ms"] = g_outcome.bareMs;
    state.counters["ratio"] = g_outcome.ratio;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RegisterBenchmark("loadDataExtremesHotspots", loadAndCompute)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(kRounds);
    benchmark::RunSpecifiedBenchmarks();
    if (g_outcome.done)
        std::printf("\nmodel (loadData + computeColumnExtremes + computeHotspotRows) / bare loop reading every cell "
                    "once, %zu records of %zu metric fields, median of %d paired rounds (goal: under 3):\n"
                    "  model %8.2f ms  bare loop %8.2f ms  ratio %.2f\n",
                    kRecords, std::size(kMetrics), kRounds, g_outcome.modelMs, g_outcome.bareMs, g_outcome.ratio);
    benchmark::Shutdown();
    return 0;
}
