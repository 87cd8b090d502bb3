// bench_engine: the engine's grouped metric queries against the best plain reader of the same
// data, the stored sums read straight through SQLite's C API into a flat array, on the synthetic
// results of synthetic_result.h in every shape (realistic, sparse, dense, large, and one with a
// sampled place at every instruction). Each round runs both sides, in turns first, so both see the
// same load on a shared machine. The engine reads a long range on several threads, the reader on
// one: both sides' wall and CPU time are printed, and the engine's CPU time on one thread beside
// them (the same query and plan, oneTBB held to the calling thread), the work without its workers'
// waiting. The ratio the goal holds on (engine / reader, at most 1.5) is the median of the rounds'
// ratios of that work; the ratio of CPU time is what the machine pays, the wall ratio what a caller
// waits, parallelism included. The report also gives what the same sums cost from the samples once
// (what a result without stored sums pays).
//
// Then the empty answer: the one-thread function's query for another thread, which has samples in
// the result but none there, against the same query for the thread that has millions there. An
// answer with nothing in it must not cost more than one with a million places (at most 1), however
// the engine makes sure that nothing is missing.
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

constexpr double kEmptyGoal = 1.0;

struct Outcome {
    std::string name;
    Spent engine, reader;
    double cpuRatio, workRatio, wallRatio, scanMs;
    std::size_t places;
};
std::vector<Outcome> g_outcomes;

struct EmptyOutcome {
    std::string name;
    Spent empty, answered;
    double cpuRatio, workRatio, wallRatio;
    std::size_t places;
};
std::vector<EmptyOutcome> g_emptyOutcomes;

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
            return measureWithOneThread(engine, [&] {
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
                          rounds.cpuRatio(), rounds.workRatio(), rounds.wallRatio(), scan, places});
    state.counters["engine_cpu_ms"] = rounds.first().cpuMs;
    state.counters["engine_1thread_cpu_ms"] = rounds.first().oneThreadCpuMs;
    state.counters["reader_ms"] = rounds.second().wallMs;
    state.counters["work_ratio"] = rounds.workRatio();
    state.counters["places"] = static_cast<double>(places);
}

// The query of the one-thread function for a thread without samples there against the same query
// for the thread that has them all.
void compareEmptyAnswer(benchmark::State& state, const SyntheticResults* data, const QueryKind* kind)
{
    const std::vector<ThreadInfo>& threads = data->result(0).getThreads();
    if (threads.size() < 2) {
        state.SkipWithError("the result has fewer than two threads");
        return;
    }
    // The writer adds the threads in order; the first one holds the function's samples.
    MetricQuery emptyQuery = engineQuery(*data, *kind);
    emptyQuery.threadIds = {threads[1].id};
    MetricQuery answeredQuery = engineQuery(*data, *kind);
    answeredQuery.threadIds = {threads[0].id};
    PairedRounds rounds;
    std::size_t places = 0;
    for (auto _ : state) {
        Spent empty, answered;
        auto run = [&](const MetricQuery& query, Spent& spent, bool wantEmpty) {
            GroupedMetricColumns out;
            return measureWithOneThread(spent, [&] {
                const bool ok = data->result(0).queryMetrics(query, out) == TN_OK && out.keys.empty() == wantEmpty;
                if (!wantEmpty)
                    places = out.keys.size();
                return ok;
            });
        };
        auto runEmpty = [&] { return run(emptyQuery, empty, true); };
        auto runAnswered = [&] { return run(answeredQuery, answered, false); };
        if (!(rounds.firstSideFirst() ? runEmpty() && runAnswered() : runAnswered() && runEmpty())) {
            state.SkipWithError("a query failed, or the other thread's answer was not empty");
            return;
        }
        state.SetIterationTime(empty.wallMs / 1000.0);
        rounds.add(empty, answered);
    }
    if (rounds.rounds() == 0)
        return;
    g_emptyOutcomes.push_back({std::string(data->shape().name) + "/" + kind->name, rounds.first(), rounds.second(),
                               rounds.cpuRatio(), rounds.workRatio(), rounds.wallRatio(), places});
    state.counters["empty_ms"] = rounds.first().wallMs;
    state.counters["answered_ms"] = rounds.second().wallMs;
    state.counters["work_ratio"] = rounds.workRatio();
}

void printSummary()
{
    std::printf(
        "\nengine / plain reader of the stored sums, medians of paired rounds in ms (wall | CPU of all threads, and\n"
        "the engine's CPU with oneTBB held to one thread: the same plan without the workers' waiting); the ratios\n"
        "are medians of the rounds' ratios, the goal (at most %.1f) holds on the work (one-thread CPU); the last\n"
        "column is the same sums grouped by SQLite from the samples, once:\n",
        kGoal);
    for (const Outcome& o : g_outcomes)
        std::printf("  %-36s engine %s  reader %s  ratio work %5.2f  CPU %5.2f  wall %5.2f  places %7zu  "
                    "from samples %8.1f ms%s\n",
                    o.name.c_str(), figures(o.engine).c_str(), figures(o.reader).c_str(), o.workRatio, o.cpuRatio,
                    o.wallRatio, o.places, o.scanMs, o.workRatio <= kGoal ? "" : "  MISSED");
    if (g_emptyOutcomes.empty())
        return;
    std::printf("\nan empty answer: the function whose samples are all of one thread, queried for another thread\n"
                "that has samples elsewhere only / the same query for the sampled thread; medians in ms as above,\n"
                "the goal (at most %.1f) holds on the work:\n",
                kEmptyGoal);
    for (const EmptyOutcome& o : g_emptyOutcomes)
        std::printf("  %-36s empty %s  answered %s  ratio work %5.2f  CPU %5.2f  wall %5.2f  places %7zu%s\n",
                    o.name.c_str(), figures(o.empty).c_str(), figures(o.answered).c_str(), o.workRatio, o.cpuRatio,
                    o.wallRatio, o.places, o.workRatio <= kEmptyGoal ? "" : "  MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    for (const SyntheticShape& shape : {kRealistic, kSparse, kDense, kLargeSparse, kLarge, kEveryPlace}) {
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
    for (const auto& data : g_results)
        if (data->shape().oneThread)
            for (const QueryKind& kind : kQueries)
                // The sums of binaries are not checked against the samples: no empty-answer case.
                if (kind.groupBy != GB_MODULE)
                    benchmark::RegisterBenchmark(
                        (std::string("emptyAnswer/") + data->shape().name + "/" + kind.name).c_str(),
                        compareEmptyAnswer, data.get(), &kind)
                        ->Unit(benchmark::kMillisecond)
                        ->UseManualTime()
                        ->Iterations(roundsAsked > 0 ? roundsAsked : 5);
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    return 0;
}
