// bench_grid: the grid control on screen with a model of 100 rows and one of 100,000 rows, the
// same columns. Measured: from SetModel (with the drawing, resizing and footer models) to the first
// paint of the cells, header and footer finished; the SetModel part alone (columns sized); one
// page down to its repaint finished; and the painting of one page itself (wx's grid rendering the
// header and the rows in view through the control into a memory DC, without the display's frame
// pacing, which the on-screen figures include). The report ends with the ratios large / small,
// which stay near 1 when only the rows in view are laid out, measured and drawn, and the page's
// painting against a 60 Hz frame. The counters give the model calls per round: they follow the
// rows in view, not the row count. Needs a display; without one it runs itself under xvfb-run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/log.h>

#include "bench_display.h"
#include "support/grid_test_model.h"
#include "zindel/kryn_grid.h"
#include "zindel/sys_window.h"

namespace {

using Clock = std::chrono::steady_clock;
using brisel_test::GridTestModel;

constexpr int kSmall = 100;
constexpr int kLarge = 100000;
constexpr double kFrameMs = 1000.0 / 60.0;

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

struct Setup {
    wxFrame* frame = nullptr;
    zindelgrid_61::KrynGrid* control = nullptr;
    std::map<int, std::unique_ptr<GridTestModel>> models;
};
Setup g_setup;

GridTestModel& model(int rows)
{
    std::unique_ptr<GridTestModel>& slot = g_setup.models[rows];
    if (!slot)
        slot = std::make_unique<GridTestModel>(rows);
    return *slot;
}

void install(GridTestModel& m)
{
    zindelgrid_61::KrynGrid& control = *g_setup.control;
    control.SetModel(&m, GridTestModel::COL_SOURCE, &m.m_header, true);
    control.SetDrawingModel(&m);
    control.SetResizingModel(&m);
    control.SetFooterModel(&m);
}

void pump()
{
    wxTheApp->Yield(true);
}

// The cells one full paint of the view draws (measured once, on the small model).
long g_cellsPerPaint = 0;

// Lets the event loop run until the view has been painted: every cell in view drawn through the
// model and the footer read (GTK paints the cells, the header and the footer in one frame).
void waitForPaint(const GridTestModel& m)
{
    while (m.m_drawCellCalls < g_cellsPerPaint || m.m_footerCalls == 0)
        pump();
}

void countCalls(benchmark::State& state, const GridTestModel& m, long rounds)
{
    state.counters["cellTexts"] = double(m.m_cellTextCalls) / double(rounds);
    state.counters["drawnCells"] = double(m.m_drawCellCalls) / double(rounds);
}

// From SetModel to the first paint finished.
void setModelToPaint(benchmark::State& state)
{
    GridTestModel& m = model(int(state.range(0)));
    for (auto _ : state) {
        g_setup.control->SetModel(nullptr, -1, nullptr, true);
        for (int i = 0; i < 5; ++i)
            pump();
        m.resetCounters();
        const auto start = Clock::now();
        install(m);
        waitForPaint(m);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        countCalls(state, m, 1);
    }
}

// One page down and back in the middle of the rows; the time is per step, to the repaint finished.
void pageDown(benchmark::State& state)
{
    GridTestModel& m = model(int(state.range(0)));
    install(m);
    const int page = g_setup.control->GetGridWindow()->GetClientSize().y / g_setup.control->GetRowHeight(0);
    const int base = int(state.range(0)) / 2 - page;
    g_setup.control->SetTopRow(base);
    m.resetCounters();
    waitForPaint(m);
    long steps = 0;
    long texts = 0, cells = 0;
    for (auto _ : state) {
        m.resetCounters();
        const auto start = Clock::now();
        g_setup.control->SetTopRow(steps % 2 == 0 ? base + page : base);
        g_setup.control->GetFooterWindow()->Refresh();
        waitForPaint(m);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        ++steps;
        texts += m.m_cellTextCalls;
        cells += m.m_drawCellCalls;
    }
    state.counters["cellTexts"] = double(texts) / double(steps);
    state.counters["drawnCells"] = double(cells) / double(steps);
}

// SetModel with the drawing, resizing and footer models (which sizes the columns), no paint.
void installModel(benchmark::State& state)
{
    GridTestModel& m = model(int(state.range(0)));
    long rounds = 0;
    long texts = 0;
    for (auto _ : state) {
        g_setup.control->SetModel(nullptr, -1, nullptr, true);
        m.resetCounters();
        const auto start = Clock::now();
        install(m);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        ++rounds;
        texts += m.m_cellTextCalls;
    }
    state.counters["cellTexts"] = double(texts) / double(rounds);
    pump();
}

// The painting of the page in view itself, without the display's frame pacing: the header and
// the cells of the rows in view drawn by wx's grid through the control into a memory DC. Both
// models show the same rows (a page down from the top), so the texts drawn are the same too.
void renderPage(benchmark::State& state)
{
    GridTestModel& m = model(int(state.range(0)));
    install(m);
    wxGrid& grid = *g_setup.control->GetGrid();
    const int top = kSmall / 2 - 10;
    g_setup.control->SetTopRow(top);
    const int page = g_setup.control->GetGridWindow()->GetClientSize().y / g_setup.control->GetRowHeight(0);
    // The page's own size: wx scales the picture to any other.
    int width = 0;
    for (int column = 0; column < grid.GetNumberCols(); ++column)
        width += grid.GetColSize(column);
    const wxSize size(width, grid.GetColLabelSize() + (page + 1) * grid.GetDefaultRowSize());
    wxBitmap bitmap(size);
    wxMemoryDC dc(bitmap);
    long rounds = 0;
    long texts = 0, cells = 0;
    for (auto _ : state) {
        m.resetCounters();
        const auto start = Clock::now();
        grid.Render(dc, wxPoint(0, 0), size, wxGridCellCoords(top, 0),
                    wxGridCellCoords(top + page, grid.GetNumberCols() - 1),
                    wxGRID_DRAW_COLS_HEADER | wxGRID_DRAW_CELL_LINES | wxGRID_DRAW_SELECTION);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        ++rounds;
        texts += m.m_cellTextCalls;
        cells += m.m_drawCellCalls;
    }
    state.counters["cellTexts"] = double(texts) / double(rounds);
    state.counters["drawnCells"] = double(cells) / double(rounds);
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    // The machine may be busy with other work: the medians of the repetitions are compared.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_ms[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%d rows / %d rows (goal: at most 1.1):\n", kLarge, kSmall);
        for (const char* name : {"setModelToPaint", "installModel", "pageDown", "renderPage"}) {
            const auto small = m_ms.find(std::string(name) + "/" + std::to_string(kSmall));
            const auto large = m_ms.find(std::string(name) + "/" + std::to_string(kLarge));
            if (small == m_ms.end() || large == m_ms.end() || small->second <= 0)
                continue;
            std::printf("  %-16s %8.3f ms %8.3f ms  ratio %.2f\n", name, small->second, large->second,
                        large->second / small->second);
        }
        const auto page = m_ms.find("renderPage/" + std::to_string(kLarge));
        if (page != m_ms.end())
            std::printf("painting a page: %.3f ms of a %.1f ms frame (60 Hz)\n", page->second, kFrameMs);
    }

private:
    std::map<std::string, double> m_ms;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (const int exitCode = brisel_bench::startWindowedBenchmark("bench_grid", argc, argv); exitCode >= 0)
        return exitCode;

