// For the benchmark programs that open windows: without a display a program starts itself again
// under xvfb-run (once: a second start without a display gives up).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/gdicmn.h>
#include <wx/init.h>
#include <wx/log.h>

namespace brisel_bench {

// True when the program has a display to open windows on.
inline bool hasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// The screen of the Xvfb a program starts for itself.
inline constexpr const char* kXvfbScreen = "-screen 0 1280x1024x24";

// Replaces the process with `xvfb-run -a ... argv`; answers 1 only when that cannot be done.
inline int runUnderXvfb(const char* program, int argc, char** argv)
{
    if (std::getenv("BRISEL_BENCH_XVFB")) {
        std::fprintf(stderr, "%s: no display, even under xvfb-run\n", program);
        return 1;
    }
    setenv("BRISEL_BENCH_XVFB", "1", 1);
    std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                            const_cast<char*>(kXvfbScreen)};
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
    // A failed wx assertion would open a modal dialog that nobody answers: it is printed instead.
    wxSetAssertHandler([](const wxString& file, int line, const wxString& function, const wxString& condition,
                          const wxString& message) {
        std::fprintf(stderr, "wx assertion %s failed in %s (%s:%d): %s\n", condition.utf8_str().data(),
                     function.utf8_str().data(), file.utf8_str().data(), line, message.utf8_str().data());
    });
    if (!wxEntryStart(argc, argv))
        return 2;
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxTheApp->CallOnInit();
    return -1;
}

// How the display the program paints on was set up, for the reports: a windowed program's figures,
// its memory above all, depend on it (GDK on an Xvfb display loads Mesa's software OpenGL, which
// alone adds tens of MB to the process; GDK_GL=disable keeps it out). Call once the window
// system is up.
inline std::string displaySetup()
{
    auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(name) + "=" + (value ? value : "(unset)");
    };
    std::string text = variable("DISPLAY");
    text += std::getenv("BRISEL_BENCH_XVFB")
                ? std::string(" (an Xvfb the program started: xvfb-run -a -s \"") + kXvfbScreen + "\")"
                : std::string(" (the caller's display)");
    const wxSize screen = wxGetDisplaySize();
    text += ", screen " + std::to_string(screen.x) + "x" + std::to_string(screen.y) + "x" +
            std::to_string(wxDisplayDepth()) + ", " + variable("GDK_BACKEND") + ", " + variable("GDK_GL");
    // What OpenGL the toolkit has loaded into the process.
    std::set<std::string> libraries;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const std::string::size_type slash = line.rfind('/');
        if (slash == std::string::npos)
            continue;
        const std::string name = line.substr(slash + 1);
        if (name.rfind("libGL", 0) == 0 || name.rfind("libEGL", 0) == 0 || name.rfind("libgallium", 0) == 0 ||
            name.find("_dri.so") != std::string::npos)
            libraries.insert(name);
    }
    text += ", OpenGL loaded: ";
    if (libraries.empty())
        text += "none";
    for (auto it = libraries.begin(); it != libraries.end(); ++it)
        text += (it == libraries.begin() ? "" : " ") + *it;
    return text;
}

} // namespace brisel_bench
