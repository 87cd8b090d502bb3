// bench_view: what a user waits for when a pane opens the assembly view of a function of 100,000
// instructions, on the synthetic results of synthetic_result.h (10k and 1M samples): from the start
// of the load (the configuration's init) to the first paint of the view, with the real
// configuration, layout, model, sub-pane and grid, against the data-view provider's part of that
// load done alone (the target, the view's records and its metric query linked onto them), on the
// service thread that runs the load's main step. Both sides run in turns within each round, and the
// median of the rounds' ratios is reported; the goal is at most 2. Needs a display; without one it
// runs itself under xvfb-run.
//
// A second pair of cases opens the source view of a function of 500 lines (the "realistic" shape)
// with its source file found on disk: once as the result stores it, once with the line the view
// lands on carrying a comment of 2 MB. The ratio of their loads (median of the rounds' ratios) says
// what the long line costs; the goal is at most kLongLineGoal, i.e. about as fast.
#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/panel.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench_display.h"
#include "bench_timing.h"
#include "function_providers.h"
#include "configuration/configuration_quintor.h"
#include "model/model_source.h"
#include "olmix/notype_ptr.h"
#include "olmix/type_registry.h"
#include "pane/manager.h"
#include "pane/pane_impl.h"
#include "quor/aggregated_rs.h"
#include "quor/factory.h"
#include "quor/result_codes.h"
#include "sova/strings.h"
#include "stavro/session_storage.h"
#include "subpane/sub_pane_source.h"
#include "zindel/kryn_grid.h"
#include "support/task_recorder.h"
#include "synthetic_result.h"
#include "trovel/file_finder.h"

namespace {

using namespace brisel_bench;
using namespace quor4_2;
using olmix2::sptr_t;
using Clock = std::chrono::steady_clock;

constexpr double kGoal = 2.0;
constexpr double kLongLineGoal = 1.5;
constexpr std::size_t kLongLineBytes = 2 * 1024 * 1024;
constexpr const wchar_t* kKeyFieldValue = L"placeholder";

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

class NoProgress : public olmix2::ref_counter_t<IProgress> {
public:
    void onProgressStart(std::uint32_t) override {}
    void onProgressStep(std::uint32_t) override {}
    void onProgressEnd() override {}
    bool isCanceled() override { return false; }
};

void pump()
{
    while (wxTheApp->Pending())
        wxTheApp->Dispatch();
    wxTheApp->ProcessIdle();
}

struct Shape {
    SyntheticResults results;
    std::unique_ptr<tarn_1_18::Result> result; // the one the pane's manager gets
};

// The host's service thread: one thread runs the main step of every task, so that what the engine
// and the allocator keep per thread (the connection to a result with its prepared statements, the
// memory freed by the last load) is there for the next load. The provider's part alone runs there
// too, so that both sides of a round read and allocate on the same thread.
class ServiceThread {
public:
    ServiceThread() : m_thread([this] { loop(); }) {}
    ~ServiceThread()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    ServiceThread(const ServiceThread&) = delete;
    ServiceThread& operator=(const ServiceThread&) = delete;

    // Runs step on the service thread and waits for it.
    void run(const std::function<void()>& step)
    {
        std::unique_lock lock(m_mutex);
        m_step = &step;
        m_wake.notify_all();
        m_done.wait(lock, [this] { return m_step == nullptr; });
    }

private:
    void loop()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || m_step != nullptr; });
            if (m_stopping)
                return;
            const std::function<void()>* step = m_step;
            lock.unlock();
            (*step)();
            lock.lock();
            m_step = nullptr;
            m_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    const std::function<void()>* m_step = nullptr;
    bool m_stopping = false;
    std::thread m_thread;
};

// Runs the published tasks as the host does: the first and last steps here, the main step on the
// service thread.
void runTasks(brisel_test::TaskRecorder& tasks, ServiceThread& service)
{
    while (tasks.m_next < tasks.m_published.size()) {
        const auto task = tasks.m_published[tasks.m_next++].task;
        task->preStartInGUIThread();
        service.run([&] { task->doTaskInServiceThread(); });
        task->postStopInGUIThread();
    }
}

std::unique_ptr<ServiceThread> g_service;
wxFrame* g_frame = nullptr;
wxPanel* g_panel = nullptr;
std::vector<std::unique_ptr<Shape>> g_shapes;

struct Outcome {
    std::string name;
    double loadMs, providerMs, ratio;
};
std::vector<Outcome> g_outcomes;

brisel_2_9::ConfigurationQuintor::KeyState controlHeld()
{
    return {false, true};
}

brisel_2_9::ConfigurationQuintor::KeyState noKeys()
{
    return {false, false};
}

