// bench_provider: what a layout pays for the metric records of one large function, measured on
// the synthetic result of synthetic_result.h and a copy of it (the second result of difference
// mode). Each round puts the metric query together as the layouts do (data path, level, key, the
// condition that restricts it to the target's binary or source file), executes it and links the
// answer onto the view's records with AggregatedRS, and runs the same sums as a plain SQLite
// GROUP BY, the yardstick; the program ends with the ratio of the two. A last benchmark cancels
// the assembly query while it runs and measures how long it takes to come back.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench_timing.h"
#include "direct_sqlite.h"
#include "olmix/notype_ptr.h"
#include "olmix/ref_counter.h"
#include "olmix/type_registry.h"
#include "quor/aggregated_rs.h"
#include "quor/factory.h"
#include "quor/result_codes.h"
#include "synthetic_result.h"

namespace {

using namespace brisel_bench;
using namespace quor4_2;
using olmix2::sptr_t;
using Clock = std::chrono::steady_clock;

// The value the key field is added with; the provider does not read it.
constexpr const wchar_t* kKeyFieldValue = L"placeholder";
// How long the cancelled query runs before its flag is set.
constexpr auto kCancelAfter = std::chrono::milliseconds(20);
constexpr int kCancelRounds = 20;

class BenchProgress : public olmix2::ref_counter_t<IProgress> {
public:
    void onProgressStart(std::uint32_t) override {}
    void onProgressStep(std::uint32_t) override {}
    void onProgressEnd() override {}
    bool isCanceled() override { return m_cancel.load(std::memory_order_relaxed); }
    void cancel() { m_cancel.store(true, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_cancel{false};
};

struct Condition {
    std::wstring field;
    olmix2::variant_t value;
};

// One of the two views a layout shows, and how its metric query is restricted to the target's
// file: by id in one result, by name (and path) in difference mode.
struct ViewCase {
    const wchar_t* level;
    const wchar_t* keyField;
    bool byAddressRange;
    sptr_t<IRecordSet> records;
    std::vector<Condition> single;
    std::vector<Condition> difference;
};

struct Setup {
    SyntheticResults results;
    std::wstring dataPath;
    sptr_t<ITarget> target;
    sptr_t<IDataProvider> provider;
    sptr_t<IRecordSetProvider> single;
    sptr_t<IRecordSetProvider> difference;
    ViewCase assembly{kInstructionLevel, L"rva", true, nullptr, {}, {}};
    ViewCase source{kSourceLineLevel, L"line", false, nullptr, {}, {}};
};

Setup g_setup;

struct CancelLatency {
    double meanMs = -1;
    double maxMs = -1;
    int early = 0; // rounds whose query returned before its flag was set
};

CancelLatency g_cancel;

// The type ids the property bags carry; the module registers them when it loads, this process
// has to do it itself.
unsigned typeId(const wchar_t* name)
{
    const unsigned id = olmix2::find_type(name);
    return id ? id : olmix2::register_type(name, false);
}

sptr_t<IRecordSetQuery> makeQuery(const ViewCase& view, bool difference)
{
    IRecordSetProvider& provider = difference ? *g_setup.difference : *g_setup.single;
    sptr_t<IRecordSetQuery> query;
    if (!isSuccess(provider.createQuery(query, nullptr)) || !query)
        return nullptr;
    sptr_t<IQueryLevel> level;
    sptr_t<IQueryFilter> filter;
    if (query->setDataPath(g_setup.dataPath.c_str()) != QR_OK || query->addLevel(level, view.level, 0) != QR_OK ||
        level->addField(view.keyField, kKeyFieldValue, true) != QR_OK || query->createFilter(filter, nullptr) != QR_OK)
        return nullptr;
    for (const Condition& c : difference ? view.difference : view.single)
        if (filter->addCondition(c.field.c_str(), c.value, true) != QR_OK)
            return nullptr;
    return query;
}

// The layout's step after every metric query: the query's answer linked onto the view's records.
// queried: when the query returned, before the linking.
int buildRecords(const ViewCase& view, bool difference, sptr_t<AggregatedRS>& out, Clock::time_point& queried)
{
    const sptr_t<IProgress> progress(new BenchProgress);
    const sptr_t<IRecordSetQuery> query = makeQuery(view, difference);
    if (!query)
        return QR_INVALID_ARGUMENT;
    sptr_t<IRecordSet> metrics;
    const int code = query->execute(metrics, progress, false);
    queried = Clock::now();
    if (code != QR_OK)
        return code;
    out = new AggregatedRS(view.records, 0, metrics, view.byAddressRange, true);
    return out->init(progress);
}

// One comparison: the provider's records of a view against the same sums straight from SQLite,
// once per result.
struct Comparison {
    const char* name;
    const ViewCase* view;
    bool difference;
    const char* sql;
    std::vector<std::int64_t> parameters;
};

struct ComparisonOutcome {
    std::string name;
    double providerMs;
    double sqliteMs;
    double ratio;
};

std::vector<ComparisonOutcome> g_outcomes;

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Each iteration runs both sides, in turns first, and its time is the provider's. The machine may
// be busy with other work that comes and goes: a ratio taken within one iteration sees both sides
// under the same load, and the median of those ratios is what the report gives. The counters split
// the provider's time into the query and the linking.
void compare(benchmark::State& state, const Comparison& c)
{
    std::vector<std::unique_ptr<DirectSqlite>> databases;
    for (std::size_t i = 0; i < (c.difference ? 2u : 1u); ++i)
        databases.push_back(std::make_unique<DirectSqlite>(g_setup.results.databaseFile(i)));
    std::vector<RawRow> rows;
    std::vector<double> ratios;
    double queryMs = 0, linkMs = 0, providerMs = 0, sqliteMs = 0;
    std::size_t records = 0;
    for (auto _ : state) {
        double provider = 0, direct = 0;
        auto runProvider = [&] {
            sptr_t<AggregatedRS> linked;
            Clock::time_point queried;
            const Clock::time_point start = Clock::now();
            const int code = buildRecords(*c.view, c.difference, linked, queried);
            const Clock::time_point end = Clock::now();
            if (code != QR_OK)
                return false;
            queryMs += millisecondsBetween(start, queried);
            linkMs += millisecondsBetween(queried, end);
            provider = millisecondsBetween(start, end);
            records = linked->getRecordCount();
            return true;
        };
        auto runDirect = [&] {
            const Clock::time_point start = Clock::now();
            for (const auto& db : databases) {
                if (db->run(c.sql, c.parameters, rows) < 0)
                    return false;
                benchmark::DoNotOptimize(rows.data());
            }
            direct = millisecondsBetween(start, Clock::now());
            return true;
        };
        const bool providerFirst = ratios.size() % 2 == 0;
        const bool ok = providerFirst ? runProvider() && runDirect() : runDirect() && runProvider();
        if (!ok) {
            state.SkipWithError(("the provider's records or the direct query failed: " + std::string(c.name)).c_str());
            return;
        }
        state.SetIterationTime(provider / 1000.0);
        providerMs += provider;
        sqliteMs += direct;
        ratios.push_back(direct > 0 ? provider / direct : 0);
    }
    if (ratios.empty())
        return;
    const double n = static_cast<double>(ratios.size());
    const ComparisonOutcome outcome{c.name, providerMs / n, sqliteMs / n, median(ratios)};
    g_outcomes.push_back(outcome);
    state.counters["query_ms"] = queryMs / n;
    state.counters["link_ms"] = linkMs / n;
    state.counters["sqlite_ms"] = outcome.sqliteMs;
    state.counters["ratio"] = outcome.ratio;
    state.counters["records"] = static_cast<double>(records);
}

std::vector<std::int64_t> rangeParameters()
{
    const tarn_1_18::CodeRange& range = g_setup.results.range();
    return {range.moduleId, static_cast<std::int64_t>(range.start), static_cast<std::int64_t>(range.end)};
}

// What a layout's init adds before its first metric query: the view's own records.
void viewRecords(benchmark::State& state, const wchar_t* level)
{
    olmix2::variant_bag_t properties;
    const sptr_t<IProgress> progress(new BenchProgress);
    properties.put(kProgressProperty, olmix2::notype_ptr_t(progress.get(), typeId(kProgressTypeName)));
    std::size_t count = 0;
    for (auto _ : state) {
        sptr_t<IGranularityView> view;
        sptr_t<IRecordSet> records;
        if (!isSuccess(g_setup.provider->createView(view, level)) || !view || !isSuccess(view->init(properties)) ||
            view->getRecordSet(records) != QR_OK || !records) {
            state.SkipWithError("building the view failed");
            return;
        }
        count = records->getRecordCount();
        benchmark::DoNotOptimize(records.get());
    }
    state.counters["rows"] = static_cast<double>(count);
}

// One thread that runs what it is given, one job after another: the engine keeps a connection per
// thread, so the cancelled queries all run on this one, warmed up like a host's service thread.
class Worker {
public:
    Worker() : m_thread([this] { loop(); }) {}
    ~Worker()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void post(std::function<void()> job)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_job = std::move(job);
        }
        m_wake.notify_all();
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [this] { return m_quit || m_job; });
            if (m_quit)
                return;
            std::function<void()> job = std::move(m_job);
            m_job = nullptr;
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::function<void()> m_job;
    bool m_quit = false;
    std::thread m_thread;
};

// Runs the query on the worker and answers its code and when it returned.
class QueryRun {
public:
    QueryRun(Worker& worker, sptr_t<IRecordSetQuery> query, sptr_t<IProgress> progress)
    {
        worker.post([this, query, progress] {
            sptr_t<IRecordSet> metrics;
            const int code = query->execute(metrics, progress, false);
            const Clock::time_point returned = Clock::now();
            std::lock_guard<std::mutex> lock(m_lock);
            m_code = code;
            m_returned = returned;
            m_done = true;
            m_finished.notify_all();
        });
    }

