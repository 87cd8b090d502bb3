// bench_engine: the engine's grouped metric queries against the best plain reader of the same
// data, the stored sums read straight through SQLite's C API into a flat array, on the synthetic
// results of synthetic_result.h in every shape (realistic, sparse, dense, large). Each round runs
// both sides, in turns first, so both see the same load on a shared machine; the report ends with
// the median of the rounds' ratios, and with what the same sums cost from the samples once (what
// a result without stored sums pays).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "direct_sqlite.h"
#include "synthetic_result.h"

namespace {

using namespace tarn_1_18;
using namespace brisel_bench;
using Clock = std::chrono::steady_clock;

struct QueryKind {
    const char* name;
    const char* readerSql;
    const char* scanSql;
    bool byRange; // parameters: the big function's range; else the source file (or none)
    group_by_t groupBy;
};

const QueryKind kQueries[] = {
    {"byAddress", kStoredByAddressSql, kByAddressSql, true, GB_ADDRESS},
    {"byLineOfFunction", kStoredLineInRangeSql, kLineInRangeSql, true, GB_LINE},
    {"byLineOfFile", kStoredLineInFileSql, kLineInFileSql, false, GB_LINE},
    {"byModule", kStoredByModuleSql, kByModuleSql, false, GB_MODULE},
};

struct Outcome {
    std::string name;
    double engineMs, readerMs, ratio, scanMs;
    std::size_t places;
};
std::vector<Outcome> g_outcomes;

std::vector<std::unique_ptr<SyntheticResults>> g_results;

MetricQuery engineQuery(const SyntheticResults& data, const QueryKind& kind)
{
    MetricQuery query;
    query.groupBy = kind.groupBy;
    if (kind.byRange)
        query.ranges = {data.range()};
    else if (kind.groupBy == GB_LINE)
        query.sourceFileId = data.sourceFileId();
    return query;
}

std::vector<std::int64_t> parameters(const SyntheticResults& data, const QueryKind& kind)
{
    if (kind.byRange)
        return {data.range().moduleId, static_cast<std::int64_t>(data.range().start),
                static_cast<std::int64_t>(data.range().end)};
    if (kind.groupBy == GB_LINE)
        return {data.sourceFileId()};
    return {};
}

void compare(benchmark::State& state, const SyntheticResults* data, const QueryKind* kind)
{
    DirectSqlite reader(data->databaseFile());
    const MetricQuery query = engineQuery(*data, *kind);
    const std::vector<std::int64_t> params = parameters(*data, *kind);
    std::vector<RawRow> rows;
    std::vector<double> ratios;
    double engineTotal = 0, readerTotal = 0;
    std::size_t places = 0;
    for (auto _ : state) {
        double engine = 0, direct = 0;
        auto runEngine = [&] {
            // The typed form: what the data-view provider reads.
            GroupedMetricColumns out;
            const Clock::time_point start = Clock::now();
            const bool ok = data->result(0).queryMetrics(query, out) == TN_OK;
            engine = millisecondsSince(start);
            places = out.keys.size();
            return ok;
        };
        auto runReader = [&] {
            const Clock::time_point start = Clock::now();
            const bool ok = reader.run(kind->readerSql, params, rows) >= 0;
            benchmark::DoNotOptimize(rows.data());
            direct = millisecondsSince(start);
            return ok;
        };
        const bool engineFirst = ratios.size() % 2 == 0;
        if (!(engineFirst ? runEngine() && runReader() : runReader() && runEngine())) {
            state.SkipWithError("the engine's query or the plain reader failed");
            return;
        }
        state.SetIterationTime(engine / 1000.0);
        engineTotal += engine;
        readerTotal += direct;
        ratios.push_back(direct > 0 ? engine / direct : 0);
    }
    if (ratios.empty())
        return;
    // What the same sums cost from the samples, once.
    const Clock::time_point start = Clock::now();
    reader.run(kind->scanSql, params, rows);
    const double scan = millisecondsSince(start);
    const double n = static_cast<double>(ratios.size());
    g_outcomes.push_back({std::string(data->shape().name) + "/" + kind->name, engineTotal / n, readerTotal / n,
                          median(ratios), scan, places});
    state.counters["reader_ms"] = readerTotal / n;
    state.counters["ratio"] = median(ratios);
    state.counters["places"] = static_cast<double>(places);
}

void printSummary()
{
    std::printf("\nengine / plain reader of the stored sums, median of paired rounds (goal: at most 1.5); the last\n"
                "column is the same sums grouped by SQLite from the samples, once:\n");
    for (const Outcome& o : g_outcomes)
        std::printf("  %-36s engine %9.2f ms  reader %9.2f ms  ratio %5.2f  places %8zu  from samples %9.1f ms\n",
                    o.name.c_str(), o.engineMs, o.readerMs, o.ratio, o.places, o.scanMs);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    for (const SyntheticShape& shape : {kRealistic, kSparse, kDense, kLargeSparse, kLarge}) {
        auto data = std::make_unique<SyntheticResults>();
        if (!data->create("bench_engine", 1, shape))
            return 1;
        g_results.push_back(std::move(data));
    }
    // BRISEL_BENCH_ROUNDS sets the rounds of every comparison, e.g. to profile one case.
    const char* roundsSet = std::getenv("BRISEL_BENCH_ROUNDS");
    const int roundsAsked = roundsSet ? std::atoi(roundsSet) : 0;
    for (const auto& data : g_results) {
        const bool large = data->shape().instructions >= 1000000;
        for (const QueryKind& kind : kQueries)
            benchmark::RegisterBenchmark((std::string(data->shape().name) + "/" + kind.name).c_str(), compare,
                                         data.get(), &kind)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(roundsAsked > 0 ? roundsAsked : large ? 5 : 9);
    }
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    return 0;
}