// Pumps events until the sub-pane's grid has painted its cells; false after 10 s without.
bool waitForGridPaint(brisel_2_9::SubPaneBase& view)
{
    auto* tabular = dynamic_cast<brisel_2_9::SubPaneTabular*>(&view);
    auto* grid = tabular ? dynamic_cast<zindelgrid_61::KrynGrid*>(tabular->getGridControl()) : nullptr;
    if (!grid)
        return false;
    bool painted = false;
    const auto onPaint = [&painted](wxPaintEvent& event) {
        painted = true;
        event.Skip();
    };
    wxWindow* cells = grid->GetGridWindow();
    cells->Bind(wxEVT_PAINT, onPaint);
    g_frame->Update();
    const Clock::time_point start = Clock::now();
    while (!painted && millisecondsSince(start) < 10000) {
        // wxYield runs the toolkit's loop (the expose and its paint) without a main loop.
        wxYield();
        if (!painted)
            wxMilliSleep(1);
    }
    cells->Unbind(wxEVT_PAINT, onPaint);
    return painted;
}

// What a load opens: the assembly view, or the source view with its file searched for in a folder.
struct ViewChoice {
    bool assembly = true;
    std::filesystem::path sourceFolder;
    int* landedLine = nullptr; // out: the source line of the view's current row
};

// The whole load of the view, up to the view's first paint; false when it did not end in a shown
// view.
bool loadToFirstPaint(Shape& shape, double& ms, const ViewChoice& choice = ViewChoice())
{
    using namespace brisel_2_9;
    ConfigurationQuintor::setKeyStateFunction(choice.assembly ? &controlHeld : &noKeys);
    sptr_t<Manager> manager = Manager::createManager(g_frame);
    TV_2_8::ObjectPtr<TV_2_8::ISearchManipulator> finder = TV_2_8::createSearchManipulator();
    if (!choice.sourceFolder.empty())
        finder->getSearchDirContainer()->addDirectory(TV_2_8::FILE_TYPE_SOURCE, choice.sourceFolder.wstring().c_str(),
                                                      0, 0);
    manager->addResult(shape.result.get(), finder);
    brisel_test::TaskRecorder tasks(*manager);
    sptr_t<stavro::SessionStorage> session(new stavro::SessionStorage);
    session->storage(L"briselPane")->setValue(L"dataCallsitePath", std::wstring(L"function:") + kFunctionName);
    session->storage(L"internal")->setValue(L"name", std::wstring(L"bench"));
    sptr_t<Pane> pane;
    bool shown = false;

    const Clock::time_point start = Clock::now();
    sptr_t<Configuration> configuration = manager->createConfigurationQuintor();
    if (configuration->init(sptr_t<stavro::ISessionStorageAccessor>(session), L"bench", false, DoiDescriptor(),
                            path_mapping_t(), nullptr) == init_success) {
        pane = manager->createPane(g_panel, sptr_t<stavro::ISessionStorageAccessor>(session), L"bench");
        configuration->fillPane(pane);
        runTasks(tasks, *g_service);
        shown = pane->getState() == PANE_STATE_READY && toPaneImpl(pane)->getActiveSubPane();
        // Paints what is pending, the view's grid included, before it answers. A grid shown for
        // the first time paints only once the display has exposed it: the source cases wait
        // (bounded) for that paint, as what a cell draws is what they measure.
        if (shown && !choice.assembly)
            shown = waitForGridPaint(*toPaneImpl(pane)->getActiveSubPane());
        else
            g_frame->Update();
    }
    ms = millisecondsSince(start);
    if (shown && choice.landedLine) {
        auto* source = dynamic_cast<SubPaneSource*>(toPaneImpl(pane)->getActiveSubPane());
        const int row = source ? source->getCurrentRow() : -1;
        *choice.landedLine =
            row >= 0 ? int(static_cast<const ModelSource*>(source->getConstModel())->getLineNumber(row)) : -1;
    }

    if (pane)
        manager->deletePane(pane);
    g_panel->DestroyChildren();
    pump();
    return shown;
}

sptr_t<IRecordSetQuery> metricQuery(IRecordSetProvider& sets, const std::wstring& path, IFileEntry& binary)
{
    sptr_t<IRecordSetQuery> query;
    if (!isSuccess(sets.createQuery(query, nullptr)) || !query)
        return nullptr;
    sptr_t<IQueryLevel> level;
    sptr_t<IQueryFilter> filter;
    if (query->setDataPath(path.c_str()) != QR_OK || query->addLevel(level, kInstructionLevel, 0) != QR_OK ||
        level->addField(L"rva", kKeyFieldValue, true) != QR_OK || query->createFilter(filter, nullptr) != QR_OK ||
        filter->addCondition(binary.getLevelPath(), olmix2::variant_t(std::int64_t(binary.getId())), true) != QR_OK)
        return nullptr;
    return query;
}

