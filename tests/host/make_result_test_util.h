// Helpers of the brisel-make-result tests: where the saved inputs are, running the tool (or a
// compiler) as a subprocess (an argument vector, no shell) with its output collected or read as
// it comes, and reading the result it wrote.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tiny_result_test.h"
#include "support/bounded_wait.h"
#include "support/test_files.h"
#include "tarn/result.h"

extern char** environ;

namespace brisel_test {

inline std::filesystem::path makeResultData(const std::string& name)
{
    return std::filesystem::path(BRISEL_TEST_DATA_DIR) / name;
}

struct ToolRun {
    int exitCode = -1;       // -1: not started or ended by a signal
    std::string output;      // standard output and standard error together
    long peakResidentKb = 0; // the most memory it held at once (or a program it ran and waited for)
};

// Starts program with arguments and the environment, the entries of environment ("NAME=value")
// in place of its own of those names, with the file actions given. The stop signals start at
// their defaults whatever the test runner left them at. Answers the child's id, or -1.
inline pid_t spawnTool(const std::string& program, const std::vector<std::string>& arguments,
                       const posix_spawn_file_actions_t& actions, const std::vector<std::string>& environment)
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&signals, signal);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view name(*entry, std::string_view(*entry).find('=') + 1);
        if (std::none_of(environment.begin(), environment.end(),
                         [&](const std::string& given) { return given.compare(0, name.size(), name) == 0; }))
            envp.push_back(*entry);
    }
    envp.push_back(nullptr);
    pid_t child = 0;
    const int error = posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? child : -1;
}

// The same with the output going to a file in scratch (see runTool).
inline pid_t startTool(const std::string& program, const std::vector<std::string>& arguments,
                       const std::filesystem::path& scratch, const std::vector<std::string>& environment = {})
{
    const std::string outputFile = (scratch / "tool-output.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const pid_t child = spawnTool(program, arguments, actions, environment);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// The same with the output going into a pipe, whose read end goes to output; -1 when the pipe or
// the child cannot be made.
inline pid_t startToolOnPipe(const std::string& program, const std::vector<std::string>& arguments, int& output,
                             const std::vector<std::string>& environment = {})
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    const pid_t child = spawnTool(program, arguments, actions, environment);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    output = child < 0 ? -1 : ends[0];
    if (child < 0)
        close(ends[0]);
    return child;
}

// Runs program with arguments (and environment entries, as startTool); its output goes through
// a file in scratch.
inline ToolRun runTool(const std::string& program, const std::vector<std::string>& arguments,
                       const std::filesystem::path& scratch, const std::vector<std::string>& environment = {})
{
    ToolRun run;
    const pid_t child = startTool(program, arguments, scratch, environment);
    if (child < 0) {
        run.output = "cannot start " + program;
        return run;
    }
    int status = 0;
    struct rusage usage {};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            return run;
    }
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.peakResidentKb = usage.ru_maxrss;
    run.output = readBytes(scratch / "tool-output.txt");
    return run;
}

// The names in folder, sorted; one "(reason)" when it cannot be read.
inline std::vector<std::string> entriesOf(const std::filesystem::path& folder)
{
    std::error_code ec;
    std::vector<std::string> entries;
    for (std::filesystem::directory_iterator entry(folder, ec); !ec && entry != std::filesystem::directory_iterator();
         entry.increment(ec))
        entries.push_back(entry->path().filename().string());
    if (ec)
        entries.push_back("(" + ec.message() + ")");
    std::sort(entries.begin(), entries.end());
    return entries;
}

inline std::unique_ptr<tarn_1_18::Result> openResult(const std::filesystem::path& directory)
{
    std::unique_ptr<tarn_1_18::Result> result;
    EXPECT_EQ(tarn_1_18::Result::open(SOVA_2_9::strings::utf8_to_utf16(directory.string()), result), tarn_1_18::TN_OK)
        << directory;
    return result;
}

