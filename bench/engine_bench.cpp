// bench_engine: the engine's grouped metric queries on one large function against the same
// GROUP BY run directly in SQLite on the same result.db (the synthetic result of
// synthetic_result.h, written once per run). At the end the program prints the engine-to-SQLite
// time ratio of each query.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "direct_sqlite.h"
#include "synthetic_result.h"

namespace {

using namespace tarn_1_18;
using namespace brisel_bench;

SyntheticResults g_data;

const Result& result()
{
    return g_data.result(0);
}

void runEngine(benchmark::State& state, const MetricQuery& query)
{
    GroupedMetrics out;
    for (auto _ : state) {
        if (result().queryMetrics(query, out) != TN_OK) {
            state.SkipWithError("queryMetrics failed");
            return;
        }
        benchmark::DoNotOptimize(out.rows.data());
    }
    // Grouped rows; the direct runs count SQL rows (one per place and metric).
    state.counters["rows"] = static_cast<double>(out.rows.size());
}

void runSqlite(benchmark::State& state, const char* sql, const std::vector<std::int64_t>& parameters)
{
    DirectSqlite db(g_data.databaseFile(0));
    std::vector<RawRow> rows;
    long count = 0;
    for (auto _ : state) {
        if ((count = db.run(sql, parameters, rows)) < 0) {
            state.SkipWithError("SQLite query failed");
            return;
        }
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = static_cast<double>(count);
}

std::vector<std::int64_t> rangeParameters()
{
    return {g_data.range().moduleId, static_cast<std::int64_t>(g_data.range().start),
            static_cast<std::int64_t>(g_data.range().end)};
}

void engineByAddress(benchmark::State& state)
{
    runEngine(state, {GB_ADDRESS, {g_data.range()}, 0, {}, {}});
}
void sqliteByAddress(benchmark::State& state)
{
    runSqlite(state, kByAddressSql, rangeParameters());
}
void engineByLineOfFunction(benchmark::State& state)
{
    runEngine(state, {GB_LINE, {g_data.range()}, 0, {}, {}});
}
void sqliteByLineOfFunction(benchmark::State& state)
{
    runSqlite(state, kLineInRangeSql, rangeParameters());
}
void engineByLineOfFile(benchmark::State& state)
{
    runEngine(state, {GB_LINE, {}, g_data.sourceFileId(), {}, {}});
}
void sqliteByLineOfFile(benchmark::State& state)
{
    runSqlite(state, kLineInFileSql, {g_data.sourceFileId()});
}

// The pairs whose ratio the report ends with: engine first, SQLite second.
const std::pair<const char*, const char*> kPairs[] = {
    {"engineByAddress", "sqliteByAddress"},
    {"engineByLineOfFunction", "sqliteByLineOfFunction"},
    {"engineByLineOfFile", "sqliteByLineOfFile"},
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                m_times[run.run_name.function_name] = run.GetAdjustedRealTime();
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nengine / direct SQLite (same GROUP BY, same file; goal: at most 1.5):\n");
        for (const auto& [engine, direct] : kPairs) {
            const auto e = m_times.find(engine), d = m_times.find(direct);
            if (e == m_times.end() || d == m_times.end() || d->second <= 0)
                continue;
            std::printf("  %-24s %9.2f ms  %-24s %9.2f ms  ratio %.2f\n", engine, e->second, direct, d->second,
                        e->second / d->second);
        }
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!g_data.create("bench_engine", 1))
        return 1;

    benchmark::RegisterBenchmark("engineByAddress", engineByAddress)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    benchmark::RegisterBenchmark("sqliteByAddress", sqliteByAddress)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    benchmark::RegisterBenchmark("engineByLineOfFunction", engineByLineOfFunction)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
    benchmark::RegisterBenchmark("sqliteByLineOfFunction", sqliteByLineOfFunction)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
    benchmark::RegisterBenchmark("engineByLineOfFile", engineByLineOfFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    benchmark::RegisterBenchmark("sqliteByLineOfFile", sqliteByLineOfFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
