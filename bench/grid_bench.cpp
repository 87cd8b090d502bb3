// bench_grid: the painting of a page of the real views. A pane is opened as the host opens one
// (manager, configuration, layout, sub-pane, model and grid control) on the source view and on the
// assembly view of the synthetic results' large function (synthetic_result.h) with 100, 100,000
// and 1,000,000 instructions, one instruction per source line, so each view has about that many
// rows. Measured: one page of the view painted as the grid window's paint handler paints it (the
// control's cell drawing through the view's own model: texts, bars, styles) into a memory DC of
// the grid window's size; the rounds paint the last two pages in turn, as paging down and up
// does, where every size holds like rows. That is the work of a paint, without the display's frame
// pacing, which an on-screen figure would time. Each round paints a page of every size of one
// view, in turns first. The report gives, per view and size, the median of the rounds, the medians
// of the rounds' ratios 100k rows / 100 rows and 1M rows / 100 rows (goal: at most 1.1, as only
// the rows in view may be laid out and drawn) and the slowest page against a 60 Hz frame. It also
// gives the peak memory per instruction once the 1M-instruction assembly view is open (it is
// opened first), over the process before the view and, depending on the display, of the whole
// process, and how the display was set up. Needs a display; without one it runs itself under
// xvfb-run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/log.h>
#include <wx/panel.h>

#include "bench_display.h"
#include "bench_memory.h"
#include "bench_timing.h"
#include "configuration/configuration_quintor.h"
#include "model/model_tabular.h"
#include "pane/manager.h"
#include "pane/pane_impl.h"
#include "sova/strings.h"
#include "stavro/session_storage.h"
#include "subpane/sub_pane_tabular.h"
#include "support/task_recorder.h"
#include "synthetic_result.h"
#include "trovel/file_finder.h"
#include "zindel/kryn_grid.h"
#include "zindel/kryn_grid_core.h"

namespace {

using namespace brisel_bench;
using olmix2::sptr_t;
using Clock = std::chrono::steady_clock;

constexpr double kFrameMs = 1000.0 / 60.0;
constexpr double kGoal = 1.1;
constexpr int kRounds = 300;

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

void pump()
{
    while (wxTheApp->Pending())
        wxTheApp->Dispatch();
    wxTheApp->ProcessIdle();
}

// Which view the configuration opens: the assembly view when Ctrl is held.
bool g_assembly = false;
brisel_2_9::ConfigurationQuintor::KeyState keyState()
{
    return {false, g_assembly};
}

// One open pane on one view of one shape, in a frame of its own.
struct OpenView {
    std::string name; // "assembly/grid-1M"
    bool assembly = false;
    const SyntheticShape* shape = nullptr;
    std::unique_ptr<tarn_1_18::Result> result;
    sptr_t<brisel_2_9::Manager> manager;
    std::unique_ptr<brisel_test::TaskRecorder> tasks;
    sptr_t<brisel_2_9::Pane> pane;
    wxFrame* frame = nullptr;
    zindelgrid_61::KrynGrid* grid = nullptr;
    int rows = 0;
};
std::vector<std::unique_ptr<OpenView>> g_views;

// The large function's source file where the source view finds it: the text the result stores,
// written once beside the result, and the host's path mapping from the recorded folder to there.
bool placeSourceFile(const SyntheticResults& results, brisel_2_9::path_mapping_t& mapping, std::string& error)
{
    const std::filesystem::path folder = results.directory() / "src";
    const std::filesystem::path file = folder / "synthetic.cpp";
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        std::wstring text;
        if (results.result(0).getSourceText(results.sourceFileId(), text) != tarn_1_18::TN_OK) {
            error = "the result stores no source text";
            return false;
        }
        std::filesystem::create_directories(folder, ec);
        const std::filesystem::path partial = file.string() + ".partial-" + std::to_string(getpid());
        std::ofstream(partial, std::ios::binary) << SOVA_2_9::strings::utf16_to_utf8(text);
        std::filesystem::rename(partial, file, ec);
        if (ec) {
            error = "cannot write " + file.string();
            return false;
        }
    }
    mapping.add(L"/src/synthetic", SOVA_2_9::strings::utf8_to_utf16(folder.string()));
    return true;
}

