// bench_provider: what a layout pays for the records of one large function, on the synthetic
// results of synthetic_result.h in every shape. Each comparison runs its two sides in turns first
// within one round, so both see the same load on a shared machine, and reports both sides' wall
// and CPU time (the CPU time of all the process's threads: the engine and the linking spread a long
// function over several threads, a plain reader uses one), for the sides that run on oneTBB's
// workers also their CPU time on one thread (the same plan, oneTBB held to the calling thread: the
// work without the workers' waiting), and the medians of the rounds' ratios first / second. Every
// goal holds on the ratio of that work; the CPU ratio is what the machine pays, the wall ratio
// what a user waits, parallelism included.
//   (a) the view's whole metric query (the query put together as the layouts do, executed and
//       linked onto the view's records with AggregatedRS) against the best plain reader of the
//       same data, the stored sums read straight through SQLite's C API into a flat array: the
//       goal is at most 1.5;
//   (b) that metric query on the function with 10M samples against the same function with 1M:
//       the two results differ in samples only (the 10M are the 1M ten times over), so both have
//       the same sampled places, which are printed; the goal is at most 2;
//   (c) the view records of 1M instructions against those of 100k: at most 12 (10 is linear);
//   (d) a whole load of a 147-instruction function (open, target, views, totals, metric queries)
//       in a result of 1M samples against the same function in a result of 10k samples: at most
//       1.3, as the small function's load must not grow with the rest of the result.
// It also prints the peak memory the assembly view records of the 1M-instruction function take
// over the process before them (bench_grid gives the whole process's peak with such a view open),
// and how long a cancelled assembly query takes to come back.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench_memory.h"
#include "bench_timing.h"
#include "direct_sqlite.h"
#include "function_providers.h"
#include "olmix/notype_ptr.h"
#include "olmix/ref_counter.h"
#include "olmix/type_registry.h"
#include "quor/aggregated_rs.h"
#include "quor/factory.h"
#include "quor/result_codes.h"
#include "sova/strings.h"
#include "synthetic_result.h"