    int wait(Clock::time_point& returned)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_finished.wait(lock, [this] { return m_done; });
        returned = m_returned;
        return m_code;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_finished;
    bool m_done = false;
    int m_code = QR_OK;
    Clock::time_point m_returned;
};

void cancelAssemblyQuery(benchmark::State& state)
{
    Worker worker;
    Clock::time_point returned;
    // A whole query first, so the worker's connection and statements are ready as a service
    // thread's are after the pane's first load.
    if (const auto warm = makeQuery(g_setup.assembly, false);
        !warm || QueryRun(worker, warm, sptr_t<IProgress>(new BenchProgress)).wait(returned) != QR_OK) {
        state.SkipWithError("the assembly query failed");
        return;
    }
    double totalMs = 0, maxMs = 0;
    int rounds = 0, early = 0;
    for (auto _ : state) {
        const sptr_t<IRecordSetQuery> query = makeQuery(g_setup.assembly, false);
        const sptr_t<BenchProgress> progress(new BenchProgress);
        if (!query) {
            state.SkipWithError("the assembly query could not be put together");
            return;
        }
        QueryRun run(worker, query, sptr_t<IProgress>(progress.get()));
        std::this_thread::sleep_for(kCancelAfter);
        const Clock::time_point flagged = Clock::now();
        progress->cancel();
        const int code = run.wait(returned);
        if (code != QR_CANCELLED && code != QR_OK) {
            state.SkipWithError(("the cancelled query failed: " + std::to_string(code)).c_str());
            return;
        }
        if (code == QR_OK && returned < flagged)
            ++early;
        const double ms = std::max(0.0, std::chrono::duration<double, std::milli>(returned - flagged).count());
        state.SetIterationTime(ms / 1000.0);
        totalMs += ms;
        maxMs = std::max(maxMs, ms);
        ++rounds;
    }
    if (rounds == 0)
        return;
    g_cancel = {totalMs / rounds, maxMs, early};
    state.counters["cancel_ms"] = g_cancel.meanMs;
    state.counters["max_cancel_ms"] = g_cancel.maxMs;
    state.counters["early"] = early;
}

bool prepare(std::string& error)
{
    if (!g_setup.results.create("bench_provider", 2)) {
        error = "no synthetic result";
        return false;
    }
    QUORPerfFactory& factory = *createQUORPerfFactory();
    const tarn_1_18::Result& first = g_setup.results.result(0);
    g_setup.dataPath = std::wstring(L"function:") + kFunctionName;
    if (factory.createTarget(g_setup.target, g_setup.dataPath.c_str(), g_setup.dataPath.c_str(), nullptr, nullptr,
                             &first) != QR_OK) {
        error = "no target for the function";
        return false;
    }
    olmix2::variant_bag_t bag;
    bag.put(kTargetProperty, olmix2::notype_ptr_t(g_setup.target.get(), typeId(kTargetTypeName)));
    if (factory.createDataProvider(g_setup.provider, bag) != QR_OK ||
        factory.createRecordSetProvider(g_setup.single, {}, &first, nullptr) != QR_OK ||
        factory.createRecordSetProvider(g_setup.difference, {}, &first, &g_setup.results.result(1)) != QR_OK) {
        error = "no provider";
        return false;
    }

    // The target's files, as the layouts find them.
    sptr_t<IModuleInstance> module;
    sptr_t<IFileEntry> binary, sourceFile;
    g_setup.target->getModuleInstance(module);
    if (module)
        module->getModuleFile(binary);
    g_setup.target->getSourceFile(sourceFile);
    if (!binary || !binary->getLevelPath() || !binary->getName() || !sourceFile || !sourceFile->getLevelPath() ||
        !sourceFile->getPath() || !sourceFile->getName()) {
        error = "the target has no binary or source file";
        return false;
    }
    const std::wstring binaryLevel = binary->getLevelPath();
    g_setup.assembly.single = {{binaryLevel, olmix2::variant_t(binary->getId())}};
    g_setup.assembly.difference = {{binaryLevel + L".bin_name", olmix2::variant_t(std::wstring(binary->getName()))}};
    const std::wstring sourceLevel = sourceFile->getLevelPath();
    g_setup.source.single = {{sourceLevel, olmix2::variant_t(sourceFile->getId())}};
    g_setup.source.difference = {{sourceLevel + L".path", olmix2::variant_t(std::wstring(sourceFile->getPath()))},
                                 {sourceLevel + L".name", olmix2::variant_t(std::wstring(sourceFile->getName()))}};

    for (ViewCase* view : {&g_setup.assembly, &g_setup.source}) {
        sptr_t<IGranularityView> granularity;
        if (!isSuccess(g_setup.provider->createView(granularity, view->level)) || !granularity ||
            granularity->getRecordSet(view->records) != QR_OK || !view->records) {
            error = "no view records";
            return false;
        }
    }
    return true;
}

// Enough paired rounds for a median that one disturbed round cannot move.
constexpr int kComparisonRounds = 8;

void registerComparison(const Comparison& comparison)
{
    benchmark::RegisterBenchmark(comparison.name, compare, comparison)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(kComparisonRounds);
}

void printSummary()
{
    std::printf("\nprovider (metric query + AggregatedRS) / direct SQLite (same sums), median of %d paired rounds "
                "(goal: at most 1.5):\n",
                kComparisonRounds);
    for (const ComparisonOutcome& o : g_outcomes)
        std::printf("  %-22s provider %9.2f ms  SQLite %9.2f ms  ratio %.2f\n", o.name.c_str(), o.providerMs,
                    o.sqliteMs, o.ratio);
    if (g_cancel.meanMs >= 0)
        std::printf("\ncancelling the assembly query %lld ms after its start (goal: back within 100 ms):\n"
                    "  mean %.2f ms, max %.2f ms over %d rounds%s\n",
                    static_cast<long long>(kCancelAfter.count()), g_cancel.meanMs, g_cancel.maxMs, kCancelRounds,
                    g_cancel.early ? " (some queries ended before their flag)" : "");
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::string error;
    if (!prepare(error)) {
        std::fprintf(stderr, "bench_provider: %s\n", error.c_str());
        return 1;
    }

    const std::vector<std::int64_t> range = rangeParameters();
    const std::vector<std::int64_t> file = {g_setup.results.sourceFileId()};
    benchmark::RegisterBenchmark("assemblyView", viewRecords, kInstructionLevel)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::RegisterBenchmark("sourceView", viewRecords, kSourceLineLevel)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    registerComparison({"assembly", &g_setup.assembly, false, kByAddressSql, range});
    registerComparison({"assemblyDifference", &g_setup.assembly, true, kByAddressSql, range});
    registerComparison({"source", &g_setup.source, false, kLineInFileSql, file});
    registerComparison({"sourceDifference", &g_setup.source, true, kLineInFileSql, file});
    benchmark::RegisterBenchmark("cancelAssemblyQuery", cancelAssemblyQuery)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(kCancelRounds);

    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    return 0;
}