// Opens the view as a host does: the configuration's init, a pane, its fill and the load task.
bool openView(OpenView& view, const SyntheticResults& results, std::string& error)
{
    using namespace brisel_2_9;
    path_mapping_t mapping;
    if (!placeSourceFile(results, mapping, error))
        return false;
    if (tarn_1_18::Result::open(SOVA_2_9::strings::utf8_to_utf16(results.directory().string()), view.result) !=
        tarn_1_18::TN_OK) {
        error = "cannot open the result";
        return false;
    }
    view.frame = new wxFrame(nullptr, wxID_ANY, view.name, wxPoint(0, 0), wxSize(1000, 700));
    wxPanel* panel = new wxPanel(view.frame, wxID_ANY);
    view.frame->Show();
    pump();
    view.manager = Manager::createManager(view.frame);
    view.manager->addResult(view.result.get(), TV_2_8::createSearchManipulator());
    view.tasks = std::make_unique<brisel_test::TaskRecorder>(*view.manager);
    sptr_t<stavro::SessionStorage> session(new stavro::SessionStorage);
    session->storage(L"briselPane")->setValue(L"dataCallsitePath", std::wstring(L"function:") + kFunctionName);
    session->storage(L"internal")->setValue(L"name", std::wstring(L"bench"));
    g_assembly = view.assembly;
    sptr_t<Configuration> configuration = view.manager->createConfigurationQuintor();
    if (configuration->init(sptr_t<stavro::ISessionStorageAccessor>(session), L"bench", false, DoiDescriptor(), mapping,
                            nullptr) != init_success) {
        error = "the configuration's init failed: " + SOVA_2_9::strings::utf16_to_utf8(configuration->getLastError());
        return false;
    }
    view.pane = view.manager->createPane(panel, sptr_t<stavro::ISessionStorageAccessor>(session), L"bench");
    configuration->fillPane(view.pane);
    view.tasks->runAll();
    auto* subPane = dynamic_cast<SubPaneTabular*>(toPaneImpl(view.pane)->getActiveSubPane());
    view.grid = subPane ? dynamic_cast<zindelgrid_61::KrynGrid*>(subPane->getGridControl()) : nullptr;
    if (view.pane->getState() != PANE_STATE_READY || !view.grid) {
        error = "the pane shows no view: " + SOVA_2_9::strings::utf16_to_utf8(configuration->getLastError());
        return false;
    }
    view.rows = subPane->getModel()->getDataRowCount();
    view.frame->Layout();
    view.frame->Update();
    pump();
    return true;
}

struct Memory {
    long long before = -1; // resident before the view was opened
    long long peak = -1;   // the process's peak once it is open
    int instructions = 0;
} g_memory;

// Paints a page of one open view as its grid window's paint handler paints it (the cells of the
// rows in view, the areas around them and the grid lines; the column header is its own window and
// the same at every size): two neighbouring pages in turn, as paging down and up does, each the
// grid window's size, so every view draws the same number of rows at the same size. The pages are
// the view's last two, far past the samples' hot spot in every view, so each view's pages hold rows
// like the others' (about a third of them with a sample).
class PagePainter {
public:
    explicit PagePainter(OpenView& view)
        : m_view(view), m_grid(static_cast<zindelgrid_61::GridView&>(*view.grid->GetGrid())),
          m_size(view.grid->GetGridWindow()->GetClientSize()), m_bitmap(m_size)
    {
        m_page = std::max(1, m_size.y / view.grid->GetRowHeight(0));
        m_tops[1] = std::max(0, view.rows - m_page);
        m_tops[0] = std::max(0, m_tops[1] - m_page);
    }

    // The milliseconds of one page's paint; the scroll to the page is not counted. A paint handler
    // gets a new DC every time, and so does each page here: a DC painted into again and again
    // carries state from one paint to the next, which a paint handler never sees (after a few
    // hundred pages into one DC, wx finds the grid lines' coordinates out of range).
    double paint(std::size_t round)
    {
        m_view.grid->SetTopRow(m_tops[round % 2]);
        wxMemoryDC dc(m_bitmap);
        const Clock::time_point start = Clock::now();
        m_grid.renderCells(dc);
        return millisecondsSince(start);
    }

    const OpenView& view() const { return m_view; }
    int page() const { return m_page; }
    wxSize size() const { return m_size; }

private:
    OpenView& m_view;
    zindelgrid_61::GridView& m_grid;
    int m_page = 1;
    int m_tops[2] = {0, 0};
    wxSize m_size;
    wxBitmap m_bitmap;
};

struct Outcome {
    std::string view;
    std::vector<std::string> names; // smallest first
    std::vector<int> rows;
    std::vector<double> medianMs;
    std::vector<double> ratios; // to the 100-row view; the first is 1
    int page = 0;
    wxSize size;
};
std::vector<Outcome> g_outcomes;