    g_setup.frame = new wxFrame(nullptr, wxID_ANY, "bench_grid", wxPoint(0, 0), wxSize(900, 700));
    g_setup.control = new zindelgrid_61::KrynGrid(*zindel_61::CreateWrapperForWx(g_setup.frame));
    g_setup.frame->Show();
    for (int i = 0; i < 20; ++i) {
        pump();
        wxMilliSleep(10);
    }
    model(kLarge);
    {
        // What one full paint of the view draws.
        GridTestModel& small = model(kSmall);
        install(small);
        for (int i = 0; i < 20; ++i) {
            pump();
            wxMilliSleep(10);
        }
        small.resetCounters();
        g_setup.control->GetWindow()->Refresh();
        for (int i = 0; i < 20; ++i) {
            pump();
            wxMilliSleep(10);
        }
        g_cellsPerPaint = small.m_drawCellCalls;
        if (g_cellsPerPaint == 0) {
            std::fprintf(stderr, "bench_grid: the grid did not paint\n");
            return 3;
        }
    }

    for (const auto& [name, function] :
         {std::pair{"setModelToPaint", &setModelToPaint}, std::pair{"installModel", &installModel},
          std::pair{"pageDown", &pageDown}, std::pair{"renderPage", &renderPage}})
        benchmark::RegisterBenchmark(name, function)
            ->Arg(kSmall)
            ->Arg(kLarge)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    delete g_setup.control;
    g_setup.models.clear();
    g_setup.frame->Destroy();
    pump();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
