/*
 * Runs the brisel-make-result tool as a child process through the shared test helpers and checks
 * three things: the combined output text, the exit code, and the result folder it leaves. The
 * folder is read back through tarn's Result or, for the file itself, through SQLite directly. Each
 * test first builds its inputs in the fixture's temporary folder: sample files, cut or bad
 * listings, and small shell scripts used in place of objdump. Most runs then go through run() and
 * wait for the tool to end. Tests that must watch a run while it goes use startTool or
 * startToolOnPipe and reap the child themselves. Across the cases, exit code 0 means written, 1 a
 * failure of input or surroundings, and 2 a usage error.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <memory>

#include "engine/tiny_result_test.h"
#include "host/make_result_test_util.h"
#include "make_result/disassembly.h"
#include "tarn/result.h"

using namespace tarn_1_18;
using namespace brisel_test;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// Dumped metric rows begin with the group's id and a "/". This turns an id known only after the
// result is opened into that prefix, so expected lines can be built from it.
std::string group(std::int64_t id)
{
    return std::to_string(id);
}

// Runs SQL through SQLite itself, as any other client of a result file would; the lines of
// the answer come back joined by '\n'.
std::string sql(sqlite3* db, const std::string& text)
{
    // Filled by the callback below, one line per column of each row.
    std::string answer;
    char* message = nullptr;
    // sqlite3_exec calls the lambda once per result row. The lambda appends each column as its own
    // line, with a "\n" before every line but the first. A one-column answer of two rows "a" and
    // "b" becomes "a\nb", and a NULL column is written as "NULL". Returning 0 lets exec go on to
    // the next row.
    const int code = sqlite3_exec(
        db, text.c_str(),
        [](void* out, int columns, char** values, char**) {
            // out is &answer, the pointer handed to sqlite3_exec after the callback.
            auto& lines = *static_cast<std::string*>(out);
            for (int i = 0; i < columns; ++i)
                lines += std::string(lines.empty() ? "" : "\n") + (values[i] ? values[i] : "NULL");
            return 0;
        },
        &answer, &message);
    // On failure the statement and SQLite's message are reported, but whatever rows came before
    // the error are still returned.
    EXPECT_EQ(code, SQLITE_OK) << text << ": " << (message ? message : "");
    // The message is allocated by SQLite and must be freed with sqlite3_free; it stays null when
    // exec succeeds, and freeing null is harmless.
    sqlite3_free(message);
    return answer;
}

// Each test gets a fresh TempDir in m_dir. The tool's scratch output file, tool-output.txt, and
// every input a test writes live there.
class MakeResultTool : public ::testing::Test {
protected:
    // The saved listing and samples of tests/data/make_result, with the source found there too.
    std::vector<std::string> kernelsArguments(const fs::path& output, std::vector<std::string> extra = {}) const
    {
        // "--source-dir" is the data folder itself, which is where kernels.c is found, so the
        // result can hold its text. Extra options are placed before the output folder, which
        // always comes last: a run without it fails with "the output folder is missing".
        std::vector<std::string> arguments{"--listing",       makeResultData("kernels.objdump").string(),
                                           "--samples",       makeResultData("kernels.samples").string(),
                                           "--spin-function", "spin",
                                           "--source-dir",    makeResultData("").string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back(output.string());
        return arguments;
    }

    // Every run writes its output to the same tool-output.txt in m_dir, truncating it, so the
    // ToolRun returned is the only copy of a run's output.
    ToolRun run(const std::vector<std::string>& arguments) const { return runMakeResult(arguments, m_dir.path()); }

    TempDir m_dir;
};

} // namespace

TEST_F(MakeResultTool, WritesTheCodeOfASavedListing)
{
    // The output folder does not exist yet; the tool creates it.
    const fs::path output = m_dir.file("kernels");
    const ToolRun tool = run(kernelsArguments(output));
    ASSERT_EQ(tool.exitCode, 0) << tool.output;
    // The whole output must match exactly. It opens with the warning that the sampled
    // /opt/demo/bin/kernels is not on this machine, then gives the summary. The instruction count
    // is the sum of the per-function counts checked below: 7+2+2+4+20+9+3 = 47.
    EXPECT_EQ(tool.output, kernelsUnchecked() + "brisel-make-result: wrote " + output.string() +
                               ": 7 functions, 47 instructions, 1 source files (1 with text), 3 threads, 9 samples "
                               "(3 spinning, 2 outside the program's functions), CPU time 0.027 s, "
                               "spin time 0.010 s\n");
    const auto result = openResult(output);
    ASSERT_TRUE(result);
    // Without --name, the display name is the output folder's name.
    EXPECT_EQ(result->getDisplayName(), L"kernels");

    // libc is a module because samples fall in it, even though it has no listing.
    ASSERT_EQ(result->getModules().size(), 2u);
    EXPECT_EQ(result->getModules()[0].name, L"kernels");
    EXPECT_EQ(result->getModules()[0].path, L"/opt/demo/bin/kernels");
    EXPECT_EQ(result->getModules()[1].name, L"libc.so.6");
    ASSERT_EQ(result->getSourceFiles().size(), 1u);
    const SourceFile& source = result->getSourceFiles()[0];
    EXPECT_EQ(source.name, L"kernels.c");
    EXPECT_EQ(source.path, L"/src/demo/kernels.c");
    std::wstring text;
    ASSERT_EQ(result->getSourceText(source.id, text), TN_OK);
    // The stored text, converted back to UTF-8, must equal the source file byte for byte.
    EXPECT_EQ(utf8(text), readBytes(makeResultData("kernels.c")));

    struct Expected {
        const wchar_t* name;
        std::uint64_t start, end;
        std::size_t instructions;
        std::int64_t sourceFileId;
        std::uint64_t startLine, lineCount;
    };
    // Functions with no line information (_init, frame_dummy, _fini) have source file id 0 and no
    // lines. add ends at 0x40110a, where spin begins, so an end address is the first byte past the
    // function.
    const Expected functions[] = {
        {L"_init", 0x401000, 0x401017, 7, 0, 0, 0},         {L"frame_dummy", 0x401100, 0x401106, 2, 0, 0, 0},
        {L"add", 0x401106, 0x40110a, 2, source.id, 4, 2},   {L"spin", 0x40110a, 0x401111, 4, source.id, 9, 3},
        {L"sum", 0x401111, 0x401143, 20, source.id, 14, 6}, {L"main", 0x401143, 0x40116d, 9, source.id, 22, 6},
        {L"_fini", 0x401170, 0x401179, 3, 0, 0, 0},
    };
    // Each name must name exactly one instance, with a single range in the program module.
    for (const Expected& e : functions) {
        const FunctionInstance instance = onlyInstance(*result, e.name);
        EXPECT_EQ(instance.ranges, (std::vector<CodeRange>{{result->getModules()[0].id, e.start, e.end}}))
            << utf8(e.name);
        EXPECT_EQ(instance.function.sourceFileId, e.sourceFileId) << utf8(e.name);
        EXPECT_EQ(instance.function.startLine, e.startLine) << utf8(e.name);
        EXPECT_EQ(instance.function.lineCount, e.lineCount) << utf8(e.name);
        std::vector<Instruction> instructions;
        ASSERT_EQ(result->getInstructions(instance.ranges.front(), instructions), TN_OK);
        EXPECT_EQ(instructions.size(), e.instructions) << utf8(e.name);
        ASSERT_FALSE(instructions.empty());
        // A function's first instruction carries the function's name as its label.
        EXPECT_EQ(instructions.front().label, e.name);
    }

    std::vector<Instruction> spin;
    ASSERT_EQ(result->getInstructions(onlyInstance(*result, L"spin").ranges.front(), spin), TN_OK);
    ASSERT_EQ(spin.size(), 4u);
    // The conditional jump goes back to spin's own start, 0x40110a: the loop the spin samples fall
    // in.
    EXPECT_EQ(spin[2].text, L"je spin");
    EXPECT_EQ(spin[2].jumpTarget, std::optional<std::uint64_t>(0x40110a));
    EXPECT_EQ(spin[2].size, 2u);
    EXPECT_EQ(spin[2].line, 9u);
    EXPECT_EQ(spin[3].text, L"ret");
    EXPECT_EQ(spin[3].line, 11u);

    // The threads of kernels.samples, in the order the result lists them.
    ASSERT_EQ(result->getThreads().size(), 3u);
    EXPECT_EQ(result->getThreads()[0].osId, 100);
    EXPECT_EQ(result->getThreads()[0].name, L"main");
    EXPECT_EQ(result->getThreads()[2].name, L"idle");
}

TEST_F(MakeResultTool, MetricsSumTheSamplesBySpinAndEffectiveTime)
{
    const fs::path output = m_dir.file("kernels");
    const ToolRun tool = run(kernelsArguments(output, {"--name", "Kernels run"}));
    ASSERT_EQ(tool.exitCode, 0) << tool.output;
    const auto result = openResult(output);
    ASSERT_TRUE(result);
    // --name replaces the folder's name as the display name.
    EXPECT_EQ(result->getDisplayName(), L"Kernels run");

    Lines metrics;
    // Each metric is rendered as path, display name, header type and value type, so one comparison
    // checks all four.
    for (const Metric& m : result->getMetrics())
        metrics.push_back(utf8(m.path + L" " + m.displayName) + (m.headerType == HT_TIME ? " time" : " count") +
                          (m.valueType == VT_REAL ? " real" : " integer"));
    // Effective Time and Spin Time are children of CPU Time (a "parent:child" path), and Sample
    // Count stands apart.
    EXPECT_EQ(metrics, (Lines{"CPUTime CPU Time time real", "CPUTime:EffectiveTime Effective Time time real",
                              "CPUTime:SpinTime Spin Time time real", "SampleCount Sample Count count integer"}));

    const std::int64_t program = result->getModules()[0].id;
    const std::int64_t file = result->getSourceFiles()[0].id;
    // Columns: EffectiveTime, SpinTime, SampleCount. Two samples at 0x401126 make one row.
    GroupedMetrics byLine;
    ASSERT_EQ(result->queryMetrics({GB_LINE, {}, file, {}, {}}, byLine), TN_OK);
    EXPECT_EQ(dump(byLine, false), (Lines{group(file) + "/4: d0.004 - u1", group(file) + "/9: - d0.01 u3",
                                          group(file) + "/17: d0.011 - u3"}));

    GroupedMetrics spin;
    // The same spin samples by address, restricted to spin's code range: one row per sampled
    // address.
    ASSERT_EQ(result->queryMetrics({GB_ADDRESS, onlyInstance(*result, L"spin").ranges, 0, {}, {}}, spin), TN_OK);
    EXPECT_EQ(dump(spin), (Lines{group(program) + "/0x40110a: - d0.002 u1", group(program) + "/0x40110c: - d0.004 u1",
                                 group(program) + "/0x40110e: - d0.004 u1"}));

    // Module totals hold the samples outside every function (0x401180) and in libc as well.
    GroupedMetrics totals;
    ASSERT_EQ(result->queryMetrics({GB_MODULE, {}, 0, {}, {}}, totals), TN_OK);
    // The program module has 8 samples (1 + 3 + 3 on lines, plus the one at 0x401180) and 0.016 s
    // of effective time, against 0.015 s on lines; the remaining 0.001 s is the outside sample.
    // Adding libc's 1 sample and 0.001 s gives 9 samples and 0.016 + 0.01 + 0.001 = 0.027 s of CPU
    // time, as the summary says.
    EXPECT_EQ(dump(totals), (Lines{group(program) + "/0x0: d0.016 d0.01 u8",
                                   group(result->getModules()[1].id) + "/0x0: d0.001 - u1"}));
}

TEST_F(MakeResultTool, BadInputFailsWithAMessageAndNoResult)
{
    const fs::path output = m_dir.file("out");
    const std::string listing = makeResultData("kernels.objdump").string();
    const std::string samples = makeResultData("kernels.samples").string();
    const std::string badSamples = m_dir.file("bad.samples").string();
    writeBytes(badSamples, "samples 1\nmodule 0 /bin/p\nsample 7 0 0x1000 5\n");
    const std::string badListing = m_dir.file("bad.objdump").string();
    // The second line is not an objdump line.
    writeBytes(badListing, "Disassembly of section .text:\nthis is no listing\n");
    // Saved on a full disk: cut after the mnemonic of "call   401106 <add>", on line 63.
    const std::string cutListing = m_dir.file("cut.objdump").string();
    const std::string whole = readBytes(makeResultData("kernels.objdump"));
    // find points at "call", and + 4 keeps just those four letters, so the file ends with no line
    // feed.
    writeBytes(cutListing, whole.substr(0, whole.find("call   401106 <add>") + 4));
    // Readable, but past what a result can hold: the writer refuses it and no folder is left.
    // An output folder that cannot be made is reported, with the reason, before any disassembly
    // (objdump is missing here, and would be reported first otherwise).
    const fs::path inFile = m_dir.file("plain-file") / "out";
    // A regular file stands where inFile's parent folder would be, so the output folder cannot be
    // made.
    writeBytes(m_dir.file("plain-file"), "a file");
    // A run without samples, so that only what is checked fails.
    const std::string hotspotsSamples = m_dir.file("hotspots.samples").string();
    // Names the real program but holds no thread and no sample.
    writeBytes(hotspotsSamples, std::string("samples 1\nmodule 0 ") + BRISEL_HOTSPOTS_PROGRAM + "\n");
    const std::string farListing = m_dir.file("far.objdump").string();
    // A function at 0xffffffffffffff00 lies above 2^63, so the writer refuses its range even
    // though the listing parses.
    writeBytes(farListing, "Disassembly of section .text:\n"
                           "ffffffffffffff00 <far>:\n"
                           "  ffffffffffffff00:\tret\n");
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message; // a line of the output
    };
    // Usage errors (a missing, doubled, unknown or valueless option) exit with 2; failures of the
    // inputs or the surroundings exit with 1.
    const Case cases[] = {
        {{"--listing", listing, "--samples", m_dir.file("missing.samples").string(), output.string()},
         1,
         "brisel-make-result: cannot read " + m_dir.file("missing.samples").string() + ": no such file"},
        {{"--listing", listing, "--samples", badSamples, output.string()},
         1,
         "brisel-make-result: " + badSamples + ": line 3: sample of thread 7, which no thread record names"},
        {{"--listing", badListing, "--samples", samples, output.string()},
         1,
         "brisel-make-result: " + badListing + ": line 2: not a line of an objdump listing: \"this is no listing\""},
        {{"--listing", cutListing, "--samples", samples, output.string()},
         1,
         "brisel-make-result: " + cutListing +
             ": line 63: the listing ends inside this line, which has no line feed: it is cut off"},
        {{"--listing", farListing, "--samples", hotspotsSamples, output.string()},
         1,
         "brisel-make-result: cannot write the result: a code range must be non-empty and below 2^63"},
        {{"--program", m_dir.file("missing-program").string(), "--samples", samples, output.string()},
         1,
         "brisel-make-result: cannot read " + m_dir.file("missing-program").string() + ": no such file"},
        {{"--program", BRISEL_HOTSPOTS_PROGRAM, "--objdump", m_dir.file("no-objdump").string(), "--samples",
          hotspotsSamples, output.string()},
         1,
         "brisel-make-result: cannot run " + m_dir.file("no-objdump").string() + ": No such file or directory"},
        {{"--program", BRISEL_HOTSPOTS_PROGRAM, "--objdump", m_dir.file("no-objdump").string(), "--samples", samples,
          inFile.string()},
         1,
         "brisel-make-result: cannot create the output folder " + inFile.string() + ": Not a directory"},
        {{"--listing", listing, "--samples", samples}, 2, "brisel-make-result: the output folder is missing"},
        {{"--listing", listing, output.string()}, 2, "brisel-make-result: --samples is missing"},
        {{"--listing", listing, "--program", "/bin/true", "--samples", samples, output.string()},
         2,
         "brisel-make-result: give either --program or --listing"},
        {{"--frobnicate", "1", output.string()}, 2, "brisel-make-result: unknown option --frobnicate"},
        {{"--listing", listing, "--samples"}, 2, "brisel-make-result: --samples needs a value"},
        // A misspelt spin function would leave the views without spin time.
        {{"--listing", listing, "--samples", samples, "--spin-function", "spinn", output.string()},
         1,
         "brisel-make-result: --spin-function spinn names no function (it must be a function's whole name or the "
         "part before its parameters)"},
    };
    for (const Case& c : cases) {
        const ToolRun tool = run(c.arguments);
        EXPECT_EQ(tool.exitCode, c.exitCode) << tool.output;
        // Prepending "\n" lets a message on the first line match as well; the trailing "\n" makes
        // the message a whole line, not a prefix of one.
        EXPECT_NE(("\n" + tool.output).find("\n" + c.message + "\n"), std::string::npos) << tool.output;
        // No case may leave an output folder behind, not even a partly written one.
        EXPECT_FALSE(fs::exists(output)) << tool.output;
    }
}

TEST_F(MakeResultTool, SamplesOfOtherCodeFailWithTheMismatchNamed)
{
    const fs::path output = m_dir.file("out");
    const std::string listing = makeResultData("kernels.objdump").string();
    const std::string hotspots = BRISEL_HOTSPOTS_PROGRAM;
    // The same build of the program under another name, and another program under its name.
    const fs::path renamed = m_dir.file("renamed-hotspots"), impostor = m_dir.file("impostor") / "hotspots";
    fs::copy_file(hotspots, renamed);
    fs::create_directories(impostor.parent_path());
    fs::copy_file("/proc/self/exe", impostor);
    // Module 0 is the given program and module 1 is libc; the sample lines passed in are appended
    // after one thread record.
    const auto samplesOf = [](const std::string& program, const std::string& samples) {
        return "samples 1\nmodule 0 " + program + "\nmodule 1 /lib/x86_64-linux-gnu/libc.so.6\nthread 1 main\n" +
               samples;
    };
    // In kernels.objdump 0x401106 lies in add, 0x401180 and 0x402000 in no function; the samples
    // in libc, which has no listing here, count for nothing.
    const std::string inLibc = "sample 1 1 0x10 1000\nsample 1 1 0x20 1000\nsample 1 1 0x30 1000\n";
    // In listed code, halfOutside has 1 of 2 samples outside every function (0x401180), and the
    // run passes. mostlyOutside adds 0x402000, making it 2 of 3, and the run fails unless
    // --allow-samples-outside is given.
    const std::string halfOutside = "sample 1 0 0x401106 1000\nsample 1 0 0x401180 1000\n" + inLibc;
    const std::string mostlyOutside = halfOutside + "sample 1 0 0x402000 1000\n";
    const std::string tooMany = "2 of the 3 samples in listed code fall outside every function (2 of 3 in "
                                "/opt/demo/bin/kernels)";
    struct Case {
        std::vector<std::string> arguments;
        std::string samples;
        int exitCode;
        std::string message; // how a line of the output starts
    };
    // The sampled file is no longer there to be compared with (renamed, or taken elsewhere): only
    // a warning.
    const Case cases[] = {
        {{"--listing", listing},
         samplesOf("/opt/demo/bin/other", ""),
         0,
         "brisel-make-result: warning: the samples were taken of /opt/demo/bin/other, which is no longer there: "
         "whether the listing " +
             listing + " (of kernels) is of the program sampled could not be checked"},
        {{"--program", hotspots},
         samplesOf("/opt/demo/bin/kernels", ""),
         0,
         "brisel-make-result: warning: the samples were taken of /opt/demo/bin/kernels, which is no longer there: "
         "whether " +
             hotspots + " is the program sampled could not be checked"},
        {{"--program", hotspots},
         samplesOf(impostor.string(), ""),
         1,
         "brisel-make-result: the samples were taken of " + impostor.string() + ", not of " + hotspots +
             " (their build ids differ)"},
        {{"--program", hotspots}, samplesOf(renamed.string(), ""), 0, ""},
        {{"--listing", listing},
         samplesOf("/opt/demo/bin/kernels", mostlyOutside),
         1,
         "brisel-make-result: " + tooMany +
             ": the code listed is not the code that was sampled; pass --allow-samples-outside to write the result "
             "anyway"},
        {{"--listing", listing, "--allow-samples-outside"},
         samplesOf("/opt/demo/bin/kernels", mostlyOutside),
         0,
         "brisel-make-result: warning: " + tooMany + "; the result is written as --allow-samples-outside asks"},
        {{"--listing", listing}, samplesOf("/opt/demo/bin/kernels", halfOutside), 0, "brisel-make-result: wrote "},
    };
    for (const Case& c : cases) {
        // Every case rewrites the same sample file and adds it, with the output folder, after its
        // own options.
        const fs::path samples = m_dir.file("run.samples");
        writeBytes(samples, c.samples);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--samples", samples.string(), output.string()});
        const ToolRun tool = run(arguments);
        EXPECT_EQ(tool.exitCode, c.exitCode) << tool.output;
        // Each message is matched at a line start only. The renamed case's empty message always
        // matches, so that case checks only the exit code and the folder.
        EXPECT_NE(("\n" + tool.output).find("\n" + c.message), std::string::npos) << tool.output;
        // A result folder must exist exactly when the run succeeded.
        EXPECT_EQ(fs::exists(output), c.exitCode == 0) << tool.output;
        // Removed so the next case does not meet an existing result, which would need --force.
        fs::remove_all(output);
    }
}

TEST_F(MakeResultTool, AnOutputFolderThatCannotBeMadeLeavesNoParentBehind)
{
    // The parents are made, then the output's own name is refused.
    const fs::path output = m_dir.file("made") / "deeper" / std::string(300, 'n');
    const ToolRun tool = run(kernelsArguments(output));
    EXPECT_EQ(tool.exitCode, 1);
    EXPECT_EQ(tool.output,
              "brisel-make-result: cannot create the output folder " + output.string() + ": File name too long\n");
    // The parent folders the tool made on the way are removed again.
    EXPECT_FALSE(fs::exists(m_dir.file("made")));
}

TEST_F(MakeResultTool, SamplesMayStartWithAByteOrderMark)
{
    const fs::path samples = m_dir.file("marked.samples");
    // The three bytes EF BB BF are UTF-8's byte order mark, placed ahead of the saved samples.
    writeBytes(samples, "\xEF\xBB\xBF" + readBytes(makeResultData("kernels.samples")));
    const fs::path output = m_dir.file("kernels");
    const ToolRun tool =
        run({"--listing", makeResultData("kernels.objdump").string(), "--samples", samples.string(), output.string()});
    ASSERT_EQ(tool.exitCode, 0) << tool.output;
    // All 3 threads and 9 samples were read, so the mark did not make the first record unreadable.
    EXPECT_NE(tool.output.find(" 3 threads, 9 samples "), std::string::npos) << tool.output;
    ASSERT_TRUE(openResult(output));
}

TEST_F(MakeResultTool, AnExistingResultIsReplacedOnlyWithForce)
{
    const fs::path output = m_dir.file("kernels");
    // The first run writes into an empty folder, so it needs no --force.
    ASSERT_EQ(run(kernelsArguments(output, {"--name", "first"})).exitCode, 0);

    const ToolRun refused = run(kernelsArguments(output, {"--name", "second"}));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.output, "brisel-make-result: " + output.string() +
                                  " already exists and is not empty; pass --force to replace the result in it\n");
    // The refused run left the first result as it was.
    EXPECT_EQ(openResult(output)->getDisplayName(), L"first");

    const ToolRun forced = run(kernelsArguments(output, {"--name", "second", "--force"}));
    ASSERT_EQ(forced.exitCode, 0) << forced.output;
    EXPECT_EQ(openResult(output)->getDisplayName(), L"second");
    // Nothing but the result is left in the folder (no scratch folder, no partial file).
    EXPECT_EQ(entriesOf(output), std::vector<std::string>{"result.db"});

    // A file where the folder should be is never touched, --force or not.
    const fs::path file = m_dir.file("plain-file");
    writeBytes(file, "keep me");
    // Even with --force, a regular file at the output path is refused and left unchanged.
    const ToolRun onFile = run(kernelsArguments(file, {"--force"}));
    EXPECT_EQ(onFile.exitCode, 1);
    EXPECT_EQ(onFile.output, "brisel-make-result: " + file.string() + " exists and is not a folder\n");
    EXPECT_EQ(readBytes(file), "keep me");
}

TEST_F(MakeResultTool, AReplacedResultTakesItsJournalAndLogWithIt)
{
    // What a writer of the old file may leave beside it: SQLite applies these to whatever file is
    // called result.db, so the new result must not meet them.
    struct Case {
        const char* name;
        // Each case copies its side files aside while the change is open, because SQLite may
        // remove them once the transaction ends or the connection closes. They are restored after
        // closing, as a crashed writer would have left them.
        std::string change; // run on the old file, whose side files are kept while it is open
        std::vector<std::string> sideFiles;
        std::string end; // then run before the old file is closed
    };
    // With a 10-page cache, inserting 500 blobs of 1000 bytes spills pages into result.db inside
    // the open transaction, so the journal holds the old pages and is hot.
    const Case cases[] = {
        // A writer that died in its transaction: pages of it already reached the file (the small
        // cache spills), so the journal is hot and holds the old file's pages.
        {"hot journal",
         "PRAGMA cache_size = 10; BEGIN; DELETE FROM samples; CREATE TABLE filler(b); "
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
         "INSERT INTO filler SELECT randomblob(1000) FROM n;",
         {"result.db-journal"},
         "ROLLBACK;"},
        // A committed change still in the write-ahead log.
        {"log never checkpointed",
         "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; DELETE FROM samples;",
         {"result.db-wal", "result.db-shm"},
         ""},
    };
    // What the new result holds, as the tool writes it into a folder of its own.
    const char* const kContent = "SELECT * FROM samples ORDER BY rowid";
    // The same arguments, written into a separate folder, give the samples table the replaced
    // result must hold.
    const fs::path reference = m_dir.file("reference");
    ASSERT_EQ(run(kernelsArguments(reference, {"--name", "second"})).exitCode, 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((reference / "result.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const std::string written = sql(db, kContent);
    sqlite3_close(db);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old result is another program's, so that its pages differ from the new one's.
        const fs::path output = m_dir.file("kernels");
        fs::remove_all(output);
        const std::string oldSamples = m_dir.file("split.samples").string();
        writeBytes(oldSamples, "samples 1\nmodule 0 /opt/demo/bin/split\nthread 1 main\nthread 2 worker\n"
                               "sample 1 0 0x401045 1000000\nsample 2 0 0x401064 1000000\n");
        ASSERT_EQ(run({"--listing", makeResultData("split.objdump").string(), "--samples", oldSamples, output.string()})
                      .exitCode,
                  0);
        const fs::path oldFile = output / "result.db";
        // Opened read-write so that the change's statements can run on the old file.
        ASSERT_EQ(sqlite3_open_v2(oldFile.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // Runs the case's change, leaving the transaction or the log open so that its side files
        // exist.
        sql(db, c.change);
        // Copied aside while the change is still open, because the files may be gone once it ends.
        for (const std::string& side : c.sideFiles)
            fs::copy_file(output / side, m_dir.file(side), fs::copy_options::overwrite_existing);
        // Ends the change (ROLLBACK, or nothing for the log case) before the connection is closed.
        sql(db, c.end);
        sqlite3_close(db);
        // Putting the copies back recreates the state a crashed writer would leave, after SQLite
        // tidied up on close.
        for (const std::string& side : c.sideFiles)
            fs::copy_file(m_dir.file(side), output / side, fs::copy_options::overwrite_existing);

        const ToolRun forced = run(kernelsArguments(output, {"--name", "second", "--force"}));
        ASSERT_EQ(forced.exitCode, 0) << forced.output;
        // The stale journal or log must have gone with the old file.
        EXPECT_EQ(entriesOf(output), std::vector<std::string>{"result.db"});
        // The first read-write client would roll a journal back or apply a log: it must find the
        // new file whole and as written.
        ASSERT_EQ(sqlite3_open_v2(oldFile.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // A sound database answers integrity_check with the single row "ok".
        EXPECT_EQ(sql(db, "PRAGMA integrity_check"), "ok");
        // Had SQLite applied the old journal or log to the new file, the rows would differ from
        // the reference run's.
        EXPECT_EQ(sql(db, kContent), written);
        sqlite3_close(db);
        const auto result = openResult(output);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->getDisplayName(), L"second");
    }
}

TEST_F(MakeResultTool, SideFilesStayWhenTheNewResultCannotTakeTheOldOnesPlace)
{
    // A folder called result.db cannot be replaced by a file: the run fails, and the files beside
    // it are where they were.
    const fs::path output = m_dir.file("kernels");
    // result.db is a folder here, and a file cannot be renamed over a folder.
    fs::create_directories(output / "result.db");
    writeBytes(output / "result.db" / "inside", "inside");
    writeBytes(output / "result.db-journal", "journal");
    writeBytes(output / "result.db-wal", "log");
    const ToolRun tool = run(kernelsArguments(output, {"--force"}));
    EXPECT_EQ(tool.exitCode, 1);
    // The failed move is reported with the system's reason, after the usual kernels warning.
    EXPECT_EQ(tool.output, kernelsUnchecked() + "brisel-make-result: cannot move the new result into " +
                               output.string() + ": Is a directory\n");
    // The journal and log beside the folder keep their names and their contents.
    EXPECT_EQ(entriesOf(output), (std::vector<std::string>{"result.db", "result.db-journal", "result.db-wal"}));
    EXPECT_EQ(readBytes(output / "result.db-journal"), "journal");
    EXPECT_EQ(readBytes(output / "result.db-wal"), "log");
}

TEST_F(MakeResultTool, DisassemblesARealProgramEvenWithoutSamples)
{
    // objdump runs on the sample program; a run without a single sample still gives a result.
    const fs::path samples = m_dir.file("empty.samples");
    // One thread and no sample line: the listing alone must still become a result.
    writeBytes(samples, std::string("samples 1\nmodule 0 ") + BRISEL_HOTSPOTS_PROGRAM + "\nthread 1 main\n");
    const fs::path output = m_dir.file("hotspots");
    const ToolRun tool = run({"--program", BRISEL_HOTSPOTS_PROGRAM, "--samples", samples.string(), output.string()});
    ASSERT_EQ(tool.exitCode, 0) << tool.output;
    const auto result = openResult(output);
    ASSERT_TRUE(result);
    // Names are stored demangled, parameter list included.
    const FunctionInstance spin = onlyInstance(*result, L"hotspots::spinWait(std::atomic<int> const&, int)");
    ASSERT_EQ(spin.ranges.size(), 1u);
    const SourceFile* source = result->findSourceFile(spin.function.sourceFileId);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->name, L"main.cpp");
    EXPECT_TRUE(source->hasText);
    std::vector<Instruction> instructions;
    ASSERT_EQ(result->getInstructions(spin.ranges.front(), instructions), TN_OK);
    ASSERT_FALSE(instructions.empty());
    EXPECT_EQ(instructions.front().label, L"hotspots::spinWait(std::atomic<int> const&, int)");
    GroupedMetrics totals;
    ASSERT_EQ(result->queryMetrics({GB_MODULE, {}, 0, {}, {}}, totals), TN_OK);
    // With no samples, no module has a totals row.
    EXPECT_TRUE(totals.rows.empty());
}

TEST_F(MakeResultTool, SampleResultsOfTheBuildCountSpinTimeOnlyInTheSpinWait)
{
    // The build's two runs differ in their samples from run to run; what holds for every run is
    // checked here: the kernels are there, and every Spin Time sample lies in spinWait.
    for (const char* run : {"hotspots-a", "hotspots-b"}) {
        // These results are made by the build, not by this test, so only properties that hold for
        // every run are checked.
        const auto result = openResult(fs::path(BRISEL_SAMPLE_RESULTS_DIR) / run);
        ASSERT_TRUE(result) << run;
        const Metric* spinTime = result->findMetric(L"SpinTime");
        const Metric* count = result->findMetric(L"SampleCount");
        ASSERT_TRUE(spinTime && count);
        // onlyInstance itself expects exactly one instance of each kernel; its return value is not
        // needed.
        for (const wchar_t* kernel :
             {L"hotspots::multiplyRows(double const*, double const*, double*, int, int, int)",
              L"hotspots::sieveSegment(unsigned long, unsigned long, unsigned int const*, unsigned long, unsigned "
              L"char*)",
              L"hotspots::hashWords(char const* const*, unsigned long const*, unsigned long, int)"})
            onlyInstance(*result, kernel);
        const FunctionInstance spin = onlyInstance(*result, L"hotspots::spinWait(std::atomic<int> const&, int)");

        GroupedMetrics all, inSpin;
        // Metric ids are listed as spin time then sample count, so values[0] of each row is Spin
        // Time.
        ASSERT_EQ(result->queryMetrics({GB_MODULE, {}, 0, {}, {spinTime->id, count->id}}, all), TN_OK);
        ASSERT_EQ(result->queryMetrics({GB_ADDRESS, spin.ranges, 0, {}, {spinTime->id}}, inSpin), TN_OK);
        double spinEverywhere = 0, spinInSpinWait = 0;
        for (const MetricRow& row : all.rows)
            if (!row.values[0].isEmpty())
                spinEverywhere += row.values[0].asDouble();
        for (const MetricRow& row : inSpin.rows)
            if (!row.values[0].isEmpty())
                spinInSpinWait += row.values[0].asDouble();
        // If all spin time is found inside spinWait's ranges, none is counted anywhere else. The
        // small tolerance allows for sums added in a different order.
        EXPECT_NEAR(spinEverywhere, spinInSpinWait, 1e-9) << run;
    }
}

TEST_F(MakeResultTool, HugeSampleTimesAddUpWithoutWrapping)
{
    // Each sample claims the most a sample file can say (2^64 - 1 ns); two of them at one place
    // and one elsewhere must still add up to three times that, in the summary and in the result.
    const std::string samples = m_dir.file("huge.samples").string();
    // Each sample claims 18446744073709551615 ns, 2^64 - 1, which a 64-bit sum of three such
    // samples would overflow.
    writeBytes(samples, "samples 1\ninterval-ns 1000000\nmodule 0 /opt/demo/bin/kernels\nthread 100 main\n"
                        "sample 100 0 0x401126 18446744073709551615\n"
                        "sample 100 0 0x401126 18446744073709551615\n"
                        "sample 100 0 0x401106 18446744073709551615\n");
    const fs::path output = m_dir.file("huge");
    const ToolRun tool =
        run({"--listing", makeResultData("kernels.objdump").string(), "--samples", samples, output.string()});
    ASSERT_EQ(tool.exitCode, 0) << tool.output;
    // 3 × 18446744073.709551615 s = 55340232221.128654845 s, printed with three decimals as
    // 55340232221.129.
    EXPECT_NE(tool.output.find("CPU time 55340232221.129 s"), std::string::npos) << tool.output;
    const auto result = openResult(output);
    ASSERT_TRUE(result);
    const Metric* cpu = result->findMetric(L"CPUTime");
    ASSERT_TRUE(cpu);
    GroupedMetrics totals;
    ASSERT_EQ(result->queryMetrics({GB_MODULE, {}, 0, {}, {cpu->id}}, totals), TN_OK);
    ASSERT_EQ(totals.rows.size(), 1u);
    // A double cannot hold this sum to the nanosecond, so one second of tolerance is allowed.
    EXPECT_NEAR(totals.rows[0].values[0].toDouble(), 3 * 18446744073.709551615, 1.0);
}

TEST_F(MakeResultTool, ColdPartsJoinTheirFunctionAndNamesLoseTheirSymbolVersions)
{
    const fs::path output = m_dir.file("split");
    const std::string samples = m_dir.file("split.samples").string();
    writeBytes(samples, "samples 1\nmodule 0 /opt/demo/bin/split\nthread 1 main\n"
                        "sample 1 0 0x401045 1000000\nsample 1 0 0x401064 1000000\nsample 1 0 0x40107e 1000000\n");
    // Makes main the spin function, so samples in main and in its cold part count as spin time.
    const ToolRun tool = run({"--listing", makeResultData("split.objdump").string(), "--samples", samples,
                              "--spin-function", "main", output.string()});
    ASSERT_EQ(tool.exitCode, 0) << tool.output;
    // The cold parts are no functions of their own; a sample in main.cold spins as main does.
    EXPECT_NE(tool.output.find(": 6 functions, 25 instructions, 1 source files (0 with text), 1 threads, "
                               "3 samples (2 spinning, 0 outside the program's functions)"),
              std::string::npos)
        << tool.output;
    const auto result = openResult(output);
    ASSERT_TRUE(result);
    const std::int64_t program = result->getModules()[0].id;

    const FunctionInstance main = onlyInstance(*result, L"main");
    // main's cold part, at 0x401040, lies below its own code, so it comes first in the ranges.
    EXPECT_EQ(main.ranges, (std::vector<CodeRange>{{program, 0x401040, 0x401050}, {program, 0x401060, 0x40107a}}));
    EXPECT_EQ(main.function.startLine, 7u); // lines 7 to 12, the cold part's 9 and 10 among them
    EXPECT_EQ(main.function.lineCount, 6u);
    const FunctionInstance f = onlyInstance(*result, L"f(int)");
    EXPECT_EQ(f.ranges, (std::vector<CodeRange>{{program, 0x401050, 0x401052}, {program, 0x40107a, 0x401082}}));
    // Neither cold part can be found under its own name.
    for (const wchar_t* part : {L"main.cold", L"f(int) [clone .cold]"}) {
        std::vector<FunctionInstance> none;
        ASSERT_EQ(result->findFunctionInstances(part, none), TN_OK);
        EXPECT_TRUE(none.empty()) << utf8(part);
    }
    std::vector<Instruction> cold;
    ASSERT_EQ(result->getInstructions(main.ranges.front(), cold), TN_OK);
    ASSERT_FALSE(cold.empty());
    // The cold range still opens with its own symbol's label, so the listing reads as objdump
    // wrote it.
    EXPECT_EQ(cold.front().label, L"main.cold");
    std::vector<Instruction> hot;
    ASSERT_EQ(result->getInstructions(main.ranges.back(), hot), TN_OK);
    ASSERT_GE(hot.size(), 3u);
    // The hot part's branch into the cold code keeps the cold part's name.
    EXPECT_EQ(hot[2].text, L"jne main.cold");

    // Versions go where the plain name is the function's alone; the old memcpy keeps its own.
    for (const wchar_t* name : {L"sqlite3VdbeExec", L"memcpy", L"memcpy@GLIBC_2.2.5", L"puts@plt"})
        onlyInstance(*result, name);
    // The plain name memcpy is given to the instance at 0x401056, while the other instance keeps
    // its versioned name.
    EXPECT_EQ(onlyInstance(*result, L"memcpy").ranges.front().start, 0x401056u);

    GroupedMetrics spin;
    const Metric* spinTime = result->findMetric(L"SpinTime");
    ASSERT_TRUE(spinTime);
    ASSERT_EQ(result->queryMetrics({GB_ADDRESS, main.ranges, 0, {}, {spinTime->id}}, spin), TN_OK);
    // Both spinning samples appear, one from each of main's ranges.
    EXPECT_EQ(dump(spin), (Lines{group(program) + "/0x401045: d0.001", group(program) + "/0x401064: d0.001"}));
}

TEST_F(MakeResultTool, LibrariesTheSamplesFallInBecomeModulesWithTheirOwnFunctions)
{
    // objdump here is a script that prints the saved listing of a binary by its name.
    const fs::path program = m_dir.file("split"), library = m_dir.file("libdemo.so"),
                   unreadable = m_dir.file("libbroken.so"), unsampled = m_dir.file("libidle.so");
    // Each file only begins with the ELF magic bytes. The fake objdump prints a saved listing
    // chosen by the binary's name, so the contents are never read as code.
    for (const fs::path& file : {program, library, unreadable, unsampled})
        writeBytes(file, std::string("\x7f") + "ELF");
    const std::string samples = m_dir.file("run.samples").string();
    // Module 3 is the vDSO, which has no file; module 4 has no samples. The others are the
    // program, a listed library, and an unreadable library.
    writeBytes(samples, "samples 1\nmodule 0 " + program.string() + "\nmodule 1 " + library.string() + "\nmodule 2 " +
                            unreadable.string() + "\nmodule 3 linux-vdso.so.1\nmodule 4 " + unsampled.string() +
                            "\nthread 1 main\n"
                            "sample 1 0 0x401064 1000000\nsample 1 1 0x1100 2000000\nsample 1 1 0x1103 1000000\n"
                            "sample 1 2 0x10 1000000\nsample 1 3 0x20 1000000\n");
    const fs::path output = m_dir.file("run");
    const ToolRun tool = run({"--program", program.string(), "--objdump", makeResultData("fake-objdump").string(),
                              "--samples", samples, output.string()});
    ASSERT_EQ(tool.exitCode, 0) << tool.output;
    EXPECT_NE(tool.output.find("brisel-make-result: disassembled " + library.string() + " for its 2 samples"),
              std::string::npos)
        << tool.output;
    // A library that cannot be listed is reported as a note, and the run still succeeds.
    EXPECT_NE(tool.output.find("brisel-make-result: note: " + unreadable.string() + " is left out"), std::string::npos)
        << tool.output;
    EXPECT_EQ(tool.output.find("libidle.so"), std::string::npos) << "a library without samples is not read";
    // Five samples in total. The two outside functions are the ones in libbroken.so and the vDSO;
    // the others fall in listed code.
    EXPECT_NE(tool.output.find(": 7 functions, 27 instructions, 1 source files (0 with text), 1 threads, 5 samples "
                               "(0 spinning, 2 outside the program's functions)"),
              std::string::npos)
        << tool.output;

    const auto result = openResult(output);
    ASSERT_TRUE(result);
    // Every module of the sample file becomes a module of the result, including those never
    // listed.
    ASSERT_EQ(result->getModules().size(), 5u);
    const std::int64_t libraryId = result->getModules()[1].id;
    EXPECT_EQ(result->getModules()[1].name, L"libdemo.so");
    const FunctionInstance work = onlyInstance(*result, L"demo_work");
    EXPECT_EQ(work.moduleId, libraryId);
    EXPECT_EQ(work.ranges, (std::vector<CodeRange>{{libraryId, 0x1100, 0x1104}}));
    FunctionInstance at;
    // 0x1103 lies inside demo_work's range of 0x1100 to 0x1104, so the lookup by address finds the
    // same instance.
    ASSERT_EQ(result->findFunctionInstanceAt(libraryId, 0x1103, at), TN_OK);
    EXPECT_EQ(at.id, work.id);
    std::vector<Instruction> instructions;
    ASSERT_EQ(result->getInstructions(work.ranges.front(), instructions), TN_OK);
    ASSERT_EQ(instructions.size(), 2u);
    EXPECT_EQ(instructions.front().label, L"demo_work");
    GroupedMetrics inWork;
    const Metric* count = result->findMetric(L"SampleCount");
    ASSERT_TRUE(count);
    ASSERT_EQ(result->queryMetrics({GB_ADDRESS, work.ranges, 0, {}, {count->id}}, inWork), TN_OK);
    // One row per sampled address, each holding one sample.
    EXPECT_EQ(dump(inWork), (Lines{group(libraryId) + "/0x1100: u1", group(libraryId) + "/0x1103: u1"}));
}

TEST_F(MakeResultTool, AProgramThatIsAFolderIsCalledOne)
{
    // The test's own temporary folder is passed as the program.
    const ToolRun tool = run({"--program", m_dir.path().string(), "--samples",
                              makeResultData("kernels.samples").string(), m_dir.file("out").string()});
    EXPECT_EQ(tool.exitCode, 1);
    EXPECT_EQ(tool.output,
              "brisel-make-result: cannot read " + m_dir.path().string() + ": it is a folder, not a file\n");
}

TEST_F(MakeResultTool, AFifoAtTheSampledPathIsNotOpened)
{
    // Opened, it would wait for a writer that never comes; the run says what stands there.
    const fs::path fifo = m_dir.file("kernels");
    // Opening a FIFO for reading blocks until a writer opens it, and nothing here ever writes to
    // it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path samples = m_dir.file("fifo.samples");
    writeBytes(samples, "samples 1\nmodule 0 " + fifo.string() + "\nthread 1 main\n");
    const std::string taken = "brisel-make-result: warning: the samples were taken of " + fifo.string() +
                              ", which is not a regular file: whether ";
    struct Case {
        std::vector<std::string> given;
        std::string warning;
    };
    const Case cases[] = {
        {{"--listing", makeResultData("kernels.objdump").string()},
         taken + "the listing " + makeResultData("kernels.objdump").string() +
             " (of kernels) is of the program sampled could not be checked\n"},
        {{"--program", BRISEL_HOTSPOTS_PROGRAM},
         taken + BRISEL_HOTSPOTS_PROGRAM + " is the program sampled could not be checked\n"},
    };
    // The wait is for the whole run, the program's listing by objdump included, which in an ASan build
    // takes ten seconds and more on a busy machine; a run held on the FIFO never ends, and one such
    // wait still leaves the test far within its own time limit.
    const std::chrono::seconds wholeRunLimit{60};
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.front());
        std::vector<std::string> arguments = c.given;
        arguments.insert(arguments.end(),
                         {"--samples", samples.string(), m_dir.file("out" + std::to_string(++number)).string()});
        // Started without waiting, so a run stuck on the FIFO can be killed instead of hanging the
        // test.
        const pid_t tool = startTool(BRISEL_MAKE_RESULT_TOOL, arguments, m_dir.path());
        ASSERT_GT(tool, 0);
        int status = 0;
        // Polls for the child's exit without blocking, up to the whole-run limit, and kills and
        // reaps it when the limit passes.
        if (!waitUntil([&] { return waitpid(tool, &status, WNOHANG) == tool; }, wholeRunLimit)) {
            kill(tool, SIGKILL);
            waitpid(tool, &status, 0);
            // FAIL() returns from the test body, so a stuck run does not go on to the checks
            // below.
            FAIL() << "the run waits on the FIFO: " << readBytes(m_dir.file("tool-output.txt"));
        }
        const std::string output = readBytes(m_dir.file("tool-output.txt"));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        // The warning must come first in the output, ahead of any other line.
        EXPECT_EQ(output.substr(0, c.warning.size()), c.warning) << output;
    }
}

TEST_F(MakeResultTool, HelpGivesTheListingCommandTheToolRunsAndTheSampleFileFormat)
{
    const ToolRun help = run({"--help"});
    ASSERT_EQ(help.exitCode, 0) << help.output;
    // A listing saved as the help says must be the listing the tool makes itself.
    std::string command;
    // Joins the exact arguments the tool gives objdump. The help must show the same command,
    // followed by a line end.
    for (const std::string& argument : brisel_make_result::objdumpArguments("objdump", "BINARY"))
        command += (command.empty() ? "" : " ") + argument;
    EXPECT_NE(help.output.find(" " + command + "\n"), std::string::npos) << help.output;
    // Every record the sample file reader takes, in the form it takes.
    for (const char* record : {"samples 1 ", "interval-ns N ", "module INDEX PATH ", "build-id INDEX ID ",
                               "thread ID NAME ", "sample ID MODULE 0xADDRESS NS\n"})
        EXPECT_NE(help.output.find(std::string("\n  ") + record), std::string::npos) << record;
}

TEST_F(MakeResultTool, ProgressLinesReachAPipeAsTheyHappen)
{
    // The second library's objdump waits until the test has read, through the pipe, the line that
    // says the first library was disassembled: a line held back until the run ends never comes.
    const fs::path program = m_dir.file("split"), first = m_dir.file("libdemo.so"), second = m_dir.file("kernels");
    for (const fs::path& file : {program, first, second})
        writeBytes(file, std::string("\x7f") + "ELF");
    const fs::path go = m_dir.file("go"), objdump = m_dir.file("waiting-objdump");
    // "for binary; do :; done" leaves $binary holding the last argument, the binary's path. For
    // the second library the script waits for the go file, up to 600 tries of 0.1 s (60 s), then
    // exits 1; every other binary goes straight to the fake objdump.
    writeBytes(objdump, "#!/bin/sh\n"
                        "for binary; do :; done\n"
                        "if [ \"$binary\" = '" +
                            second.string() +
                            "' ]; then\n"
                            "    tries=0\n"
                            "    while [ ! -e '" +
                            go.string() +
                            "' ]; do\n"
                            "        tries=$((tries + 1)); [ $tries -le 600 ] || exit 1; sleep 0.1\n"
                            "    done\n"
                            "fi\n"
                            "exec '" +
                            makeResultData("fake-objdump").string() + "' \"$@\"\n");
    fs::permissions(objdump, fs::perms::owner_all);
    const std::string samples = m_dir.file("run.samples").string();
    // One sample in each of the three modules, so both libraries are listed and reported.
    writeBytes(samples, "samples 1\nmodule 0 " + program.string() + "\nmodule 1 " + first.string() + "\nmodule 2 " +
                            second.string() +
                            "\nthread 1 main\nsample 1 0 0x401064 1000000\nsample 1 1 0x1100 1000000\n"
                            "sample 1 2 0x401106 1000000\n");
    int pipe = -1;
    // Output and errors share one pipe, read here while the tool runs.
    const pid_t child = startToolOnPipe(BRISEL_MAKE_RESULT_TOOL,
                                        {"--program", program.string(), "--objdump", objdump.string(), "--samples",
                                         samples, m_dir.file("run").string()},
                                        pipe);
    ASSERT_GE(child, 0);
    const std::string progress = "brisel-make-result: disassembled " + first.string() + " for its 1 samples\n";
    std::string output;
    char buffer[4096];
    // Gives up waiting after 30 s. The go file is still written below, so the tool is never left
    // waiting.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Reads until the progress line has arrived, the pipe ends, or the deadline passes.
    for (bool ended = false; !ended && output.find(progress) == std::string::npos;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd ready{pipe, POLLIN, 0};
        // Waits no longer than the time left. A timeout or an interrupted poll goes round again,
        // where the deadline check ends the loop.
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            continue;
        const ssize_t n = read(pipe, buffer, sizeof(buffer));
        if (n > 0)
            output.append(buffer, static_cast<std::size_t>(n));
        // A read of 0 means every writer has closed the pipe. A read error other than EINTR ends
        // the loop as well.
        ended = n == 0 || (n < 0 && errno != EINTR);
    }
    // Recorded before the go file exists, so the line must have come while the second objdump was
    // still held.
    const bool cameWhileTheRunWent = output.find(progress) != std::string::npos;
    // Releases the held objdump whether or not the line came, so the tool can finish.
    writeBytes(go, "");
    // Drains the pipe to its end, so the tool never blocks writing to a full pipe and its last
    // lines are kept.
    for (ssize_t n = 1; n != 0;) {
        n = read(pipe, buffer, sizeof(buffer));
        if (n > 0)
            output.append(buffer, static_cast<std::size_t>(n));
        else if (n < 0 && errno != EINTR)
            break;
    }
    close(pipe);
    int status = 0;
    // Reaps the child, retrying while waitpid is interrupted.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(cameWhileTheRunWent) << output;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    // The second library's progress line, written after the release, must appear as well.
    EXPECT_NE(output.find("brisel-make-result: disassembled " + second.string() + " for its 1 samples\n"),
              std::string::npos)
        << output;
}

TEST_F(MakeResultTool, ObjdumpIsStoppedAtTheFirstLineThatCannotBeRead)
{
    // The rest of the listing is not read: objdump ends by the broken pipe, and the note names
    // the line, as it did when the whole listing was read first.
    const fs::path program = m_dir.file("split"), library = m_dir.file("libbad.so");
    for (const fs::path& file : {program, library})
        writeBytes(file, std::string("\x7f") + "ELF");
    const fs::path objdump = m_dir.file("objdump");
    // For the library, the script prints a listing whose second line is bad, then up to 100 MB of
    // zero bytes. Every other binary goes to the fake objdump.
    writeBytes(objdump, "#!/bin/sh\n"
                        "for binary; do :; done\n"
                        "[ \"$binary\" = '" +
                            library.string() + "' ] || exec '" + makeResultData("fake-objdump").string() +
                            "' \"$@\"\n"
                            "printf 'Disassembly of section .text:\\nthis is no listing\\n'\n"
                            "exec head -c 100000000 /dev/zero\n");
    fs::permissions(objdump, fs::perms::owner_all);
    const std::string samples = m_dir.file("run.samples").string();
    writeBytes(samples, "samples 1\nmodule 0 " + program.string() + "\nmodule 1 " + library.string() +
                            "\nthread 1 main\nsample 1 0 0x401064 1000000\nsample 1 1 0x1100 1000000\n");
    const ToolRun tool = run({"--program", program.string(), "--objdump", objdump.string(), "--samples", samples,
                              m_dir.file("run").string()});
    // An unreadable library listing only leaves that library out, so the run still succeeds.
    ASSERT_EQ(tool.exitCode, 0) << tool.output;
    EXPECT_NE(tool.output.find("brisel-make-result: note: " + library.string() + " is left out (" + library.string() +
                               " (objdump): line 2: not a line of an objdump listing: \"this is no listing\"); its 1 "
                               "samples count outside every function\n"),
              std::string::npos)
        << tool.output;
}

TEST_F(MakeResultTool, AFailureOfThisMachineWhileALibraryIsListedEndsTheRun)
{
    // A library objdump can read, listed when the disk under the run's scratch files is full, or
    // when objdump is ended by a signal: the failure is not the library's, and leaving it out
    // would count its samples outside every function in a result said to be written.
    const fs::path program = m_dir.file("split"), library = m_dir.file("libbig.so");
    for (const fs::path& file : {program, library})
        writeBytes(file, std::string("\x7f") + "ELF");
    // More than a scratch file's batch of instructions, so that some are written before the end.
    const fs::path listing = m_dir.file("libbig.so.objdump");
    // 30000 lea lines, 7 bytes apart from 0x10000, all in one function big, with a long symbol so
    // the scratch batches fill.
    std::string text = "Disassembly of section .text:\n\n0000000000010000 <big>:\n";
    char line[160];
    for (unsigned i = 0; i < 30000; ++i) {
        std::snprintf(line, sizeof(line),
                      "   %x:\tlea    rax,[rip+0x2d15]        # 4010 <a_symbol_name_long_enough_to_fill_batches>\n",
                      0x10000 + 7 * i);
        text += line;
    }
    writeBytes(listing, text);
    const std::string samples = m_dir.file("run.samples").string();
    writeBytes(samples, "samples 1\nmodule 0 " + program.string() + "\nmodule 1 " + library.string() +
                            "\nthread 1 main\nsample 1 0 0x401064 1000000\nsample 1 1 0x10000 1000000\n"
                            "sample 1 1 0x10007 1000000\n");
    // Builds an objdump script that passes every binary except the library to the fake objdump and
    // runs onTheLibrary for the library.
    const auto objdumpFor = [&](const std::string& name, const std::string& onTheLibrary) {
        const fs::path objdump = m_dir.file(name);
        writeBytes(objdump, "#!/bin/sh\nfor binary; do :; done\n[ \"$binary\" = '" + library.string() +
                                "' ] || exec '" + makeResultData("fake-objdump").string() + "' \"$@\"\n" +
                                onTheLibrary);
        fs::permissions(objdump, fs::perms::owner_all);
        return objdump;
    };
    // The output sits under a folder the run must create, so the test can see the run remove it.
    const fs::path output = m_dir.file("made") / "run";
    struct Case {
        const char* what;
        fs::path objdump;
        std::vector<std::string> environment;
        std::string message; // the output's last line starts so
    };
    // "kill -SEGV $$" sends SIGSEGV, signal 11 on Linux, to the script's own shell, which is the
    // process the tool started as objdump.
    const fs::path killed = objdumpFor("killed-objdump", "kill -SEGV $$\n");
    // The full disk comes from a preloaded library. Only the message up to the scratch folder's
    // name prefix is compared, because the rest of that name is not fixed.
    const Case cases[] = {
        {"a full disk", objdumpFor("listing-objdump", "exec cat '" + listing.string() + "'\n"),
         preloading(BRISEL_DISK_FULL),
         "brisel-make-result: cannot list " + library.string() + ": cannot write a scratch file in " + output.string() +
             "/.brisel-make-result-"},
        {"objdump ended by a signal",
         killed,
         {},
         "brisel-make-result: cannot list " + library.string() + ": " + killed.string() + " ended by signal 11\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun tool = runMakeResult(
            {"--program", program.string(), "--objdump", c.objdump.string(), "--samples", samples, output.string()},
            m_dir.path(), c.environment);
        EXPECT_EQ(tool.exitCode, 1) << tool.output;
        // Searching backwards from size() - 2 skips the final line feed, so last is the line feed
        // before the last line, or npos when there is only one line.
        const std::size_t last = tool.output.rfind('\n', tool.output.size() - 2);
        const std::string lastLine = tool.output.substr(last == std::string::npos ? 0 : last + 1);
        EXPECT_EQ(lastLine.substr(0, c.message.size()), c.message) << tool.output;
        // For the full disk, the last line must also end with the system's reason.
        if (std::string(c.what) == "a full disk") {
            EXPECT_NE(lastLine.find(": No space left on device\n"), std::string::npos) << tool.output;
        }
        // What the run made goes with it.
        EXPECT_FALSE(fs::exists(m_dir.file("made"))) << tool.output;
    }
}

TEST_F(MakeResultTool, ALibraryUpdatedSinceTheRunIsListedWithAWarning)
{
    // Two libraries of the run, the sample file without build ids: libdemo.so as it was, kernels
    // replaced after the run by a package update, which gives the file the package's older
    // modification time: only the second may have moved its code under its samples, and only its
    // change time says so, as after a chmod.
    const fs::path program = m_dir.file("split"), kept = m_dir.file("libdemo.so"), updated = m_dir.file("kernels");
    // The updated library is written only after the wait below, so its change time is later than
    // the samples file's.
    for (const fs::path& file : {program, kept})
        writeBytes(file, std::string("\x7f") + "ELF");
    const std::string samples = m_dir.file("run.samples").string();
    writeBytes(samples, "samples 1\nmodule 0 " + program.string() + "\nmodule 1 " + kept.string() + "\nmodule 2 " +
                            updated.string() +
                            "\nthread 1 main\nsample 1 0 0x401064 1000000\nsample 1 1 0x1100 1000000\n"
                            "sample 1 2 0x401106 1000000\n");
    // File times advance in clock ticks, so this waits until a new write is dated after the
    // samples file's modification and change times.
    ASSERT_TRUE(waitUntilWritesAreNewerThan(samples));
    // Written after the wait, so its change time is later than the sample file's.
    writeBytes(updated, std::string("\x7f") + "ELF");
    // Setting the modification time back 30 days leaves the change time, which the system sets
    // when the time is changed, newer than the samples file.
    fs::last_write_time(updated, fs::file_time_type::clock::now() - std::chrono::hours(24 * 30));
    const ToolRun tool = run({"--program", program.string(), "--objdump", makeResultData("fake-objdump").string(),
                              "--samples", samples, m_dir.file("run").string()});
    ASSERT_EQ(tool.exitCode, 0) << tool.output;
    // The warning names the samples file, the library's one sample, and that build ids in the
    // sample file would make the check exact.
    EXPECT_NE(tool.output.find("brisel-make-result: warning: the samples were taken of " + updated.string() +
                               ", which had its status changed after " + samples +
                               " was written: its 1 samples may stand on other instructions than those sampled "
                               "(build ids recorded in the sample file make this check exact)\n"),
              std::string::npos)
        << tool.output;
    // The kept library and the program were written before the samples file, so neither gets a
    // warning.
    EXPECT_EQ(tool.output.find("warning: the samples were taken of " + kept.string()), std::string::npos)
        << tool.output;
    EXPECT_EQ(tool.output.find("warning: the samples were taken of " + program.string()), std::string::npos)
        << tool.output;
}