// The provider's part alone: the target, its data provider, the assembly view's records and the
// metric query linked onto them, as the layout asks for them.
bool providerQuery(Shape& shape, double& ms)
{
    const Clock::time_point start = Clock::now();
    const std::wstring path = std::wstring(L"function:") + kFunctionName;
    sptr_t<ITarget> target;
    sptr_t<IDataProvider> provider;
    sptr_t<IRecordSetProvider> sets;
    if (!makeFunctionProviders(*shape.result, path, target, provider, sets))
        return false;
    const sptr_t<IProgress> progress(new NoProgress);
    olmix2::variant_bag_t properties;
    properties.put(kProgressProperty, olmix2::notype_ptr_t(progress.get(), typeId(kProgressTypeName)));
    sptr_t<IGranularityView> view;
    sptr_t<IRecordSet> records;
    if (!isSuccess(provider->createView(view, kInstructionLevel)) || !view || !isSuccess(view->init(properties)) ||
        view->getRecordSet(records) != QR_OK || !records)
        return false;
    sptr_t<IModuleInstance> module;
    sptr_t<IFileEntry> binary;
    target->getModuleInstance(module);
    if (module)
        module->getModuleFile(binary);
    if (!binary || !binary->getLevelPath())
        return false;
    const sptr_t<IRecordSetQuery> query = metricQuery(*sets, path, *binary);
    sptr_t<IRecordSet> metrics;
    if (!query || query->execute(metrics, progress, false) != QR_OK)
        return false;
    sptr_t<AggregatedRS> linked(new AggregatedRS(records, 0, metrics, true, true));
    const bool ok = linked->init(progress) == QR_OK && linked->getRecordCount() > 0;
    ms = millisecondsSince(start);
    return ok;
}

void loadAgainstProvider(benchmark::State& state, Shape* shape)
{
    std::vector<double> ratios, loads, alones;
    for (auto _ : state) {
        double load = 0, alone = 0;
        // In turns first, so that both sides see the same load of a shared machine.
        const bool loadFirst = ratios.size() % 2 == 0;
        const auto provider = [&] {
            bool done = false;
            g_service->run([&] { done = providerQuery(*shape, alone); });
            return done;
        };
        const bool ok =
            loadFirst ? loadToFirstPaint(*shape, load) && provider() : provider() && loadToFirstPaint(*shape, load);
        if (!ok) {
            state.SkipWithError("the load or the provider's query failed");
            return;
        }
        state.SetIterationTime(load / 1000.0);
        loads.push_back(load);
        alones.push_back(alone);
        ratios.push_back(alone > 0 ? load / alone : 0);
    }
    if (ratios.empty())
        return;
    g_outcomes.push_back({shape->results.shape().name, median(loads), median(alones), median(ratios)});
    state.counters["provider_ms"] = median(alones);
    state.counters["ratio"] = median(ratios);
}

// The source files of the long-line cases: the large function's file as the result stores it, and
// the same file with the landing line carrying a comment of 2 MB.
struct LongLineFiles {
    std::filesystem::path plain, longLine;
};
LongLineFiles g_longLineFiles;
Shape* g_realistic = nullptr;
std::vector<double> g_longLineRatios, g_plainLoads, g_longLoads;

std::wstring syntheticLine(int line)
{
    // As synthetic_result.cpp stores it.
    return L"    value = compute(value, " + std::to_wstring(line) + L"); // line " + std::to_wstring(line);
}

bool writeSource(const std::filesystem::path& file, int lines, int longLine)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (int line = 1; line <= lines; ++line) {
        out << SOVA_2_9::strings::utf16_to_utf8(syntheticLine(line));
        if (line == longLine)
            out << " // " << std::string(kLongLineBytes, 'x');
        out << '\n';
    }
    return bool(out.flush());
}

// Writes both files; the long line is the one the source view lands on.
bool prepareLongLineFiles(Shape& shape)
{
    const std::filesystem::path folder = benchCacheFolder() / "view-long-line";
    const int lines = shape.results.shape().instructions / 2;
    g_longLineFiles.plain = folder / "plain" / "synthetic.cpp";
    g_longLineFiles.longLine = folder / "long" / "synthetic.cpp";
    int landed = -1;
    double ms = 0;
    if (!writeSource(g_longLineFiles.plain, lines, -1) ||
        !loadToFirstPaint(shape, ms, ViewChoice{false, g_longLineFiles.plain.parent_path(), &landed}) || landed < 1)
        return false;
    return writeSource(g_longLineFiles.longLine, lines, landed);
}