// One view kind at every size: each round paints a page of each, in an order that turns, so all
// see the same load of a shared machine; the ratios to the 100-row view are taken within a round.
void paintPages(benchmark::State& state, const char* kind)
{
    // Smallest first: the ratios are to the 100-row view.
    std::vector<std::unique_ptr<PagePainter>> painters;
    for (const auto& view : g_views)
        if (view->name.rfind(kind, 0) == 0)
            painters.push_back(std::make_unique<PagePainter>(*view));
    std::sort(painters.begin(), painters.end(),
              [](const auto& a, const auto& b) { return a->view().rows < b->view().rows; });
    const std::size_t n = painters.size();
    std::vector<std::vector<double>> ms(n), ratios(n);
    std::size_t round = 0;
    for (auto _ : state) {
        std::vector<double> spent(n);
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t which = (round + k) % n;
            spent[which] = painters[which]->paint(round);
        }
        double total = 0;
        for (std::size_t k = 0; k < n; ++k) {
            ms[k].push_back(spent[k]);
            ratios[k].push_back(spent[0] > 0 ? spent[k] / spent[0] : 0);
            total += spent[k];
        }
        state.SetIterationTime(total / 1000.0);
        ++round;
    }
    Outcome outcome;
    outcome.view = kind;
    for (std::size_t k = 0; k < n; ++k) {
        outcome.names.push_back(painters[k]->view().name);
        outcome.rows.push_back(painters[k]->view().rows);
        outcome.medianMs.push_back(median(ms[k]));
        outcome.ratios.push_back(median(ratios[k]));
        state.counters[std::string(painters[k]->view().shape->name) + "_ms"] = outcome.medianMs.back();
    }
    outcome.page = n ? painters[0]->page() : 0;
    outcome.size = n ? painters[0]->size() : wxSize();
    g_outcomes.push_back(std::move(outcome));
}

void printSummary()
{
    std::printf("\npainting a page of the real views, medians of the rounds; each round paints every size once, the\n"
                "ratios to the 100-row view are medians of the rounds' ratios (goal: at most %.1f):\n",
                kGoal);
    double largest = 0;
    for (const Outcome& o : g_outcomes) {
        std::printf("  %s, pages of %d rows, %d x %d pixels:\n", o.view.c_str(), o.page, o.size.x, o.size.y);
        for (std::size_t k = 0; k < o.names.size(); ++k) {
            largest = std::max(largest, o.medianMs[k]);
            std::printf("    %-20s %8d rows  %7.3f ms", o.names[k].c_str(), o.rows[k], o.medianMs[k]);
            if (k > 0)
                std::printf("  ratio %.2f%s", o.ratios[k], o.ratios[k] <= kGoal ? "" : "  MISSED");
            std::printf("\n");
        }
    }
    std::printf("the slowest page: %.3f ms of a %.1f ms frame (60 Hz)\n", largest, kFrameMs);
    if (g_memory.peak > 0 && g_memory.instructions > 0)
        std::printf("\nthe %d-instruction assembly view open: peak %.0f bytes per instruction over the process "
                    "before the view\n(the whole process: peak %.0f MB, %.0f bytes per instruction, %.0f MB of it "
                    "resident before the view,\nwx, GTK and the display's libraries included)\n",
                    g_memory.instructions, double(g_memory.peak - g_memory.before) / g_memory.instructions,
                    double(g_memory.peak) / 1e6, double(g_memory.peak) / g_memory.instructions,
                    double(g_memory.before) / 1e6);
    std::printf("display: %s\n", displaySetup().c_str());
}

} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (const int exitCode = brisel_bench::startWindowedBenchmark("bench_grid", argc, argv); exitCode >= 0)
        return exitCode;
    brisel_2_9::ConfigurationQuintor::setKeyStateFunction(&keyState);

    // The results first (a first run writes them), so the memory figure sees only the view.
    std::vector<std::unique_ptr<SyntheticResults>> results;
    for (const SyntheticShape* shape : {&kGrid1M, &kGrid100k, &kGrid100}) {
        results.push_back(std::make_unique<SyntheticResults>());
        if (!results.back()->create("bench_grid", 1, *shape))
            return 3;
    }
    for (std::size_t s = 0; s < results.size(); ++s)
        for (const bool assembly : {true, false}) {
            auto view = std::make_unique<OpenView>();
            view->assembly = assembly;
            view->shape = &results[s]->shape();
            view->name = std::string(assembly ? "assembly/" : "source/") + view->shape->name;
            const bool measured = g_views.empty();
            long long unused = -1;
            if (measured) {
                resetPeakMemory();
                residentMemory(g_memory.before, unused);
            }
            std::string error;
            if (!openView(*view, *results[s], error)) {
                std::fprintf(stderr, "bench_grid: %s: %s\n", view->name.c_str(), error.c_str());
                return 3;
            }
            if (measured) {
                residentMemory(unused, g_memory.peak);
                g_memory.instructions = view->shape->instructions;
            }
            g_views.push_back(std::move(view));
        }

    for (const char* kind : {"source", "assembly"})
        benchmark::RegisterBenchmark((std::string("paintPages/") + kind).c_str(), paintPages, kind)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(kRounds);
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();

    for (const auto& view : g_views) {
        view->manager->deletePane(view->pane);
        view->frame->Destroy();
    }
    pump();
    g_views.clear();
    pump();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
