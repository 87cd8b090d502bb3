// bench_model: what the assembly view's grid model pays when new data arrive for a large view:
// loadData (field binding and column totals), then the column extremes and the hotspot records
// over every row, as the sub-pane runs them after a load. The data are the ones the provider
// really builds for the 100k-instruction function of the dense synthetic result (synthetic_result.h):
// the view's records, the metric query linked onto them (AggregatedRS, its metric columns borrowed
// from the query's typed columns), the totals by module and the viewpoint parser's default columns.
// The yardstick is the bare loop that reads every cell of the metric fields the model binds, once,
// through the same record set's fields, on one thread. The model reads long columns on several
// threads: both sides' wall and CPU time are printed, and the model's CPU time on one thread (the
// same passes, oneTBB held to the calling thread: the work without the workers' waiting); the goal
// (model / bare loop under 3) holds on the median of the rounds' ratios of that work. Each round
// runs both sides, in turns first.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "core/variant_utils.h"
#include "function_providers.h"
#include "model/model_assembly.h"
#include "synthetic_result.h"
#include "vantri/storage_parser.h"

namespace {

using namespace brisel_bench;
using olmix2::sptr_t;
using olmix2::variant_t;
using quor4_2::IRecordSet;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 15;

// What the assembly layout hands the model.
struct ViewData {
    sptr_t<quor4_2::ITarget> target;
    sptr_t<IRecordSet> base;
    sptr_t<IRecordSet> records;
    sptr_t<IRecordSet> totals;
    vantri_1_4::ColumnHierarchy columns;
};

bool loadViewData(const SyntheticResults& results, ViewData& out, std::string& error)
{
    const tarn_1_18::Result& result = results.result(0);
    const std::wstring path = std::wstring(L"function:") + kFunctionName;
    sptr_t<quor4_2::IDataProvider> provider;
    sptr_t<quor4_2::IRecordSetProvider> sets;
    if (!makeFunctionProviders(result, path, out.target, provider, sets)) {
        error = "no target or provider for the function";
        return false;
    }
    if (viewRecords(*provider, quor4_2::kInstructionLevel, out.base) != quor4_2::QR_OK || !out.base) {
        error = "no view records";
        return false;
    }
    const std::int64_t module = result.getModules().front().id;
    const ViewCase assembly{quor4_2::kInstructionLevel, L"rva", true, out.base, {}, {}};
    sptr_t<quor4_2::AggregatedRS> linked;
    if (buildRecords(makeQuery(*sets, path, assembly, {{quor4_2::kModuleLevel, variant_t(module)}}), out.base, true,
                     linked) != quor4_2::QR_OK) {
        error = "the metric query failed";
        return false;
    }
    out.records = sptr_t<IRecordSet>(linked.get());
    const ViewCase byModule{quor4_2::kModuleLevel, L"bin_name", false, nullptr, {}, {}};
    const sptr_t<quor4_2::IRecordSetQuery> totals = makeQuery(*sets, path, byModule, {});
    if (!totals ||
        totals->execute(out.totals, sptr_t<quor4_2::IProgress>(new BenchProgress), false) != quor4_2::QR_OK) {
        error = "the totals query failed";
        return false;
    }
    vantri_1_4::StorageParser parser;
    if (!parser.addResult(&result) || !parser.load(L"bench", false) ||
        !parser.getColumnLayout(out.columns, std::wstring())) {
        error = "the viewpoint parser gave no columns";
        return false;
    }
    return true;
}

struct Outcome {
    Spent model, bare;
    double cpuRatio = 0, workRatio = 0, wallRatio = 0;
    std::size_t rows = 0, records = 0, fields = 0;
    bool done = false;
} g_outcome;

// The yardstick: every cell of the given fields read once, each field fetched once.
double readEveryCell(const sptr_t<IRecordSet>& records, const std::vector<int>& fields)
{
    double sum = 0;
    for (const int f : fields) {
        const sptr_t<quor4_2::IField> field = records->getField(std::size_t(f));
        for (std::size_t r = 0; r < records->getRecordCount(); ++r) {
            const variant_t v = field->getValue(r);
            if (brisel_2_9::isNonZero(v))
                sum += v.toDouble();
        }
    }
    return sum;
}

void loadAndCompute(benchmark::State& state, const ViewData* data)
{
    brisel_2_9::ModelAssembly model;
    model.setData(data->base, data->target);
    model.setColumnHierarchy(data->columns);
    model.setRowWindow(0, 0);
    // The metric fields the model binds: the yardstick reads those.
    std::vector<int> map;
    model.buildFieldColumnMap(map, data->records);
    std::vector<int> fields;
    for (std::size_t column = 0; column < map.size(); ++column)
        if (map[column] >= 0 && !model.isNonMetricColumn(int(column)))
            fields.push_back(map[column]);
    std::sort(fields.begin(), fields.end());
    fields.erase(std::unique(fields.begin(), fields.end()), fields.end());

    PairedRounds rounds;
    double loadTotal = 0, extremesTotal = 0;
    int modelRuns = 0;
    bool doiChosen = false;
    for (auto _ : state) {
        Spent modelSpent, bareSpent;
        const auto runModel = [&] {
            return measureWithOneThread(modelSpent, [&] {
                ++modelRuns;
                const Clock::time_point start = Clock::now();
                model.loadData(data->records, data->totals);
                loadTotal += millisecondsSince(start);
                const Clock::time_point extremes = Clock::now();
                model.computeColumnExtremes();
                extremesTotal += millisecondsSince(extremes);
                model.computeHotspotRows();
                benchmark::DoNotOptimize(model.getLargestHotspot());
                return true;
            });
        };
        const auto runBare = [&] {
            return measure(bareSpent, [&] {
                benchmark::DoNotOptimize(readEveryCell(data->records, fields));
                return true;
            });
        };
        if (rounds.firstSideFirst())
            runModel() && runBare();
        else
            runBare() && runModel();
        if (!doiChosen) {
            // The first metric column, once the fields are bound.
            for (int column = 0; column < int(map.size()) && !doiChosen; ++column)
                doiChosen = map[std::size_t(column)] >= 0 && !model.isNonMetricColumn(column) &&
                            model.selectDoiColumn(column) >= 0;
        }
        state.SetIterationTime(modelSpent.wallMs / 1000.0);
        rounds.add(modelSpent, bareSpent);
    }
    if (fields.empty() || model.getLargestHotspot() < 0) {
        state.SkipWithError("the model bound no metric field or found no hotspot");
        return;
    }
    g_outcome = Outcome{rounds.first(),
                        rounds.second(),
                        rounds.cpuRatio(),
                        rounds.workRatio(),
                        rounds.wallRatio(),
                        std::size_t(model.getDataRowCount()),
                        data->records->getRecordCount(),
                        fields.size(),
                        true};
    // Where the model's time goes: the rest of it is the hotspot records.
    const double n = double(modelRuns);
    state.counters["load_ms"] = loadTotal / n;
    state.counters["extremes_ms"] = extremesTotal / n;
    state.counters["bare_ms"] = g_outcome.bare.wallMs;
    state.counters["work_ratio"] = g_outcome.workRatio;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SyntheticResults results;
    if (!results.create("bench_model", 1, kDense))
        return 1;
    ViewData data;
    std::string error;
    if (!loadViewData(results, data, error)) {
        std::fprintf(stderr, "bench_model: %s\n", error.c_str());
        return 1;
    }
    benchmark::RegisterBenchmark("loadDataExtremesHotspots", loadAndCompute, &data)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(kRounds);
    benchmark::RunSpecifiedBenchmarks();
    if (g_outcome.done)
        std::printf("\nassembly model (loadData + computeColumnExtremes + computeHotspotRows) / bare loop reading "
                    "every cell\nof the bound metric fields once; %zu rows over %zu records of the provider's linked "
                    "record set,\n%zu metric fields; medians of %d paired rounds in ms (wall | CPU of all threads, "
                    "and the model's CPU\nwith oneTBB held to one thread: the same passes without the workers' "
                    "waiting), medians of the rounds'\nratios; the goal (under 3) holds on the work (one-thread "
                    "CPU), as the model reads long columns on\nseveral threads:\n"
                    "  model %s  bare loop %s  ratio work %.2f  CPU %.2f  wall %.2f%s\n",
                    g_outcome.rows, g_outcome.records, g_outcome.fields, kRounds, figures(g_outcome.model).c_str(),
                    figures(g_outcome.bare).c_str(), g_outcome.workRatio, g_outcome.cpuRatio, g_outcome.wallRatio,
                    g_outcome.workRatio < 3 ? "" : "  MISSED");
    benchmark::Shutdown();
    return 0;
}