void sourceWithLongLine(benchmark::State& state, bool withLongLine)
{
    for (auto _ : state) {
        double plain = 0, longLine = 0;
        const auto load = [](const std::filesystem::path& file, double& ms) {
            return loadToFirstPaint(*g_realistic, ms, ViewChoice{false, file.parent_path(), nullptr});
        };
        // Both in turns, so that both see the same load of a shared machine.
        const bool plainFirst = g_longLineRatios.size() % 2 == 0;
        const bool ok = plainFirst ? load(g_longLineFiles.plain, plain) && load(g_longLineFiles.longLine, longLine)
                                   : load(g_longLineFiles.longLine, longLine) && load(g_longLineFiles.plain, plain);
        if (!ok) {
            state.SkipWithError("the source view did not load");
            return;
        }
        state.SetIterationTime((withLongLine ? longLine : plain) / 1000.0);
        if (withLongLine) {
            g_plainLoads.push_back(plain);
            g_longLoads.push_back(longLine);
            g_longLineRatios.push_back(plain > 0 ? longLine / plain : 0);
        }
    }
}

} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (const int exitCode = brisel_bench::startWindowedBenchmark("bench_view", argc, argv); exitCode >= 0)
        return exitCode;
    for (const SyntheticShape* shape : {&kSparse, &kDense, &kRealistic}) {
        auto entry = std::make_unique<Shape>();
        if (!entry->results.create("bench_view", 1, *shape))
            return 3;
        if (tarn_1_18::Result::open(SOVA_2_9::strings::utf8_to_utf16(entry->results.directory().string()),
                                    entry->result) != tarn_1_18::TN_OK) {
            std::fprintf(stderr, "bench_view: cannot open %s\n", entry->results.directory().string().c_str());
            return 3;
        }
        g_shapes.push_back(std::move(entry));
    }

    g_service = std::make_unique<ServiceThread>();
    g_frame = new wxFrame(nullptr, wxID_ANY, "bench_view", wxPoint(0, 0), wxSize(1000, 700));
    g_panel = new wxPanel(g_frame, wxID_ANY);
    g_frame->Show();
    for (int i = 0; i < 20; ++i) {
        pump();
        wxMilliSleep(10);
    }

    g_realistic = g_shapes.back().get();
    if (!prepareLongLineFiles(*g_realistic)) {
        std::fprintf(stderr, "bench_view: cannot prepare the source files of the long-line cases\n");
        return 3;
    }
    for (const auto& shape : g_shapes) {
        if (shape.get() == g_realistic)
            continue;
        benchmark::RegisterBenchmark((std::string("loadToFirstPaint/") + shape->results.shape().name).c_str(),
                                     [s = shape.get()](benchmark::State& state) { loadAgainstProvider(state, s); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(8);
    }
    for (const bool withLongLine : {false, true})
        benchmark::RegisterBenchmark(withLongLine ? "sourceView/line-of-2MB" : "sourceView/plain",
                                     [withLongLine](benchmark::State& state) { sourceWithLongLine(state, withLongLine); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(6);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    bool met = true;
    std::printf("\nload to first paint of the 100k-instruction assembly view against the provider's query alone "
                "(medians of the rounds,\nthe ratio the median of the rounds' ratios, goal <= %.1f):\n",
                kGoal);
    for (const Outcome& o : g_outcomes) {
        std::printf("  %-10s load %8.1f ms  provider %8.1f ms  ratio %5.2f  %s\n", o.name.c_str(), o.loadMs,
                    o.providerMs, o.ratio, o.ratio <= kGoal ? "ok" : "OVER");
        met = met && o.ratio <= kGoal;
    }
    if (!g_longLineRatios.empty()) {
        const double ratio = median(g_longLineRatios);
        const double longLine = median(g_longLoads), plain = median(g_plainLoads);
        std::printf("\nload to first paint of a 500-line source view whose landing line holds 2 MB, against the same "
                    "file without it (medians of the rounds,\nthe ratio the median of the rounds' ratios, goal <= "
                    "%.1f):\n"
                    "  with the line %8.1f ms  without %8.1f ms  (%+.1f ms)  ratio %5.2f  %s\n",
                    kLongLineGoal, longLine, plain, longLine - plain, ratio, ratio <= kLongLineGoal ? "ok" : "OVER");
        met = met && ratio <= kLongLineGoal;
    }

    std::printf("display: %s\n", displaySetup().c_str());

    g_shapes.clear();
    g_service.reset();
    g_frame->Destroy();
    pump();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return met ? 0 : 4;
}
