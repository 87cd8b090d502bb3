// brisel-make-result and its output folder: the folders a run makes on the output path and
// removes again when it fails or is stopped, what it never touches (what was there, what others
// put there meanwhile), how the new result takes its place, and what a killed run left behind.
#include <gtest/gtest.h>

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <time.h>

#include <functional>
#include <sstream>

#include "host/make_result_test_util.h"
#include "support/as_other_user.h"

using namespace brisel_test;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// Every path under folder, relative to it, sorted; one "(reason)" when it cannot be read.
Lines treeOf(const fs::path& folder)
{
    std::error_code ec;
    Lines paths;
    for (fs::recursive_directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec))
        paths.push_back(entry->path().lexically_relative(folder).string());
    if (ec)
        paths.push_back("(" + ec.message() + ")");
    std::sort(paths.begin(), paths.end());
    return paths;
}

// What a run says when it removes the scratch folder a killed run left.
std::string removedLine(const fs::path& leftover)
{
    return "brisel-make-result: removed " + leftover.string() + ", left by an earlier run that did not finish\n";
}

// A run's note names it by "PID BOOT HOST START".
std::string bootId()
{
    std::string id = readBytes("/proc/sys/kernel/random/boot_id");
    return id.substr(0, id.find('\n'));
}

std::string hostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

