// bench_engine: the engine's grouped metric queries on one large function against the same
// GROUP BY run directly in SQLite on the same result.db. The result is written once into a
// temporary folder: one function of 100,000 instructions over a 50,000-line source file and
// 1,000,000 samples spread over 4 metrics and 8 threads. At the end the program prints the
// engine-to-SQLite time ratio of each query.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sova/strings.h"
#include "tarn/result.h"
#include "tarn/result_writer.h"

namespace {

using namespace tarn_1_18;
namespace fs = std::filesystem;

constexpr int kInstructions = 100000;
constexpr int kSamples = 1000000;
constexpr int kLines = 50000;
constexpr int kThreads = 8;
constexpr std::uint64_t kFunctionStart = 0x400000;

struct Synthetic {
    fs::path directory;
    std::unique_ptr<Result> result;
    CodeRange range;
    std::int64_t sourceFileId = 0;
};

Synthetic g_data;

bool writeSynthetic(const fs::path& directory, CodeRange& range, std::string& error)
{
    ResultWriter w;
    w.create(SOVA_2_9::strings::utf8_to_utf16(directory.string()), L"Synthetic benchmark result");
    const std::int64_t cpu = w.addMetric({L"CPUTime", L"CPU Time", HT_TIME, VT_REAL, 0, std::nullopt});
    const std::int64_t metrics[4] = {
        w.addMetric({L"EffectiveTime", L"Effective Time", HT_TIME, VT_REAL, cpu, std::nullopt}),
        w.addMetric({L"SpinTime", L"Spin Time", HT_TIME, VT_REAL, cpu, std::nullopt}),
        w.addMetric({L"InstructionsRetired", L"Instructions Retired", HT_COUNT, VT_INTEGER, 0, std::nullopt}),
        w.addMetric({L"SampleCount", L"Sample Count", HT_COUNT, VT_INTEGER, 0, std::nullopt}),
    };
    const std::int64_t module = w.addModule(L"synthetic", L"/opt/synthetic/bin/synthetic");
    std::wstring text;
    for (int line = 1; line <= kLines; ++line)
        text += L"    value = compute(value, " + std::to_wstring(line) + L"); // line " + std::to_wstring(line) + L"\n";
    const std::int64_t file = w.addSourceFile(L"synthetic.cpp", L"/src/synthetic/synthetic.cpp", text);
    const std::int64_t function = w.addFunction(L"bigFunction", file, 1, kLines);
    const std::int64_t instance = w.addFunctionInstance(function, module);

    // Instruction sizes 1 to 7 bytes, two instructions per source line.
    std::vector<std::uint64_t> starts;
    std::vector<std::uint32_t> sizes;
    std::uint64_t address = kFunctionStart;
    for (int i = 0; i < kInstructions; ++i) {
        const std::uint32_t size = 1 + static_cast<std::uint32_t>((i * 7919) % 7);
        Instruction insn;
        insn.moduleId = module;
        insn.rva = address;
        insn.size = size;
        insn.text = L"add rax,0x" + std::to_wstring(i % 4096);
        if (i % 16 == 0)
            insn.label = L".L" + std::to_wstring(i / 16 + 1);
        insn.sourceFileId = file;
        insn.line = static_cast<std::uint64_t>(1 + i / 2);
        w.addInstruction(insn);
        starts.push_back(address);
        sizes.push_back(size);
        address += size;
    }
    range = {module, kFunctionStart, address};
    w.addCodeRange(instance, range);
    std::int64_t threads[kThreads];
    for (int t = 0; t < kThreads; ++t)
        threads[t] = w.addThread(1000 + t, L"worker-" + std::to_wstring(t + 1));

    // Skewed towards a few hot spots, as a real profile is; addresses anywhere inside an
    // instruction's bytes.
    std::mt19937_64 random(42);
    std::uniform_int_distribution<int> uniform(0, kInstructions - 1);
    std::normal_distribution<double> hot(kInstructions * 0.3, kInstructions * 0.02);
    for (int s = 0; s < kSamples; ++s) {
        int i = s % 3 == 0 ? uniform(random) : static_cast<int>(hot(random));
        i = std::clamp(i, 0, kInstructions - 1);
        const std::uint64_t rva = starts[i] + random() % sizes[i];
        const int metric = s % 4;
        const double value = metric < 2 ? 0.001 : metric == 2 ? 1000000.0 : 1.0;
        w.addSample(threads[s % kThreads], module, rva, metrics[metric], value);
    }
    if (w.commit() != TN_OK) {
        error = SOVA_2_9::strings::utf16_to_utf8(w.errorText());
        return false;
    }
    return true;
}

// The engine's GROUP BY statements, prepared on a connection of our own and stepped to the end,
// keeping each row's four columns: what a caller pays when it asks SQLite directly. Its "rows"
// counter counts SQL rows (one per place and metric), the engine's counts grouped rows.
const char* const kByAddressSql = "SELECT module_id, insn_rva, metric_id, SUM(value) FROM samples "
                                  "WHERE module_id = ?1 AND insn_rva >= ?2 AND insn_rva < ?3 "
                                  "GROUP BY insn_rva, metric_id";
const char* const kLineInRangeSql =
    "SELECT i.source_file_id, i.line, s.metric_id, SUM(s.value) "
    "FROM samples s JOIN instructions i ON i.module_id = s.module_id AND i.rva = s.insn_rva "
    "WHERE s.module_id = ?1 AND s.insn_rva >= ?2 AND s.insn_rva < ?3 "
    "AND i.source_file_id IS NOT NULL AND i.line IS NOT NULL "
    "GROUP BY i.source_file_id, i.line, s.metric_id";
const char* const kLineInFileSql = "SELECT i.source_file_id, i.line, s.metric_id, SUM(s.value) "
                                   "FROM instructions i JOIN samples s ON s.module_id = i.module_id "
                                   "AND s.insn_rva = i.rva WHERE i.source_file_id = ?1 AND i.line IS NOT NULL "
                                   "GROUP BY i.line, s.metric_id";

struct RawRow {
    std::int64_t group;
    std::int64_t key;
    std::int64_t metric;
    double sum;
};

class DirectSqlite {
public:
    explicit DirectSqlite(const fs::path& dbFile)
    {
        if (sqlite3_open_v2(dbFile.string().c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
            std::fprintf(stderr, "bench_engine: cannot open %s\n", dbFile.string().c_str());
            std::exit(1);
        }
    }
    ~DirectSqlite()
    {
        for (auto& [sql, stmt] : m_statements)
            sqlite3_finalize(stmt);
        sqlite3_close(m_db);
    }

    // Answers the number of rows, or -1 on an error.
    long run(const char* sql, const std::vector<std::int64_t>& parameters, std::vector<RawRow>& rows)
    {
        sqlite3_stmt*& stmt = m_statements[sql];
        if (!stmt && sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            return -1;
        sqlite3_reset(stmt);
        for (std::size_t i = 0; i < parameters.size(); ++i)
            sqlite3_bind_int64(stmt, static_cast<int>(i + 1), parameters[i]);
        rows.clear();
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            rows.push_back({sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1), sqlite3_column_int64(stmt, 2),
                            sqlite3_column_double(stmt, 3)});
        return rc == SQLITE_DONE ? static_cast<long>(rows.size()) : -1;
    }

private:
    sqlite3* m_db = nullptr;
    std::map<const char*, sqlite3_stmt*> m_statements;
};

void runEngine(benchmark::State& state, const MetricQuery& query)
{
    GroupedMetrics out;
    for (auto _ : state) {
        if (g_data.result->queryMetrics(query, out) != TN_OK) {
            state.SkipWithError("queryMetrics failed");
            return;
        }
        benchmark::DoNotOptimize(out.rows.data());
    }
    state.counters["rows"] = static_cast<double>(out.rows.size());
}

void runSqlite(benchmark::State& state, const char* sql, const std::vector<std::int64_t>& parameters)
{
    DirectSqlite db(g_data.directory / "result.db");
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
    return {g_data.range.moduleId, static_cast<std::int64_t>(g_data.range.start),
            static_cast<std::int64_t>(g_data.range.end)};
}

void engineByAddress(benchmark::State& state)
{
    runEngine(state, {GB_ADDRESS, {g_data.range}, 0, {}, {}});
}
void sqliteByAddress(benchmark::State& state)
{
    runSqlite(state, kByAddressSql, rangeParameters());
}
void engineByLineOfFunction(benchmark::State& state)
{
    runEngine(state, {GB_LINE, {g_data.range}, 0, {}, {}});
}
void sqliteByLineOfFunction(benchmark::State& state)
{
    runSqlite(state, kLineInRangeSql, rangeParameters());
}
void engineByLineOfFile(benchmark::State& state)
{
    runEngine(state, {GB_LINE, {}, g_data.sourceFileId, {}, {}});
}
void sqliteByLineOfFile(benchmark::State& state)
{
    runSqlite(state, kLineInFileSql, {g_data.sourceFileId});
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

    std::string pattern = (fs::temp_directory_path() / "bench_engine-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "bench_engine: cannot create a temporary folder\n");
        return 1;
    }
    g_data.directory = pattern;
    struct Cleanup {
        ~Cleanup()
        {
            g_data.result.reset();
            std::error_code ec;
            fs::remove_all(g_data.directory, ec);
        }
    } cleanup;

    const auto started = std::chrono::steady_clock::now();
    std::string error;
    if (!writeSynthetic(g_data.directory, g_data.range, error)) {
        std::fprintf(stderr, "bench_engine: cannot write the synthetic result: %s\n", error.c_str());
        return 1;
    }
    if (Result::open(SOVA_2_9::strings::utf8_to_utf16(g_data.directory.string()), g_data.result) != TN_OK) {
        std::fprintf(stderr, "bench_engine: cannot open the synthetic result\n");
        return 1;
    }
    g_data.sourceFileId = g_data.result->getSourceFiles().front().id;
    std::fprintf(stderr, "bench_engine: wrote the synthetic result (%d instructions, %d samples) in %.1f s\n",
                 kInstructions, kSamples,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());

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
