// For the benchmark programs that open windows: without a display a program starts itself again
// under xvfb-run (once: a second start without a display gives up).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

namespace brisel_bench {

// True when the program has a display to open windows on.
inline bool hasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// Replaces the process with `xvfb-run -a ... argv`; answers 1 only when that cannot be done.
inline int runUnderXvfb(const char* program, int argc, char** argv)
{
    if (std::getenv("BRISEL_BENCH_XVFB")) {
        std::fprintf(stderr, "%s: no display, even under xvfb-run\n", program);
        return 1;
    }
    setenv("BRISEL_BENCH_XVFB", "1", 1);
    std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                            const_cast<char*>("-screen 0 1280x1024x24")};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    std::fprintf(stderr, "%s: cannot run xvfb-run\n", program);
    return 1;
}

// The start every windowed benchmark shares: under Xvfb when there is no display, the benchmark
// library's arguments read, the wx application started. Answers -1 when the program may go on,
// else the exit code to leave with.
inline int startWindowedBenchmark(const char* program, int& argc, char** argv)
{
    if (!hasDisplay())
        return runUnderXvfb(program, argc, argv);
    setenv("GDK_BACKEND", "x11", 0);
    setenv("NO_AT_BRIDGE", "1", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!wxEntryStart(argc, argv))
        return 2;
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxTheApp->CallOnInit();
    return -1;
}

} // namespace brisel_bench