// When process pid started, in clock ticks since boot, as a run's note gives it: the 22nd field of
// its stat line, counted after the command name.
std::string startOf(pid_t pid)
{
    const std::string stat = readBytes("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string field;
    for (int number = 3; number <= 22 && fields >> field;)
        ++number;
    return field;
}

// The note of a run of this machine's process pid, as the run writes it.
std::string noteOf(pid_t pid)
{
    return std::to_string(pid) + " " + bootId() + " " + hostName() + " " + startOf(pid) + "\n";
}

// When this machine last started, in seconds since the epoch.
time_t bootTime()
{
    const std::string stat = readBytes("/proc/stat");
    const std::size_t at = stat.find("\nbtime ");
    return at == std::string::npos ? 0 : static_cast<time_t>(std::atoll(stat.c_str() + at + 7));
}

// A run refused for the scratch folder of a run that this machine cannot tell to have ended, in
// output: first, with more like it, of the run that run names ("host H, pid P, its note
// written T"), or of none.
std::string noResultLine(const fs::path& output, const fs::path& first, int more, const std::string& run)
{
    return "brisel-make-result: " + output.string() + " holds no result, only the scratch folder " + first.string() +
           (more > 0 ? " (and " + std::to_string(more) + " more like it)" : "") +
           " of another run that this machine cannot tell to have ended (" +
           (run.empty() ? "its note does not say which run made it" : run) + "): once that run has ended, remove " +
           first.string() + "; or pass --force to write the result beside it\n";
}

// The time a tool run with kCentralEurope in its environment gives to written.
const std::string kCentralEurope = "TZ=CET-1";
std::string inCentralEurope(time_t written)
{
    written += 3600;
    struct tm broken;
    char text[64] = {};
    gmtime_r(&written, &broken);
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S CET", &broken);
    return text;
}

// When file was last written, in seconds since the epoch.
time_t writtenAt(const fs::path& file)
{
    struct stat status {};
    EXPECT_EQ(stat(file.c_str(), &status), 0) << file;
    return status.st_mtim.tv_sec;
}

// The id of a process that has ended, which no process has (until the ids come round again).
pid_t goneProcess()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// Where program is found on PATH; empty when it is not.
fs::path onPath(const std::string& program)
{
    const char* path = getenv("PATH");
    std::string folders = path ? path : "";
    for (std::size_t start = 0, end; start <= folders.size(); start = end + 1) {
        end = std::min(folders.find(':', start), folders.size());
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / program;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// The parent of process pid, by /proc (where pid names a number); 0 when there is none.
pid_t parentOf(const std::string& pid)
{
    const std::string stat = readBytes(fs::path("/proc") / pid / "stat");
    const std::size_t afterName = stat.rfind(')');
    char state = 0;
    int parent = 0;
    if (afterName != std::string::npos && sscanf(stat.c_str() + afterName + 1, " %c %d", &state, &parent) == 2)
        return parent;
    return 0;
}

// The first process whose parent is parent, by /proc; 0 when there is none.
pid_t childOf(pid_t parent)
{
    std::error_code ec;
    for (fs::directory_iterator entry("/proc", ec), end; !ec && entry != end; entry.increment(ec))
        if (parentOf(entry->path().filename().string()) == parent)
            return static_cast<pid_t>(std::atoi(entry->path().filename().c_str()));
    return 0;
}

// unshare with a pid namespace of its own: at its end, the namespace ends with all in it.
struct Unshared {
    pid_t unshare = 0;
    ~Unshared() { end(); }
    void end()
    {
        if (unshare > 0 && kill(unshare, SIGKILL) == 0)
            waitpid(unshare, nullptr, 0);
        unshare = 0;
    }
};

// A view of a folder through bindfs, a FUSE file system, mounted at a mount point: the locks
// taken through it are its own. bindfs runs in the foreground, with its output in a file in
// scratch; at the end the view is unmounted and bindfs waited for (killed where it does not end).
struct BindfsView {
    fs::path mountPoint;
    std::string whyNot; // empty where it is mounted

    BindfsView(const fs::path& folder, const fs::path& at, const fs::path& scratch) : m_scratch(scratch)
    {
        const fs::path bindfs = onPath("bindfs");
        if (bindfs.empty()) {
            whyNot = "bindfs is not installed";
            return;
        }
        m_bindfs = startTool(bindfs.string(), {"-f", folder.string(), at.string()}, scratch);
        const auto mounted = [&] {
            struct stat viewed {};
            struct stat underneath {};
            return stat(at.c_str(), &viewed) == 0 && stat(folder.c_str(), &underneath) == 0 &&
                   viewed.st_dev != underneath.st_dev;
        };
        // bindfs ends at once where it cannot mount the view.
        const auto ended = [&] {
            if (waitpid(m_bindfs, nullptr, WNOHANG) != m_bindfs)
                return false;
            m_bindfs = -1;
            return true;
        };
        if (m_bindfs > 0 && waitUntil([&] { return mounted() || ended(); }) && mounted())
            mountPoint = at;
        else
            whyNot = "bindfs cannot mount a view here: " + readBytes(scratch / "tool-output.txt");
        while (!whyNot.empty() && whyNot.back() == '\n')
            whyNot.pop_back();
    }
    ~BindfsView()
    {
        if (m_bindfs <= 0)
            return;
        if (!mountPoint.empty())
            unmount(false);
        if (mountPoint.empty() || !waitUntil([&] { return waitpid(m_bindfs, nullptr, WNOHANG) == m_bindfs; })) {
            kill(m_bindfs, SIGKILL);
            waitpid(m_bindfs, nullptr, 0);
            if (!mountPoint.empty())
                unmount(true);
        }
    }
    BindfsView(const BindfsView&) = delete;
    BindfsView& operator=(const BindfsView&) = delete;

private:
    // By fusermount, or by umount where there is none; lazily where it could not be unmounted at
    // once.
    void unmount(bool lazily) const
    {
        fs::path fusermount = onPath("fusermount");
        if (fusermount.empty())
            fusermount = onPath("fusermount3");
        std::vector<std::string> arguments{"-u", mountPoint.string()};
        if (lazily)
            arguments.insert(arguments.begin(), "-z");
        const fs::path umount = onPath("umount");
        if ((fusermount.empty() || runTool(fusermount.string(), arguments, m_scratch).exitCode != 0) && !umount.empty())
            runTool(umount.string(), {lazily ? "-l" : "--", mountPoint.string()}, m_scratch);
    }

    fs::path m_scratch;
    pid_t m_bindfs = -1;
};

// A run that the test started, that waits in its objdump until go is made: at the end of the
// test go is made, and the run, where it was not waited for, is killed with its objdump.
struct WaitingRun {
    StalledRun run;
    fs::path go;

    WaitingRun() = default;
    WaitingRun(const WaitingRun&) = delete;
    WaitingRun& operator=(const WaitingRun&) = delete;
    ~WaitingRun()
    {
        if (!go.empty())
            writeBytes(go, "");
        if (run.tool <= 0)
            return;
        if (run.objdump > 0 && parentOf(std::to_string(run.objdump)) == run.tool)
            kill(run.objdump, SIGKILL);
        kill(run.tool, SIGKILL);
        waitpid(run.tool, nullptr, 0);
    }

    // Lets the run go on and waits, bounded, for its end; answers its wait status, or -1 where it
    // did not end in time.
    int goOn()
    {
        writeBytes(go, "");
        int status = 0;
        if (!waitUntil([&] { return waitpid(run.tool, &status, WNOHANG) == run.tool; }, std::chrono::seconds(60)))
            return -1;
        run.tool = 0;
        return status;
    }
};

class MakeResultOutput : public ::testing::Test {
protected:
    // A run on the saved listing and its samples, extra before the output folder.
    // Its output goes through a file in scratch, by default the test's folder.
    ToolRun run(const fs::path& output, std::vector<std::string> extra = {},
                const std::vector<std::string>& environment = {}, const fs::path& scratch = {}) const
    {
        std::vector<std::string> arguments{"--listing", makeResultData("kernels.objdump").string(), "--samples",
                                           makeResultData("kernels.samples").string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back(output.string());
        return runMakeResult(arguments, scratch.empty() ? m_dir.path() : scratch, environment);
    }

    // A run of the sample program that stands still in its objdump, its output folder prepared.
    StalledRun startStalled(const fs::path& output, std::vector<std::string> extra = {},
                            const std::vector<std::string>& environment = {}) const
    {
        const fs::path samples = m_dir.file("hotspots.samples");
        writeBytes(samples, std::string("samples 1\nmodule 0 ") + BRISEL_HOTSPOTS_PROGRAM + "\n");
        std::vector<std::string> arguments{"--program", BRISEL_HOTSPOTS_PROGRAM, "--samples", samples.string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back(output.string());
        const StalledRun stalled = startStalledRun(arguments, m_dir.path(), environment);
        EXPECT_GT(stalled.objdump, 0) << readBytes(m_dir.file("tool-output.txt"));
        return stalled;
    }

    // Starts a run of the sample program into output, whose objdump says who it is and waits,
    // bounded, until waiting.go is made, then lists the program; answers once the objdump waits.
    // Its files (objdump, samples, output) are in scratch.
    void startWaiting(WaitingRun& waiting, const fs::path& output, const fs::path& scratch) const
    {
        const fs::path samples = scratch / "hotspots.samples", objdump = scratch / "waiting-objdump";
        const fs::path objdumpId = scratch / "waiting-objdump.pid";
        waiting.go = scratch / "waiting.go";
        writeBytes(samples, std::string("samples 1\nmodule 0 ") + BRISEL_HOTSPOTS_PROGRAM + "\n");
        writeBytes(objdump, "#!/bin/sh\n"
                            "echo $$ > \"$0.pid.new\"\n"
                            "mv \"$0.pid.new\" \"$0.pid\"\n"
                            "tries=0\n"
                            "while [ ! -e '" +
                                waiting.go.string() +
                                "' ]; do\n"
                                "    tries=$((tries + 1)); [ $tries -le 600 ] || exit 1; sleep 0.1\n"
                                "done\n"
                                "exec objdump \"$@\"\n");
        fs::permissions(objdump, fs::perms::owner_all);
        waiting.run.tool = startTool(BRISEL_MAKE_RESULT_TOOL,
                                     {"--objdump", objdump.string(), "--program", BRISEL_HOTSPOTS_PROGRAM, "--samples",
                                      samples.string(), output.string()},
                                     scratch);
        if (waiting.run.tool > 0 && waitUntil([&] { return fs::exists(objdumpId); }))
            waiting.run.objdump = std::stoi(readBytes(objdumpId));
    }

    // Starts a run of the sample program into output under unshare with the options
    // inNamespace, which stands still in its objdump; answers its scratch folder, empty where
    // it did not come so far.
    fs::path startStalledUnshared(const fs::path& unshare, const std::vector<std::string>& inNamespace,
                                  const fs::path& output, Unshared& contained) const
    {
        const fs::path samples = m_dir.file("hotspots.samples"), objdump = m_dir.file("still-objdump");
        writeBytes(samples, std::string("samples 1\nmodule 0 ") + BRISEL_HOTSPOTS_PROGRAM + "\n");
        writeBytes(objdump, "#!/bin/sh\necho $$ > \"$0.pid.new\"\nmv \"$0.pid.new\" \"$0.pid\"\nexec sleep 60\n");
        fs::permissions(objdump, fs::perms::owner_all);
        std::vector<std::string> arguments = inNamespace;
        arguments.insert(arguments.end(), {BRISEL_MAKE_RESULT_TOOL, "--objdump", objdump.string(), "--program",
                                           BRISEL_HOTSPOTS_PROGRAM, "--samples", samples.string(), output.string()});
        contained.unshare = startTool(unshare.string(), arguments, m_dir.path());
        EXPECT_GT(contained.unshare, 0);
        const bool standing =
            contained.unshare > 0 && waitUntil([&] { return fs::exists(m_dir.file("still-objdump.pid")); });
        EXPECT_TRUE(standing) << readBytes(m_dir.file("tool-output.txt"));
        return standing ? scratchOf(output) : fs::path();
    }

    // The run's scratch folder in output, as it stands still.
    static fs::path scratchOf(const fs::path& output)
    {
        for (const std::string& name : entriesOf(output))
            if (name.rfind(".brisel-make-result-", 0) == 0)
                return output / name;
        return {};
    }

    TempDir m_dir;
};

} // namespace

TEST_F(MakeResultOutput, AFailedRunRemovesTheFoldersItMadeAndNoOther)
{
    struct Case {
        Lines there; // folders there before the run
        std::string output;
    };
    const Case cases[] = {
        {{}, "made/deeper/out"},
        {{"given"}, "given"},
        {{"given"}, "given/made/out"},
        {{"given/inner"}, "given/inner/made"},
        // A ".." goes through the folder before it, which the run has to make.
        {{}, "made/../out"},
        {{"out"}, "made/../out"},
        {{"given"}, "given/made/../out"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output + (c.there.empty() ? "" : " beside " + c.there.front()));
        const fs::path folder = m_dir.file("case" + std::to_string(++number));
        fs::create_directories(folder);
        for (const std::string& there : c.there)
            fs::create_directories(folder / there);
        const Lines before = treeOf(folder);
        // The run fails once its output folder is made.
        const ToolRun tool = run(folder / c.output, {"--spin-function", "nothing"});
        EXPECT_EQ(tool.exitCode, 1);
        EXPECT_EQ(tool.output, kernelsUnchecked() +
                                   "brisel-make-result: --spin-function nothing names no function (it must be a "
                                   "function's whole name or the part before its parameters)\n");
        EXPECT_EQ(treeOf(folder), before);
    }
}

TEST_F(MakeResultOutput, ADanglingLinkOnTheOutputPathIsRefusedWithItsNameAndKept)
{
    // A folder on a disk that is not mounted.
    const fs::path target = m_dir.file("unmounted") / "results";
    const fs::path link = m_dir.file("results");
    fs::create_directory_symlink(target, link);
    const fs::path throughMade = m_dir.file("made") / ".." / "results";
    struct Case {
        fs::path output, named;
    };
    for (const Case& c : {Case{link, link}, Case{link / "run", link}, Case{throughMade, throughMade},
                          Case{throughMade / "run", throughMade}}) {
        SCOPED_TRACE(c.output);
        const ToolRun tool = run(c.output);
        EXPECT_EQ(tool.exitCode, 1);
        EXPECT_EQ(tool.output, "brisel-make-result: " + c.named.string() + " is a symbolic link to " + target.string() +
                                   ", which is not there\n");
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(entriesOf(m_dir.path()), (Lines{"results", "tool-output.txt"}));
    }
    // Once it leads to a folder, it is that folder.
    fs::create_directories(target);
    const ToolRun tool = run(link / "run");
    EXPECT_EQ(tool.exitCode, 0) << tool.output;
    EXPECT_EQ(entriesOf(target / "run"), Lines{"result.db"});
}

TEST_F(MakeResultOutput, AnOutputPathOfMoreNewFoldersThanAStopCanRemoveIsRefused)
{
    // A stop removes what the run made from a table of fixed size, which the handler can read.
    fs::path output = m_dir.file("n");
    for (int depth = 1; depth < 13; ++depth)
        output /= "n";
    const ToolRun tool = run(output);
    EXPECT_EQ(tool.exitCode, 1);
    EXPECT_EQ(tool.output, "brisel-make-result: cannot create the output folder " + output.string() +
                               ": it needs more than 12 new folders; make some of them first\n");
    EXPECT_FALSE(fs::exists(m_dir.file("n")));
    // Twelve are made.
    fs::create_directory(m_dir.file("n"));
    const ToolRun twelve = run(output);
    EXPECT_EQ(twelve.exitCode, 0) << twelve.output;
    EXPECT_TRUE(openResult(output));
}

TEST_F(MakeResultOutput, WhereTheFileSystemRefusesNoReplaceTheResultTakesItsPlaceWithoutReplacingOne)
{
    // The tool with a renameat2 that refuses RENAME_NOREPLACE, as on NFS or 9p, and then also
    // with hard links refused, as on VirtualBox's shared folders.
    const std::vector<std::string> noReplace = preloading(BRISEL_NO_REPLACE_REFUSED);
    std::vector<std::string> noLink = noReplace;
    noLink.push_back("BRISEL_TEST_LINK_REFUSED=1");
    struct Case {
        const char* folder;
        std::vector<std::string> refusing;
    };
    for (const Case& c : {Case{"no-replace", noReplace}, Case{"no-replace-no-link", noLink}}) {
        SCOPED_TRACE(c.folder);
        const fs::path folder = m_dir.file(c.folder);
        const fs::path made = folder / "made", empty = folder / "empty";
        fs::create_directories(empty);
        for (const fs::path& output : {made, empty}) {
            SCOPED_TRACE(output);
            const ToolRun tool = run(output, {}, c.refusing);
            EXPECT_EQ(tool.exitCode, 0) << tool.output;
            EXPECT_EQ(entriesOf(output), Lines{"result.db"});
            EXPECT_TRUE(openResult(output));
        }

        // Another run's result arrives while this one writes: it stays, unless --force is given.
        const fs::path taken = folder / "taken";
        std::vector<std::string> arriving = c.refusing;
        arriving.push_back("BRISEL_TEST_NAME_TAKEN=another run's result");
        const ToolRun tool = run(taken, {}, arriving);
        EXPECT_EQ(tool.exitCode, 1);
        EXPECT_EQ(tool.output, kernelsUnchecked() + "brisel-make-result: cannot move the new result into " +
                                   taken.string() + ": File exists\n");
        EXPECT_EQ(entriesOf(taken), Lines{"result.db"});
        EXPECT_EQ(readBytes(taken / "result.db"), "another run's result");
        const ToolRun forced = run(taken, {"--force"}, c.refusing);
        EXPECT_EQ(forced.exitCode, 0) << forced.output;
        EXPECT_EQ(entriesOf(taken), Lines{"result.db"});
        EXPECT_TRUE(openResult(taken));
    }

    // Without hard links the name is claimed first; where the result then cannot take it, the
    // claim goes again, and with it the folder made for it.
    std::vector<std::string> failing = noLink;
    failing.push_back("BRISEL_TEST_RENAME_REFUSED=1");
    const fs::path unmade = m_dir.file("unmade");
    const ToolRun failed = run(unmade, {}, failing);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.output, kernelsUnchecked() + "brisel-make-result: cannot move the new result into " +
                                 unmade.string() + ": Input/output error\n");
    EXPECT_FALSE(fs::exists(unmade));
}

TEST_F(MakeResultOutput, AStopRemovesOnlyWhatTheRunMade)
{
    // What others put on the output path while the run works, and what is left after the stop.
    struct Case {
        const char* what;
        std::string output;
        std::function<void(const fs::path& folder)> meanwhile;
        Lines left;
    };
    const auto put = [](const std::string& file) {
        return [file](const fs::path& folder) { writeBytes(folder / file, "the user's"); };
    };
    const Case cases[] = {
        {"nothing", "made/result", [](const fs::path&) {}, {}},
        {"nothing, through ..", "made/../out", [](const fs::path&) {}, {}},
        {"a file in the output folder",
         "made/result",
         put("made/result/notes"),
         {"made", "made/result", "made/result/notes"}},
        {"a file beside it", "made/result", put("made/notes"), {"made", "made/notes"}},
        {"another run's result",
         "made/result",
         [this](const fs::path& folder) {
             const ToolRun other = run(folder / "made/result", {"--force"});
             EXPECT_EQ(other.exitCode, 0) << other.output;
         },
         {"made", "made/result", "made/result/result.db"}},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = m_dir.file("case" + std::to_string(++number));
        fs::create_directories(folder);
        const StalledRun stalled = startStalled(folder / c.output);
        ASSERT_GT(stalled.tool, 0);
        c.meanwhile(folder);
        const int status = stopRun(stalled.tool, SIGTERM);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
        EXPECT_EQ(treeOf(folder), c.left);
    }
}

TEST_F(MakeResultOutput, ALaterRunRemovesWhatAKilledRunLeftOnceThatRunIsGone)
{
    // Killed, as by the kernel when memory runs out: no time to remove anything. The objdump it
    // waited for lives on (it has nothing of the run's), until the end of the test.
    struct KilledAtTheEnd {
        std::vector<pid_t> objdumps;
        ~KilledAtTheEnd()
        {
            for (pid_t objdump : objdumps)
                kill(objdump, SIGKILL);
        }
    } left;
    const auto killed = [&left](const StalledRun& stalled) {
        EXPECT_NE(stopRun(stalled.tool, SIGKILL), -1);
        if (stalled.objdump > 0)
            left.objdumps.push_back(stalled.objdump);
    };

    // In a folder the killed run made.
    const fs::path output = m_dir.file("made") / "result";
    const StalledRun first = startStalled(output);
    ASSERT_GT(first.tool, 0);
    const fs::path firstScratch = scratchOf(output);
    ASSERT_FALSE(firstScratch.empty());
    killed(first);
    const ToolRun after = run(output);
    EXPECT_EQ(after.exitCode, 0) << after.output;
    EXPECT_NE(after.output.find(removedLine(firstScratch)), std::string::npos) << after.output;
    EXPECT_EQ(entriesOf(output), Lines{"result.db"});

    // Beside a result it was to replace: the next run removes it as it starts.
    const StalledRun second = startStalled(output, {"--force"});
    ASSERT_GT(second.tool, 0);
    const fs::path secondScratch = scratchOf(output);
    ASSERT_FALSE(secondScratch.empty());
    killed(second);
    const StalledRun working = startStalled(output, {"--force"});
    ASSERT_GT(working.tool, 0);
    EXPECT_NE(readBytes(m_dir.file("tool-output.txt")).find(removedLine(secondScratch)), std::string::npos);
    const fs::path workingScratch = scratchOf(output);
    EXPECT_EQ(entriesOf(output), (Lines{workingScratch.filename().string(), "result.db"}));

    // The scratch folder of a run that still works stays, and so does a folder of that name that
    // does not say which run made it.
    const fs::path unknown = output / ".brisel-make-result-manual";
    fs::create_directory(unknown);
    writeBytes(unknown / "result.db.partial", "whose?");
    const ToolRun forced = run(output, {"--force"});
    EXPECT_EQ(forced.exitCode, 0) << forced.output;
    EXPECT_EQ(forced.output.find("removed"), std::string::npos) << forced.output;
    Lines all{workingScratch.filename().string(), unknown.filename().string(), "result.db"};
    std::sort(all.begin(), all.end());
    EXPECT_EQ(entriesOf(output), all);

    // So does that of a run whose id tells nothing here, as of a run in another pid namespace:
    // its note, rewritten where it is, names a process that is gone.
    writeBytes(workingScratch / "run", std::to_string(goneProcess()) + " " + bootId() + " " + hostName() + "\n");
    const ToolRun unseen = run(output, {"--force"});
    EXPECT_EQ(unseen.exitCode, 0) << unseen.output;
    EXPECT_EQ(unseen.output.find("removed"), std::string::npos) << unseen.output;
    EXPECT_EQ(entriesOf(output), all);
    EXPECT_TRUE(fs::exists(workingScratch / "run"));

    const int status = stopRun(working.tool, SIGTERM);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    EXPECT_EQ(entriesOf(output), (Lines{unknown.filename().string(), "result.db"}));
}

TEST_F(MakeResultOutput, AScratchFolderGoesOnlyOnceTheRunThatMadeItIsSurelyGone)
{
    const std::string boot = bootId(), host = hostName();
    const std::string gone = std::to_string(goneProcess()), live = std::to_string(getpid());
    // This process's note, as a run that works writes it, and one that names another process that
    // had this process's id before.
    const std::string liveStart = startOf(getpid()), thisRun = noteOf(getpid());
    const std::string earlierStart = std::to_string(std::stoull(liveStart) - 1);
    const auto note = [](const std::string& text) {
        return [text](const fs::path& scratch) { writeBytes(scratch / "run", text); };
    };
    // Written before this machine last started.
    const auto oldNote = [](const std::string& text) {
        return [text](const fs::path& scratch) {
            writeBytes(scratch / "run", text);
            const struct timespec times[2] = {{bootTime() - 3600, 0}, {bootTime() - 3600, 0}};
            EXPECT_EQ(utimensat(AT_FDCWD, (scratch / "run").c_str(), times, 0), 0);
        };
    };
    const auto beside = [&](const std::string& sideFile) {
        return [=](const fs::path& scratch) {
            writeBytes(scratch / "run", gone + " " + boot + " " + host + "\n");
            writeBytes(scratch / sideFile, "the old result's");
        };
    };
    enum later_t { ON_ITS_OWN, AS_OTHER_USER };
    struct Case {
        const char* what;
        std::function<void(const fs::path& scratch)> left; // beside the half-written result
        bool removed;
        bool noteLocked = false; // as by the run that works
        later_t later = ON_ITS_OWN;
    };
    const Case cases[] = {
        {"a run of this machine whose process is gone", note(gone + " " + boot + " " + host + "\n"), true},
        {"a run of an earlier boot", oldNote(live + " 00000000-0000-0000-0000-000000000000 " + host + "\n"), true},
        // Of another machine of this name that shares the folder, where its lock does not reach.
        {"a run of another boot, its note written since this one",
         note(live + " 00000000-0000-0000-0000-000000000000 " + host + "\n"), false},
        {"a run of another machine", note(gone + " " + boot + " other-" + host + "\n"), false},
        {"a gone process's note with its start time", note(gone + " " + boot + " " + host + " " + liveStart + "\n"),
         true},
        {"a run that works", note(thisRun), false, true},
        // Its id tells nothing: the process that has it started at another time.
        {"a run whose id a live process has since", note(live + " " + boot + " " + host + " " + earlierStart + "\n"),
         true},
        // Its lock is not seen here, as of a run that writes through a FUSE view of the folder:
        // the process that has its id is the run.
        {"a run that works, its lock free", note(thisRun), false},
        // Of a run of an older version, which did not lock its note: the live process that has its
        // id may be the run.
        {"a run without a start time whose id a live process has", note(live + " " + boot + " " + host + "\n"), false},
        // Its process cannot be signalled by the later run's user, which does not make it gone.
        {"a run of another user that works", note(thisRun), false, true, AS_OTHER_USER},
        // As a run in another pid namespace holds it, whose id says nothing here.
        {"a gone process's note held locked", note(gone + " " + boot + " " + host + "\n"), false, true},
        {"the old result's journal beside it", beside("result.db-journal"), false},
        {"the old result's log beside it", beside("result.db-wal"), false},
        {"the old result's log index beside it", beside("result.db-shm"), false},
        {"no note", [](const fs::path&) {}, false},
        {"an empty note", note(""), false},
        {"a note not written whole", note(gone + " " + boot + " " + host), false},
        {"a note that names no run", note("whose?\n"), false},
        {"a note that is a folder", [](const fs::path& scratch) { fs::create_directory(scratch / "run"); }, false},
        {"a note that is a link to a gone run's note",
         [&](const fs::path& scratch) {
             writeBytes(m_dir.file("elsewhere"), gone + " " + boot + " " + host + "\n");
             fs::create_symlink(m_dir.file("elsewhere"), scratch / "run");
         },
         false},
    };
    // The later run of another user needs to reach its inputs and the output folder.
    ASSERT_EQ(chmod(m_dir.path().c_str(), 0755), 0);
    const bool asRoot = geteuid() == 0;
    std::vector<std::string> skipped;
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.later == AS_OTHER_USER && !asRoot) {
            skipped.push_back(c.what);
            continue;
        }
        const fs::path output = m_dir.file("case" + std::to_string(++number));
        const fs::path leftover = output / ".brisel-make-result-x7Kq2Z";
        fs::create_directories(leftover);
        writeBytes(leftover / "result.db", "half-written");
        c.left(leftover);
        const Lines before = treeOf(leftover);

        int held = -1;
        if (c.noteLocked) {
            held = open((leftover / "run").c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(held, 0);
            ASSERT_EQ(flock(held, LOCK_EX), 0);
        }
        ToolRun tool;
        if (c.later == AS_OTHER_USER) {
            // The note names a process of root, which the later run of "nobody" may not signal; this
            // process holds the note locked, as that run would.
            const fs::path scratch = m_dir.file("other-user" + std::to_string(number));
            fs::create_directory(scratch);
            for (const fs::path& path : {scratch, output, leftover, leftover / "run", leftover / "result.db"})
                ASSERT_EQ(lchown(path.c_str(), kUnprivilegedUser, kUnprivilegedUser), 0) << path;
            const OtherUserRun other = runAsOtherUser([&] {
                const ToolRun inner = run(output, {"--force"}, {}, scratch);
                return std::to_string(inner.exitCode) + "\n" + inner.output;
            });
            ASSERT_TRUE(other.ran) << other.whyNot;
            tool.exitCode = std::stoi(other.answer);
            tool.output = other.answer.substr(other.answer.find('\n') + 1);
        } else {
            tool = run(output, {"--force"});
        }
        if (held >= 0)
            close(held);

        EXPECT_EQ(tool.exitCode, 0) << tool.output;
        EXPECT_EQ(tool.output.find(removedLine(leftover)) != std::string::npos, c.removed) << tool.output;
        if (c.removed) {
            EXPECT_EQ(entriesOf(output), Lines{"result.db"});
        } else {
            EXPECT_EQ(entriesOf(output), (Lines{leftover.filename().string(), "result.db"}));
            EXPECT_EQ(treeOf(leftover), before);
        }
    }
    if (!skipped.empty())
        GTEST_SKIP() << "not run: " << skipped.front()
                     << " (it needs the tests to run as root, to act as another user)";
}

TEST_F(MakeResultOutput, TheScratchFolderOfARunInAnotherPidNamespaceStaysWhileTheRunWorks)
{
    // As in a container that has this machine's name: the run's note names an id that no
    // process has out here.
    const fs::path unshare = onPath("unshare");
    if (unshare.empty())
        GTEST_SKIP() << "unshare (util-linux) is not installed, so no run can be put in a pid namespace of its own";
    pid_t outsideFree = 0;
    for (pid_t id = static_cast<pid_t>(std::stol(readBytes("/proc/sys/kernel/pid_max"))) - 1; id > 1000 && !outsideFree;
         --id)
        if (kill(id, 0) != 0 && errno == ESRCH)
            outsideFree = id;
    ASSERT_GT(outsideFree, 0);
    // In the namespace a shell gives the id before it to the last process made, so that the run
    // is given outsideFree.
    const std::vector<std::string> inNamespace{"--user",
                                               "--map-root-user",
                                               "--pid",
                                               "--fork",
                                               "--mount-proc",
                                               "--kill-child",
                                               "/bin/sh",
                                               "-c",
                                               "echo \"$0\" > /proc/sys/kernel/ns_last_pid && \"$@\"; exit $?",
                                               std::to_string(outsideFree - 1)};
    std::vector<std::string> probe = inNamespace;
    probe.push_back("/bin/true");
    const ToolRun made = runTool(unshare.string(), probe, m_dir.path());
    if (made.exitCode != 0)
        GTEST_SKIP() << "no pid namespace with a chosen id can be made here: " << made.output;

    const fs::path output = m_dir.file("result");
    Unshared contained;
    const fs::path scratch = startStalledUnshared(unshare, inNamespace, output, contained);
    ASSERT_FALSE(scratch.empty());
    const std::string note = readBytes(scratch / "run");
    ASSERT_EQ(note.substr(0, note.find(' ')), std::to_string(outsideFree)) << note;

    const ToolRun later = run(output, {"--force"});
    EXPECT_EQ(later.exitCode, 0) << later.output;
    EXPECT_EQ(later.output.find("removed"), std::string::npos) << later.output;
    EXPECT_EQ(entriesOf(output), (Lines{scratch.filename().string(), "result.db"}));
    ASSERT_TRUE(kill(outsideFree, 0) != 0 && errno == ESRCH)
        << "a process out here took the id " << outsideFree << " meanwhile; the case tells nothing";

    // The run is stopped as any other, by its id out here.
    const pid_t shell = childOf(contained.unshare), tool = shell > 0 ? childOf(shell) : 0;
    ASSERT_GT(tool, 0);
    ASSERT_EQ(kill(tool, SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(waitUntil([&] { return waitpid(contained.unshare, &status, WNOHANG) == contained.unshare; }));
    contained.unshare = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << "status " << status;
    EXPECT_EQ(entriesOf(output), Lines{"result.db"});
    EXPECT_TRUE(openResult(output));
}

TEST_F(MakeResultOutput, TheScratchFolderOfARunKilledInAnotherPidNamespaceGoesWithTheNextRun)
{
    // As in a container that has this machine's name: the run is the first process of its pid
    // namespace, so its note names 1, an id that a live process has out here.
    const fs::path unshare = onPath("unshare");
    if (unshare.empty())
        GTEST_SKIP() << "unshare (util-linux) is not installed, so no run can be put in a pid namespace of its own";
    const std::vector<std::string> inNamespace{"--user", "--map-root-user", "--pid",
                                               "--fork", "--mount-proc",    "--kill-child"};
    std::vector<std::string> probe = inNamespace;
    probe.push_back("/bin/true");
    const ToolRun made = runTool(unshare.string(), probe, m_dir.path());
    if (made.exitCode != 0)
        GTEST_SKIP() << "no pid namespace can be made here: " << made.output;

    const fs::path output = m_dir.file("result");
    Unshared contained;
    const fs::path scratch = startStalledUnshared(unshare, inNamespace, output, contained);
    ASSERT_FALSE(scratch.empty());
    const std::string note = readBytes(scratch / "run");
    ASSERT_EQ(note.substr(0, note.find(' ')), "1") << note;

    // Killed with its namespace. The run ends just after unshare, and its lock on the note with it.
    contained.end();
    ASSERT_TRUE(waitUntil([&] {
        const int fd = open((scratch / "run").c_str(), O_RDONLY | O_CLOEXEC);
        const bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0)
            close(fd);
        return free;
    }));

    const ToolRun later = run(output);
    EXPECT_EQ(later.exitCode, 0) << later.output;
    EXPECT_NE(later.output.find(removedLine(scratch)), std::string::npos) << later.output;
    EXPECT_EQ(entriesOf(output), Lines{"result.db"});
}

TEST_F(MakeResultOutput, WhereARemovedFileStaysWhileOpenARunLeavesNothingOfItsOwn)
{
    // As on NFS and FUSE file systems: a file removed while it is open stays in its folder under
    // a hidden name until its last close, and O_TMPFILE is refused (a listing's scratch file then
    // has a name, removed at once).
    const std::vector<std::string> client = preloading(BRISEL_HIDDEN_WHILE_OPEN);
    const auto noWarning = [](const ToolRun& tool) {
        return tool.output.find("warning: cannot remove") == std::string::npos;
    };

    // Runs that succeed, one after the other in one folder.
    const fs::path output = m_dir.file("out");
    for (int i = 0; i < 2; ++i) {
        const ToolRun tool = run(output, {"--force"}, client);
        EXPECT_EQ(tool.exitCode, 0) << tool.output;
        EXPECT_TRUE(noWarning(tool)) << tool.output;
    }
    EXPECT_EQ(treeOf(output), Lines{"result.db"});

    // A run that fails, in a folder it made.
    const ToolRun failed = run(m_dir.file("failed") / "out", {"--spin-function", "nothing"}, client);
    EXPECT_EQ(failed.exitCode, 1) << failed.output;
    EXPECT_TRUE(noWarning(failed)) << failed.output;
    EXPECT_FALSE(fs::exists(m_dir.file("failed")));

    // A run stopped while it lists the program, its listing's scratch file open.
    const StalledRun stopped = startStalled(m_dir.file("stopped") / "out", {}, client);
    ASSERT_GT(stopped.tool, 0);
    const int status = stopRun(stopped.tool, SIGTERM);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    EXPECT_FALSE(fs::exists(m_dir.file("stopped"))) << treeOf(m_dir.file("stopped")).front();
    EXPECT_EQ(readBytes(m_dir.file("tool-output.txt")).find("warning"), std::string::npos);

    // A killed run's folder, removed by the next run. The objdump it waited for lives on.
    const StalledRun killed = startStalled(output, {"--force"}, client);
    ASSERT_GT(killed.tool, 0);
    const fs::path leftover = scratchOf(output);
    ASSERT_FALSE(leftover.empty());
    EXPECT_NE(stopRun(killed.tool, SIGKILL), -1);
    if (killed.objdump > 0)
        kill(killed.objdump, SIGKILL);
    const ToolRun after = run(output, {"--force"}, client);
    EXPECT_EQ(after.exitCode, 0) << after.output;
    EXPECT_NE(after.output.find(removedLine(leftover)), std::string::npos) << after.output;
    EXPECT_TRUE(noWarning(after)) << after.output;
    EXPECT_EQ(treeOf(output), Lines{"result.db"});
}

TEST_F(MakeResultOutput, TheFolderOfARunThatWorksStaysAndARunWithoutForceIsToldThatItWritesThere)
{
    const fs::path output = m_dir.file("out");
    const StalledRun working = startStalled(output);
    ASSERT_GT(working.tool, 0);
    const fs::path scratch = scratchOf(output);
    ASSERT_FALSE(scratch.empty());
    const Lines before = treeOf(scratch);
    const std::string note = readBytes(scratch / "run");

    // The later run on this machine, and on another machine of this name that shares the folder
    // where each machine's locks are its own: there every lock is granted, and the boot is
    // another, so the run cannot be told from one that was killed.
    const fs::path otherBoot = m_dir.file("other-boot-id");
    writeBytes(otherBoot, "0a1b2c3d-0000-4000-8000-000000000001\n");
    std::vector<std::string> otherMachine = preloading(BRISEL_OTHER_MACHINE);
    otherMachine.push_back("BRISEL_TEST_BOOT_ID_FILE=" + otherBoot.string());
    otherMachine.push_back(kCentralEurope);
    struct Case {
        const char* where;
        std::vector<std::string> environment;
        std::string refusal;
    };
    const Case cases[] = {
        {"this machine",
         {},
         "brisel-make-result: another run is writing a result into " + output.string() + " (in " +
             scratch.filename().string() + ")\n"},
        {"another machine", otherMachine,
         noResultLine(output, scratch, 0,
                      "host " + hostName() + ", pid " + std::to_string(working.tool) + ", its note written " +
                          inCentralEurope(writtenAt(scratch / "run")))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const ToolRun refused = run(output, {}, c.environment);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(refused.output, c.refusal);
        const ToolRun forced = run(output, {"--force"}, c.environment);
        EXPECT_EQ(forced.exitCode, 0) << forced.output;
        EXPECT_EQ(forced.output.find("removed"), std::string::npos) << forced.output;
        EXPECT_EQ(treeOf(scratch), before);
        EXPECT_EQ(readBytes(scratch / "run"), note);
        fs::remove(output / "result.db");
    }
    const int status = stopRun(working.tool, SIGTERM);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    EXPECT_FALSE(fs::exists(output));
}

TEST_F(MakeResultOutput, TheFolderOfARunThatWritesThroughAnotherViewOfTheFolderStaysWhileItWorks)
{
    // A lock is seen only through the file system it was taken through: the run's note, locked
    // through a FUSE view of the folder, is free in the folder itself, and the other way round.
    const fs::path folder = m_dir.file("folder"), viewPoint = m_dir.file("view"), bindfs = m_dir.file("bindfs");
    for (const fs::path& made : {folder, viewPoint, bindfs})
        fs::create_directory(made);
    const BindfsView view(folder, viewPoint, bindfs);
    if (!view.whyNot.empty())
        GTEST_SKIP() << view.whyNot << ", so no run can write through a FUSE view of its output folder";

    struct Case {
        const char* what;
        std::string output; // in the folder
        fs::path working, later;
    };
    const Case cases[] = {
        {"the working run through the view", "out", view.mountPoint / "out", folder / "out"},
        {"the later run through the view", "out2", folder / "out2", view.mountPoint / "out2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path scratch = m_dir.file(std::string("working-") + c.output);
        fs::create_directory(scratch);
        WaitingRun working;
        startWaiting(working, c.working, scratch);
        ASSERT_GT(working.run.objdump, 0) << readBytes(scratch / "tool-output.txt");
        const fs::path scratchFolder = scratchOf(c.later);
        ASSERT_FALSE(scratchFolder.empty());
        const Lines before = treeOf(scratchFolder);
        const std::string note = readBytes(scratchFolder / "run");

        const ToolRun refused = run(c.later);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(refused.output, "brisel-make-result: another run is writing a result into " + c.later.string() +
                                      " (in " + scratchFolder.filename().string() + ")\n");
        const ToolRun forced = run(c.later, {"--force"});
        EXPECT_EQ(forced.exitCode, 0) << forced.output;
        EXPECT_EQ(forced.output.find("removed"), std::string::npos) << forced.output;
        EXPECT_EQ(treeOf(scratchFolder), before);
        EXPECT_EQ(readBytes(scratchFolder / "run"), note);
        fs::remove(c.later / "result.db");

        const int status = working.goOn();
        const std::string output = readBytes(scratch / "tool-output.txt");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << output;
        EXPECT_EQ(entriesOf(folder / c.output), Lines{"result.db"});
        EXPECT_TRUE(openResult(folder / c.output));
    }
}

TEST_F(MakeResultOutput, ARunWithoutForceIsToldOfTheFolderOfARunThisMachineCannotTellToHaveEnded)
{
    const std::string boot = bootId(), host = hostName(), live = std::to_string(getpid());
    // Written since this machine started.
    const time_t written = bootTime() + 60;
    const std::string when = ", its note written " + inCentralEurope(written);
    const auto note = [written](const std::string& text) {
        return [=](const fs::path& scratch) {
            writeBytes(scratch / "run", text);
            const struct timespec times[2] = {{written, 0}, {written, 0}};
            EXPECT_EQ(utimensat(AT_FDCWD, (scratch / "run").c_str(), times, 0), 0);
        };
    };
    struct Left {
        const char* name; // after ".brisel-make-result-"
        std::function<void(const fs::path& scratch)> left;
        bool locked = false; // as by the run that works
    };
    struct Case {
        const char* what;
        std::vector<Left> folders; // in the order made
        const char* named;         // the folder the refusal names
        int more;
        std::string run; // as the refusal names it; empty where no run works and the note says none
        bool working = false;
    };
    const auto otherMachine = note("4243 " + boot + " other-" + host + "\n");
    const Case cases[] = {
        // Of another machine of this name that shares the folder, where its lock does not reach.
        {"a run of another boot, its note written since this one",
         {{"aaaaaa", note("4242 00000000-0000-0000-0000-000000000000 " + host + "\n")}},
         "aaaaaa",
         0,
         "host " + host + ", pid 4242" + when},
        {"a run of another machine",
         {{"aaaaaa", otherMachine}},
         "aaaaaa",
         0,
         "host other-" + host + ", pid 4243" + when},
        // Of a run of an older version, which did not lock its note, where a live process has its id.
        {"a run without a start time",
         {{"aaaaaa", note(live + " " + boot + " " + host + "\n")}},
         "aaaaaa",
         0,
         "host " + host + ", pid " + live + when},
        {"no note", {{"aaaaaa", [](const fs::path&) {}}}, "aaaaaa", 0, ""},
        {"a note that names no run", {{"aaaaaa", note("whose?\n")}}, "aaaaaa", 0, ""},
        // The first in name order is named.
        {"two of them", {{"bbbbbb", otherMachine}, {"aaaaaa", [](const fs::path&) {}}}, "aaaaaa", 1, ""},
        {"one beside a run that works",
         {{"aaaaaa", otherMachine}, {"bbbbbb", note(noteOf(getpid())), true}},
         "bbbbbb",
         0,
         "",
         true},
        // Its lock is not seen here, as of a run that writes through a FUSE view of the folder.
        {"one beside a run that works, its lock free",
         {{"aaaaaa", otherMachine}, {"bbbbbb", note(noteOf(getpid()))}},
         "bbbbbb",
         0,
         "",
         true},
    };
    // Every path in folder, and what each file holds.
    const auto contents = [](const fs::path& folder) {
        Lines all;
        for (const std::string& path : treeOf(folder))
            all.push_back(path + (fs::is_regular_file(folder / path) ? ": " + readBytes(folder / path) : ""));
        return all;
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path output = m_dir.file("case" + std::to_string(++number));
        std::vector<int> held;
        for (const Left& folder : c.folders) {
            const fs::path scratch = output / (std::string(".brisel-make-result-") + folder.name);
            fs::create_directories(scratch);
            writeBytes(scratch / "result.db", "half-written");
            folder.left(scratch);
            if (folder.locked) {
                held.push_back(open((scratch / "run").c_str(), O_RDONLY | O_CLOEXEC));
                ASSERT_GE(held.back(), 0);
                ASSERT_EQ(flock(held.back(), LOCK_EX), 0);
            }
        }
        const Lines before = contents(output);

        const ToolRun tool = run(output, {}, {kCentralEurope});
        for (int fd : held)
            close(fd);
        const fs::path named = output / (std::string(".brisel-make-result-") + c.named);
        EXPECT_EQ(tool.exitCode, 1);
        EXPECT_EQ(tool.output, c.working ? "brisel-make-result: another run is writing a result into " +
                                               output.string() + " (in " + named.filename().string() + ")\n"
                                         : noResultLine(output, named, c.more, c.run));
        EXPECT_EQ(contents(output), before);
    }
}

TEST_F(MakeResultOutput, AnEndedRunsFolderThatCannotBeRemovedIsNamedInAWarning)
{
    // The later run's user may remove the ended run's note, but not what another user keeps in
    // its folder.
    if (geteuid() != 0)
        GTEST_SKIP() << "it needs the tests to run as root, to act as another user";
    ASSERT_EQ(chmod(m_dir.path().c_str(), 0755), 0);
    const fs::path output = m_dir.file("out"), leftover = output / ".brisel-make-result-x7Kq2Z";
    const fs::path scratch = m_dir.file("other-user");
    fs::create_directories(leftover / "kept");
    fs::create_directory(scratch);
    writeBytes(leftover / "run", std::to_string(goneProcess()) + " " + bootId() + " " + hostName() + "\n");
    writeBytes(leftover / "kept" / "another user's", "");
    for (const fs::path& path : {scratch, output, leftover, leftover / "run"})
        ASSERT_EQ(lchown(path.c_str(), kUnprivilegedUser, kUnprivilegedUser), 0) << path;
    const OtherUserRun other = runAsOtherUser([&] {
        const ToolRun inner = run(output, {"--force"}, {}, scratch);
        return std::to_string(inner.exitCode) + "\n" + inner.output;
    });
    ASSERT_TRUE(other.ran) << other.whyNot;
    EXPECT_EQ(other.answer.substr(0, 2), "0\n") << other.answer;
    EXPECT_NE(other.answer.find("brisel-make-result: warning: cannot remove " + leftover.string() +
                                ", left by an earlier run that did not finish: "),
              std::string::npos)
        << other.answer;
    EXPECT_EQ(treeOf(leftover), (Lines{"kept", "kept/another user's"}));
}