inline tarn_1_18::FunctionInstance onlyInstance(const tarn_1_18::Result& result, const std::wstring& name)
{
    std::vector<tarn_1_18::FunctionInstance> instances;
    EXPECT_EQ(result.findFunctionInstances(name, instances), tarn_1_18::TN_OK);
    EXPECT_EQ(instances.size(), 1u) << utf8(name);
    return instances.empty() ? tarn_1_18::FunctionInstance{} : instances.front();
}

inline ToolRun runMakeResult(const std::vector<std::string>& arguments, const std::filesystem::path& scratch,
                             const std::vector<std::string>& environment = {})
{
    return runTool(BRISEL_MAKE_RESULT_TOOL, arguments, scratch, environment);
}

// The environment entries that preload library (a test-only stand-in for a file system or a
// machine) into the tool; the sanitizers' runtime is then not the first library, which they
// accept when told.
inline std::vector<std::string> preloading(const std::string& library)
{
    const char* asanOptions = getenv("ASAN_OPTIONS");
    return {"LD_PRELOAD=" + library, "ASAN_OPTIONS=" + std::string(asanOptions ? asanOptions : "") +
                                         (asanOptions ? ":" : "") + "verify_asan_link_order=0"};
}

// Waits, bounded, until a file written now is newer than file (than its modification and its
// change time): file times move in the kernel's clock ticks, and a file written within the same
// tick as another is no newer than it.
inline bool waitUntilWritesAreNewerThan(const std::filesystem::path& file)
{
    struct stat status;
    if (stat(file.c_str(), &status) != 0)
        return false;
    const auto later = [](const timespec& a, const timespec& b) {
        return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
    };
    const timespec written = later(status.st_ctim, status.st_mtim) ? status.st_ctim : status.st_mtim;
    const std::filesystem::path probe = file.parent_path() / ".clock-probe";
    const bool passed = waitUntil([&] {
        writeBytes(probe, "");
        struct stat now;
        return stat(probe.c_str(), &now) == 0 && later(now.st_mtim, written);
    });
    std::error_code ec;
    std::filesystem::remove(probe, ec);
    return passed;
}

// kernels.samples were taken of a file that is not on this machine: a run on them and the saved
// listing says first that the listing cannot be checked against it.
inline std::string kernelsUnchecked()
{
    return "brisel-make-result: warning: the samples were taken of /opt/demo/bin/kernels, which is no longer "
           "there: whether the listing " +
           makeResultData("kernels.objdump").string() +
           " (of kernels) is of the program sampled could not be checked\n";
}

// A run of the tool held still in its objdump, its output folder prepared.
struct StalledRun {
    pid_t tool = -1;
    pid_t objdump = 0; // 0: the objdump did not start in time
};

// Starts the tool with arguments (with --program) and an objdump that says who it is and stands
// still, and waits until the objdump stands.
inline StalledRun startStalledRun(std::vector<std::string> arguments, const std::filesystem::path& scratch,
                                  const std::vector<std::string>& environment = {})
{
    const std::filesystem::path objdump = scratch / "still-objdump", objdumpId = scratch / "still-objdump.pid";
    writeBytes(objdump, "#!/bin/sh\necho $$ > \"$0.pid.new\"\nmv \"$0.pid.new\" \"$0.pid\"\nexec sleep 60\n");
    std::filesystem::permissions(objdump, std::filesystem::perms::owner_all);
    std::filesystem::remove(objdumpId);
    arguments.insert(arguments.begin(), {"--objdump", objdump.string()});
    StalledRun run;
    run.tool = startTool(BRISEL_MAKE_RESULT_TOOL, arguments, scratch, environment);
    if (run.tool > 0 && waitUntil([&] { return std::filesystem::exists(objdumpId); }))
        run.objdump = std::stoi(readBytes(objdumpId));
    return run;
}

// Sends signal to the run and waits, bounded, for its end; answers its wait status, or -1 when
// it had to be killed.
inline int stopRun(pid_t tool, int signal)
{
    kill(tool, signal);
    int status = 0;
    if (waitUntil([&] { return waitpid(tool, &status, WNOHANG) == tool; }))
        return status;
    kill(tool, SIGKILL);
    waitpid(tool, &status, 0);
    return -1;
}

} // namespace brisel_test
