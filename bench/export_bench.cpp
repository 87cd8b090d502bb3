// bench_export: what saving a large view as CSV or HTML costs next to the least a program must do
// to store the same file as safely. Each round exports a grid of 100,000 rows and 6 columns (the
// walk of the grid into the writer, then the module's text-file saving, which flushes the file to
// the disk before it puts it in place) and, as the yardstick, writes the very bytes of that file
// with one raw write and the same flush to the disk. The program ends with the medians of both
// sides' times and of the rounds' ratios raw / export (goal: at least 0.5); the raw write without
// the flush is shown beside it, to tell the disk's part from the export's.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "bench_timing.h"
#include "core/text_file.h"
#include "export/export_grid.h"
#include "export/writer_csv.h"
#include "export/writer_html.h"
#include "support/table_grid_model.h"
#include "zindel/c_header_vis_model.h"

namespace {

using namespace brisel_2_9;
using brisel_bench::median;
using brisel_bench::millisecondsSince;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 100000;
// Enough paired rounds for a median that one disturbed round cannot move.
constexpr int kRounds = 10;
constexpr double kGoal = 0.5;

// A source view: line number, indented source text, four metrics.
void fillModel(brisel_test::TableGridModel& model)
{
    static const wchar_t* const kSource[] = {
        L"    for (int i = 0; i < n; ++i) {",
        L"\t\tsum += a[i] * b[i];",
        L"        if (x < y && y > z)",
        L"            return \"done\";",
        L"    }",
        L"static double scale(const double* v, size_t n)",
        L"",
        L"\tprintf(\"%d items\\n\", count);",
    };
    model.m_captions = {L"Line", L"Source", L"CPU Time", L"Instructions Retired", L"Clockticks", L"CPI Rate"};
    model.m_cells.reserve(kRows);
    for (int row = 0; row < kRows; ++row) {
        const unsigned v = unsigned(row) * 2654435761u;
        model.m_cells.push_back(
            {std::to_wstring(row + 1), kSource[row % std::size(kSource)],
             std::to_wstring(v % 1000) + L"." + std::to_wstring(v % 997) + L"s",
             std::to_wstring(v % 100) + L"," + std::to_wstring(100 + v % 900) + L"," + std::to_wstring(100 + v % 899),
             std::to_wstring(v % 1000) + L"," + std::to_wstring(100 + v % 900),
             L"0." + std::to_wstring(100 + v % 900)});
    }
}

struct Setup {
    brisel_test::TableGridModel model;
    zindelgrid_61::CHeaderVisModel header;
    std::filesystem::path folder;
    std::wstring failure;
};

Setup* g_setup = nullptr;

struct Outcome {
    std::string name;
    double exportMs;
    double rawMs;
    double unsyncedMs;
    double megabytes;
    double ratio;
};

std::vector<Outcome> g_outcomes;

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The export command's work once the user has chosen the file; walkMs gets the part before the save.
bool exportOnce(bool html, const std::filesystem::path& file, double& walkMs)
{
    const Clock::time_point start = Clock::now();
    const sptr_t<Writer> writer = html ? createWriterHTML(4) : createWriterCSV(L',', 4);
    exportGrid(writer, &g_setup->model, &g_setup->header, nullptr, -1, 0, L"Source file: /home/user/src/scale.c",
               L"Function: scale");
    walkMs = millisecondsSince(start);
    return saveTextFile(file.wstring().c_str(), writer->stream());
}

// The yardstick: the same bytes to a file with one write; no conversion, no temporary file. With
// sync, also flushed to the disk as the save does before it replaces a file (the compared side);
// without, shown only.
bool rawWrite(const std::filesystem::path& file, const std::string& bytes, bool sync)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    const bool synced = !sync || ::fsync(fd) == 0;
    return ::close(fd) == 0 && written && synced;
}

// Memory the process touches for the first time costs a page fault per page, which is cheap on
// most machines and very dear on some virtual ones. The export builds its document in memory that
// is mostly fresh (the largest blocks come straight from the system), the raw write reuses its
// bytes. Answers the milliseconds per MB for fresh and for mapped memory.
std::pair<double, double> touchCost()
{
    constexpr std::size_t kBytes = 16u << 20;
    std::vector<double> fresh, mapped;
    for (int round = 0; round < 3; ++round) {
        void* block = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            break;
        for (const char value : {1, 2}) {
            const Clock::time_point start = Clock::now();
            std::memset(block, value, kBytes);
            benchmark::ClobberMemory();
            (value == 1 ? fresh : mapped).push_back(millisecondsSince(start) / 16);
        }
        ::munmap(block, kBytes);
    }
    return fresh.empty() ? std::pair{0.0, 0.0} : std::pair{median(fresh), median(mapped)};
}

