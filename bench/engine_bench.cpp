// bench_engine: the engine's grouped metric queries against the best plain reader of the same
// data, the stored sums read straight through SQLite's C API into a flat array, on the synthetic
// results of synthetic_result.h in every shape (realistic, sparse, dense, large). Each round runs
// both sides, in turns first, so both see the same load on a shared machine. The engine reads a
// long range on several threads, the reader on one: both sides' wall and CPU time are printed, and
// the ratio the goal holds on (engine / reader, at most 1.5) is the median of the rounds' ratios of
// CPU time, the work each side does; the wall ratio beside it is what a caller waits, parallelism
// included. The report also gives what the same sums cost from the samples once (what a result
// without stored sums pays).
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

constexpr double kGoal = 1.5;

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
    Spent engine, reader;
    double cpuRatio, wallRatio, scanMs;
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
    PairedRounds rounds;
    std::size_t places = 0;
    for (auto _ : state) {
        Spent engine, direct;
        auto runEngine = [&] {
            // The typed form: what the data-view provider reads.
            GroupedMetricColumns out;
            return measure(engine, [&] {
                const bool ok = data->result(0).queryMetrics(query, out) == TN_OK;
                places = out.keys.size();
                return ok;
            });
        };
        auto runReader = [&] {
            return measure(direct, [&] {
                const bool ok = reader.run(kind->readerSql, params, rows) >= 0;
                benchmark::DoNotOptimize(rows.data());
                return ok;
            });
        };
        if (!(rounds.firstSideFirst() ? runEngine() && runReader() : runReader() && runEngine())) {
            state.SkipWithError("the engine's query or the plain reader failed");
            return;
        }
        state.SetIterationTime(engine.wallMs / 1000.0);
        rounds.add(engine, direct);
    }
    if (rounds.rounds() == 0)
        return;
    // What the same sums cost from the samples, once.
    const Clock::time_point start = Clock::now();
    reader.run(kind->scanSql, params, rows);
    const double scan = millisecondsSince(start);
    g_outcomes.push_back({std::string(data->shape().name) + "/" + kind->name, rounds.first(), rounds.second(),
                          rounds.cpuRatio(), rounds.wallRatio(), scan, places});
    state.counters["engine_cpu_ms"] = rounds.first().cpuMs;
    state.counters["reader_ms"] = rounds.second().wallMs;
    state.counters["cpu_ratio"] = rounds.cpuRatio();
    state.counters["places"] = static_cast<double>(places);
}

void printSummary()
{
    std::printf(
        "\nengine / plain reader of the stored sums, medians of paired rounds in ms (wall | CPU of all threads);\n"
        "the ratios are medians of the rounds' ratios, the goal (at most 1.5) holds on CPU time; the last\n"
        "column is the same sums grouped by SQLite from the samples, once:\n");
    for (const Outcome& o : g_outcomes)
        std::printf("  %-34s engine %8.2f | %8.2f  reader %8.2f | %8.2f  ratio CPU %5.2f  wall %5.2f  places %7zu  "
                    "from samples %8.1f ms%s\n",
                    o.name.c_str(), o.engine.wallMs, o.engine.cpuMs, o.reader.wallMs, o.reader.cpuMs, o.cpuRatio,
                    o.wallRatio, o.places, o.scanMs, o.cpuRatio <= kGoal ? "" : "  MISSED");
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
                ->Iterations(roundsAsked > 0 ? roundsAsked
                             : large         ? 5
                                             : 9);
    }
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    return 0;
}