namespace {

using namespace brisel_bench;
using namespace quor4_2;
using olmix2::sptr_t;
using Clock = std::chrono::steady_clock;

// How long the cancelled query runs before its flag is set.
constexpr auto kCancelAfter = std::chrono::milliseconds(5);
constexpr int kCancelRounds = 20;

// Everything one shape's comparisons need.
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

std::vector<std::unique_ptr<Setup>> g_setups;

Setup* setupOf(const char* shapeName)
{
    for (const auto& s : g_setups)
        if (std::string(s->results.shape().name) == shapeName)
            return s.get();
    return nullptr;
}

struct Outcome {
    std::string name;
    Spent first, second;
    double cpuRatio, workRatio, wallRatio;
    double goal;
    std::string note;
};
std::vector<Outcome> g_outcomes;

struct CancelLatency {
    double medianMs = -1;
    double maxMs = -1;
    int early = 0; // rounds whose query returned before its flag was set
};
CancelLatency g_cancel;
double g_bytesPerInstruction = -1;

sptr_t<IRecordSetQuery> makeQuery(const Setup& setup, const ViewCase& view, bool difference)
{
    return makeQuery(difference ? *setup.difference : *setup.single, setup.dataPath, view,
                     difference ? view.difference : view.single);
}

// Runs both sides of a comparison once per iteration, in turns first; the iteration's time is the
// first side's wall time.
void paired(benchmark::State& state, const std::string& name, double goal, const std::function<bool(Spent&)>& first,
            const std::function<bool(Spent&)>& second, const std::function<std::string()>& note = {})
{
    PairedRounds rounds;
    for (auto _ : state) {
        Spent a, b;
        const bool ok = rounds.firstSideFirst() ? first(a) && second(b) : second(b) && first(a);
        if (!ok) {
            state.SkipWithError(("a side failed: " + name).c_str());
            return;
        }
        state.SetIterationTime(a.wallMs / 1000.0);
        rounds.add(a, b);
    }
    if (rounds.rounds() == 0)
        return;
    g_outcomes.push_back({name, rounds.first(), rounds.second(), rounds.cpuRatio(), rounds.workRatio(),
                          rounds.wallRatio(), goal, note ? note() : std::string()});
    state.counters["other_ms"] = rounds.second().wallMs;
    state.counters["work_ratio"] = rounds.workRatio();
    state.counters["cpu_ratio"] = rounds.cpuRatio();
    state.counters["wall_ratio"] = rounds.wallRatio();
}

// (a) The view's metric query against the plain reader of its stored sums.
void compareWithReader(benchmark::State& state, Setup* setup, bool assembly, bool difference)
{
    const ViewCase& view = assembly ? setup->assembly : setup->source;
    std::vector<std::unique_ptr<DirectSqlite>> readers;
    for (std::size_t i = 0; i < (difference ? 2u : 1u); ++i)
        readers.push_back(std::make_unique<DirectSqlite>(setup->results.databaseFile(i)));
    const tarn_1_18::CodeRange& range = setup->results.range();
    const std::vector<std::int64_t> parameters =
        assembly ? std::vector<std::int64_t>{range.moduleId, static_cast<std::int64_t>(range.start),
                                             static_cast<std::int64_t>(range.end)}
                 : std::vector<std::int64_t>{setup->results.sourceFileId()};
    std::vector<RawRow> rows;
    std::size_t records = 0;
    paired(
        state,
        std::string(setup->results.shape().name) + "/" + (assembly ? "assembly" : "source") +
            (difference ? "Difference" : ""),
        1.5,
        [&](Spent& spent) {
            sptr_t<AggregatedRS> linked;
            return measureWithOneThread(spent, [&] {
                const bool ok = buildRecords(makeQuery(*setup, view, difference), view.records, view.byAddressRange,
                                             linked) == QR_OK;
                records = ok ? linked->getRecordCount() : 0;
                return ok;
            });
        },
        [&](Spent& spent) {
            return measure(spent, [&] {
                for (const auto& reader : readers) {
                    if (reader->run(assembly ? kStoredByAddressSql : kStoredLineInFileSql, parameters, rows) < 0)
                        return false;
                    benchmark::DoNotOptimize(rows.data());
                }
                return true;
            });
        });
    state.counters["records"] = static_cast<double>(records);
}

// (b) The assembly view's metric query on the 10M-sample function against the 1M-sample one, with
// the places that have samples in each.
void compareSampleCounts(benchmark::State& state)
{
    Setup* many = setupOf(kLarge.name);
    Setup* fewer = setupOf(kLargeSparse.name);
    std::size_t places[2] = {0, 0};
    auto run = [](Setup* setup, std::size_t& placesOut) {
        return [setup, &placesOut](Spent& spent) {
            sptr_t<AggregatedRS> linked;
            return measureWithOneThread(spent, [&] {
                return buildRecords(makeQuery(*setup, setup->assembly, false), setup->assembly.records, true, linked,
                                    &placesOut) == QR_OK;
            });
        };
    };
    paired(state, "assembly: 10M samples / 1M samples", 2.0, run(many, places[0]), run(fewer, places[1]),
           [&places] { return "sampled places " + std::to_string(places[0]) + " / " + std::to_string(places[1]); });
    state.counters["places_10M"] = static_cast<double>(places[0]);
    state.counters["places_1M"] = static_cast<double>(places[1]);
}

// (c) The assembly view's records of 1M instructions against those of 100k.
void compareViewSizes(benchmark::State& state)
{
    auto run = [](Setup* setup) {
        return [setup](Spent& spent) {
            sptr_t<IRecordSet> records;
            return measureWithOneThread(
                spent, [&] { return viewRecords(*setup->provider, kInstructionLevel, records) == QR_OK; });
        };
    };
    paired(state, "view records: 1M / 100k instructions", 12.0, run(setupOf(kLarge.name)), run(setupOf(kDense.name)));
}

// (d) A whole load of the small function, as a pane does it: the result opened, the target, its
// data provider, both views' records, the totals and both metric queries linked onto the views.
bool wholeLoad(const Setup& setup)
{
    std::unique_ptr<tarn_1_18::Result> result;
    if (tarn_1_18::Result::open(SOVA_2_9::strings::utf8_to_utf16(setup.results.directory().string()), result) !=
        tarn_1_18::TN_OK)
        return false;
    const std::wstring path = std::wstring(L"function:") + kSmallFunctionName;
    sptr_t<ITarget> target;
    sptr_t<IDataProvider> provider;
    sptr_t<IRecordSetProvider> sets;
    if (!makeFunctionProviders(*result, path, target, provider, sets))
        return false;
    sptr_t<IRecordSet> assembly, source, totals;
    if (viewRecords(*provider, kInstructionLevel, assembly) != QR_OK ||
        viewRecords(*provider, kSourceLineLevel, source) != QR_OK)
        return false;
    const ViewCase byModule{kModuleLevel, L"bin_name", false, nullptr, {}, {}};
    const sptr_t<IRecordSetQuery> totalsQuery = makeQuery(*sets, path, byModule, {});
    if (!totalsQuery || totalsQuery->execute(totals, sptr_t<IProgress>(new BenchProgress), false) != QR_OK)
        return false;
    const std::int64_t module = result->getModules().front().id;
    const tarn_1_18::SourceFile* small = result->findSourceFileByPath(L"/src/synthetic/small.cpp");
    if (!small)
        return false;
    const std::int64_t file = small->id;
    sptr_t<AggregatedRS> linked;
    const ViewCase assemblyView{kInstructionLevel, L"rva", true, nullptr, {}, {}};
    const ViewCase sourceView{kSourceLineLevel, L"line", false, nullptr, {}, {}};
    return buildRecords(makeQuery(*sets, path, assemblyView, {{kModuleLevel, olmix2::variant_t(module)}}), assembly,
                        true, linked) == QR_OK &&
           buildRecords(makeQuery(*sets, path, sourceView, {{kSourceFileLevel, olmix2::variant_t(file)}}), source,
                        false, linked) == QR_OK;
}

void compareLoads(benchmark::State& state)
{
    auto run = [](Setup* setup) {
        return [setup](Spent& spent) { return measureWithOneThread(spent, [&] { return wholeLoad(*setup); }); };
    };
    paired(state, "small function load: 1M / 10k samples", 1.3, run(setupOf(kDense.name)), run(setupOf(kSparse.name)));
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
    const Setup& setup = *setupOf(kLarge.name);
    Worker worker;
    Clock::time_point returned;
    // A whole query first, so the worker's connection and statements are ready as a service
    // thread's are after the pane's first load.
    if (const auto warm = makeQuery(setup, setup.assembly, false);
        !warm || QueryRun(worker, warm, sptr_t<IProgress>(new BenchProgress)).wait(returned) != QR_OK) {
        state.SkipWithError("the assembly query failed");
        return;
    }
    std::vector<double> latencies;
    double maxMs = 0;
    int early = 0;
    for (auto _ : state) {
        const sptr_t<IRecordSetQuery> query = makeQuery(setup, setup.assembly, false);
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
        latencies.push_back(ms);
        maxMs = std::max(maxMs, ms);
    }
    if (latencies.empty())
        return;
    g_cancel = {median(latencies), maxMs, early};
    state.counters["cancel_ms"] = g_cancel.medianMs;
    state.counters["max_cancel_ms"] = g_cancel.maxMs;
    state.counters["early"] = early;
}

bool prepare(const SyntheticShape& shape, std::string& error)
{
    auto setup = std::make_unique<Setup>();
    if (!setup->results.create("bench_provider", 2, shape)) {
        error = "no synthetic result";
        return false;
    }
    const tarn_1_18::Result& first = setup->results.result(0);
    setup->dataPath = std::wstring(L"function:") + kFunctionName;
    if (!makeFunctionProviders(first, setup->dataPath, setup->target, setup->provider, setup->single) ||
        createQUORPerfFactory()->createRecordSetProvider(setup->difference, {}, &first, &setup->results.result(1)) !=
            QR_OK) {
        error = "no target or provider for the function";
        return false;
    }

    // The target's files, as the layouts find them.
    sptr_t<IModuleInstance> module;
    sptr_t<IFileEntry> binary, sourceFile;
    setup->target->getModuleInstance(module);
    if (module)
        module->getModuleFile(binary);
    setup->target->getSourceFile(sourceFile);
    if (!binary || !binary->getLevelPath() || !binary->getName() || !sourceFile || !sourceFile->getLevelPath() ||
        !sourceFile->getPath() || !sourceFile->getName()) {
        error = "the target has no binary or source file";
        return false;
    }
    const std::wstring binaryLevel = binary->getLevelPath();
    setup->assembly.single = {{binaryLevel, olmix2::variant_t(binary->getId())}};
    setup->assembly.difference = {{binaryLevel + L".bin_name", olmix2::variant_t(std::wstring(binary->getName()))}};
    const std::wstring sourceLevel = sourceFile->getLevelPath();
    setup->source.single = {{sourceLevel, olmix2::variant_t(sourceFile->getId())}};
    setup->source.difference = {{sourceLevel + L".path", olmix2::variant_t(std::wstring(sourceFile->getPath()))},
                                {sourceLevel + L".name", olmix2::variant_t(std::wstring(sourceFile->getName()))}};

    // The peak memory of the large function's view records, over what the process holds before.
    const bool measureMemory = shape.instructions >= 1000000 && g_bytesPerInstruction < 0;
    long long before = -1, peak = -1, unused = -1;
    if (measureMemory) {
        resetPeakMemory();
        residentMemory(before, unused);
    }
    for (ViewCase* view : {&setup->assembly, &setup->source}) {
        if (viewRecords(*setup->provider, view->level, view->records) != QR_OK || !view->records) {
            error = "no view records";
            return false;
        }
        if (measureMemory && view == &setup->assembly) {
            residentMemory(unused, peak);
            if (before > 0 && peak > 0)
                g_bytesPerInstruction = double(peak - before) / double(view->records->getRecordCount());
        }
    }
    g_setups.push_back(std::move(setup));
    return true;
}

void printSummary()
{
    std::printf(
        "\nfirst / second, medians of paired rounds in ms (wall | CPU of all threads, and where a side runs on\n"
        "oneTBB's workers its CPU with oneTBB held to one thread: the same plan without the workers' waiting);\n"
        "the ratios are medians of the rounds' ratios, every goal holds on the work (one-thread CPU where\n"
        "measured, else CPU):\n");
    for (const Outcome& o : g_outcomes)
        std::printf("  %-36s %s / %s  ratio work %5.2f  CPU %5.2f  wall %5.2f  (goal: at most %.1f)%s%s%s\n",
                    o.name.c_str(), figures(o.first).c_str(), figures(o.second).c_str(), o.workRatio, o.cpuRatio,
                    o.wallRatio, o.goal, o.workRatio <= o.goal ? "" : "  MISSED", o.note.empty() ? "" : "  ",
                    o.note.c_str());
    if (g_bytesPerInstruction >= 0)
        std::printf(
            "\nassembly view records of the 1M-instruction function: peak %.0f bytes per instruction over the "
            "process\nbefore them (goal: at most 200; the whole process with such a view open: see bench_grid)\n",
            g_bytesPerInstruction);
    if (g_cancel.medianMs >= 0)
        std::printf("\ncancelling the large assembly query %lld ms after its start (goal: back within 100 ms):\n"
                    "  median %.2f ms, max %.2f ms over %d rounds%s\n",
                    static_cast<long long>(kCancelAfter.count()), g_cancel.medianMs, g_cancel.maxMs, kCancelRounds,
                    g_cancel.early ? " (some queries ended before their flag)" : "");
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::string error;
    // The large shape first: its memory is measured before the others fill the process.
    for (const SyntheticShape& shape : {kLarge, kLargeSparse, kDense, kSparse, kRealistic}) {
        if (!prepare(shape, error)) {
            std::fprintf(stderr, "bench_provider: %s: %s\n", shape.name, error.c_str());
            return 1;
        }
    }
    for (const auto& setup : g_setups) {
        const bool large = setup->results.shape().instructions >= 1000000;
        // A round of a smaller shape takes milliseconds, and a median of a few of them sways with
        // whatever else the machine does: those take 30 rounds. BRISEL_BENCH_ROUNDS sets the
        // rounds of every (a) comparison, e.g. to profile one case.
        const char* roundsSet = std::getenv("BRISEL_BENCH_ROUNDS");
        const int rounds = roundsSet && std::atoi(roundsSet) > 0 ? std::atoi(roundsSet) : large ? 5 : 30;
        for (bool assembly : {true, false})
            for (bool difference : {false, true})
                benchmark::RegisterBenchmark((std::string(setup->results.shape().name) + "/" +
                                              (assembly ? "assembly" : "source") + (difference ? "Difference" : ""))
                                                 .c_str(),
                                             compareWithReader, setup.get(), assembly, difference)
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime()
                    ->Iterations(rounds);
    }
    // Both sides of (b) take tens of milliseconds and sway by a third between rounds: 15 rounds.
    benchmark::RegisterBenchmark("sampleCounts", compareSampleCounts)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(15);
    benchmark::RegisterBenchmark("viewSizes", compareViewSizes)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    benchmark::RegisterBenchmark("smallFunctionLoad", compareLoads)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(9);
    benchmark::RegisterBenchmark("cancelAssemblyQuery", cancelAssemblyQuery)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(kCancelRounds);

    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    return 0;
}