// Each iteration runs both sides, in turns first, and its time is the export's. A ratio taken
// within one iteration sees both sides under the same load of a shared machine; the report gives
// the median of those ratios.
void compare(benchmark::State& state, bool html)
{
    const std::filesystem::path exported = g_setup->folder / (html ? "export.html" : "export.csv");
    const std::filesystem::path raw = g_setup->folder / (html ? "raw.html" : "raw.csv");
    double walkMs = 0;
    if (!exportOnce(html, exported, walkMs)) {
        state.SkipWithError("the export could not be saved");
        return;
    }
    const std::string bytes = readFile(exported);
    std::vector<double> ratios, exportMs, rawMs, walks, unsyncedMs;
    for (auto _ : state) {
        double exportTime = 0, rawTime = 0;
        auto runExport = [&] {
            const Clock::time_point start = Clock::now();
            const bool ok = exportOnce(html, exported, walkMs);
            exportTime = millisecondsSince(start);
            walks.push_back(walkMs);
            return ok;
        };
        auto runRaw = [&] {
            Clock::time_point start = Clock::now();
            if (!rawWrite(raw, bytes, true))
                return false;
            rawTime = millisecondsSince(start);
            start = Clock::now();
            const bool ok = rawWrite(raw, bytes, false);
            unsyncedMs.push_back(millisecondsSince(start));
            return ok;
        };
        const bool exportFirst = ratios.size() % 2 == 0;
        const bool ok = exportFirst ? runExport() && runRaw() : runRaw() && runExport();
        if (!ok) {
            state.SkipWithError("a file could not be written");
            return;
        }
        state.SetIterationTime(exportTime / 1000.0);
        exportMs.push_back(exportTime);
        rawMs.push_back(rawTime);
        ratios.push_back(exportTime > 0 ? rawTime / exportTime : 0);
    }
    if (ratios.empty() || readFile(exported) != bytes) {
        state.SkipWithError("the export changed between rounds");
        return;
    }
    const Outcome outcome{html ? "html" : "csv", median(exportMs),           median(rawMs),
                          median(unsyncedMs),    double(bytes.size()) / 1e6, median(ratios)};
    g_outcomes.push_back(outcome);
    state.counters["walk_ms"] = median(walks);
    state.counters["save_ms"] = outcome.exportMs - median(walks);
    state.counters["raw_fsync_ms"] = outcome.rawMs;
    state.counters["raw_no_fsync_ms"] = outcome.unsyncedMs;
    state.counters["MB"] = outcome.megabytes;
    state.counters["ratio"] = outcome.ratio;
}

void printSummary()
{
    std::printf("\nraw write + fsync of the file's bytes / export (%d rows x 6 columns, grid walk + save, which "
                "fsyncs too),\nmedians of %d paired rounds, the ratio the median of the rounds' ratios (goal: at "
                "least %.1f):\n",
                kRows, kRounds, kGoal);
    for (const Outcome& o : g_outcomes)
        std::printf("  %-5s %7.2f MB  export %8.2f ms  raw + fsync %8.2f ms  ratio %.2f   (raw write without fsync "
                    "%.2f ms)%s\n",
                    o.name.c_str(), o.megabytes, o.exportMs, o.rawMs, o.ratio, o.unsyncedMs,
                    o.ratio >= kGoal ? "" : "  MISSED");
    const auto [fresh, mapped] = touchCost();
    std::printf("writing memory on this machine: %.2f ms per MB touched for the first time, %.2f ms per MB "
                "already mapped\n",
                fresh, mapped);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    Setup setup;
    g_setup = &setup;
    fillModel(setup.model);
    for (int column = 0; column < 6; ++column)
        setup.header.AddChild(zindelgrid_61::CHeaderVisItem(column, zindelgrid_61::IHeaderVisItem::KIND_COLUMN));
    char folder[] = "/tmp/bench_export.XXXXXX";
    if (!::mkdtemp(folder)) {
        std::perror("bench_export: mkdtemp");
        return 1;
    }
    setup.folder = folder;
    // A failed save would otherwise open a message box.
    setSaveErrorReporter([&setup](const std::wstring& message) { setup.failure = message; });

    for (const bool html : {false, true})
        benchmark::RegisterBenchmark(html ? "exportHtml" : "exportCsv", compare, html)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(kRounds);

    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    std::filesystem::remove_all(setup.folder);
    return 0;
}
