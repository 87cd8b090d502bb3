// brisel-make-result and its output folder: the folders a run makes on the output path and
// removes again when it fails or is stopped, what it never touches (what was there, what others
// put there meanwhile), how the new result takes its place, and what a killed run left behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <functional>

#include "host/make_result_test_util.h"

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

class MakeResultOutput : public ::testing::Test {
protected:
    // A run on the saved listing and its samples, extra before the output folder.
    ToolRun run(const fs::path& output, std::vector<std::string> extra = {},
                const std::vector<std::string>& environment = {}) const
    {
        std::vector<std::string> arguments{"--listing", makeResultData("kernels.objdump").string(), "--samples",
                                           makeResultData("kernels.samples").string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back(output.string());
        return runMakeResult(arguments, m_dir.path(), environment);
    }

    // A run of the sample program that stands still in its objdump, its output folder prepared.
    StalledRun startStalled(const fs::path& output, std::vector<std::string> extra = {}) const
    {
        const fs::path samples = m_dir.file("hotspots.samples");
        writeBytes(samples, std::string("samples 1\nmodule 0 ") + BRISEL_HOTSPOTS_PROGRAM + "\n");
        std::vector<std::string> arguments{"--program", BRISEL_HOTSPOTS_PROGRAM, "--samples", samples.string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back(output.string());
        const StalledRun stalled = startStalledRun(arguments, m_dir.path());
        EXPECT_GT(stalled.objdump, 0) << readBytes(m_dir.file("tool-output.txt"));
        return stalled;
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
    // The tool with a renameat2 that refuses RENAME_NOREPLACE, as on NFS or 9p; the sanitizers'
    // runtime is then not the first library, which they accept when told.
    const char* asanOptions = getenv("ASAN_OPTIONS");
    const std::vector<std::string> refusing{std::string("LD_PRELOAD=") + BRISEL_NO_REPLACE_REFUSED,
                                            "ASAN_OPTIONS=" + std::string(asanOptions ? asanOptions : "") +
                                                (asanOptions ? ":" : "") + "verify_asan_link_order=0"};
    const fs::path made = m_dir.file("made"), empty = m_dir.file("empty");
    fs::create_directory(empty);
    for (const fs::path& output : {made, empty}) {
        SCOPED_TRACE(output);
        const ToolRun tool = run(output, {}, refusing);
        EXPECT_EQ(tool.exitCode, 0) << tool.output;
        EXPECT_EQ(entriesOf(output), Lines{"result.db"});
        EXPECT_TRUE(openResult(output));
    }

    // Another run's result arrives while this one writes: it stays, unless --force is given.
    const fs::path taken = m_dir.file("taken");
    std::vector<std::string> arriving = refusing;
    arriving.push_back("BRISEL_TEST_NAME_TAKEN=another run's result");
    const ToolRun tool = run(taken, {}, arriving);
    EXPECT_EQ(tool.exitCode, 1);
    EXPECT_EQ(tool.output, kernelsUnchecked() + "brisel-make-result: cannot move the new result into " +
                               taken.string() + ": File exists\n");
    EXPECT_EQ(entriesOf(taken), Lines{"result.db"});
    EXPECT_EQ(readBytes(taken / "result.db"), "another run's result");
    const ToolRun forced = run(taken, {"--force"}, refusing);
    EXPECT_EQ(forced.exitCode, 0) << forced.output;
    EXPECT_EQ(entriesOf(taken), Lines{"result.db"});
    EXPECT_TRUE(openResult(taken));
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
    // Killed, as by the kernel when memory runs out: no time to remove anything.
    const auto killed = [](const StalledRun& stalled) {
        EXPECT_NE(stopRun(stalled.tool, SIGKILL), -1);
        if (stalled.objdump > 0)
            kill(stalled.objdump, SIGKILL);
    };
    const auto removedLine = [](const fs::path& leftover) {
        return "brisel-make-result: removed " + leftover.string() + ", left by an earlier run that did not finish\n";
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
    EXPECT_NE(stopRun(working.tool, SIGTERM), -1);
    EXPECT_EQ(entriesOf(output), (Lines{unknown.filename().string(), "result.db"}));
}
