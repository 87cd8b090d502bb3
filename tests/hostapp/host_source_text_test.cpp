// What the source view shows and what the host says about it, through the program itself: a run
// that exits by itself over a result whose source file is on no disk here shows the text the
// result stores, where a window with a person keeps the question for the file; and a file on disk
// that is no UTF-8, or that was already short when the result was made, is compared with the
// text the result stores as that text was made.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/weakref.h>

#include "configuration/configuration_quintor.h"
#include "filesearch/task_file_search.h"
#include "host/brisel_host/host_frame.h"
#include "hostapp/run_host.h"
#include "pane/pane_impl.h"
#include "sova/strings.h"
#include "support/result_fixture.h"
#include "support/test_files.h"
#include "support/wx_wait.h"
#include "tarn/result_writer.h"

using brisel_2_9::ConfigurationQuintor;
namespace fs = std::filesystem;

namespace {

constexpr long kTimeoutMs = 30000;
const char* const kFunction = "hotspots::multiplyRows(double const*, double const*, double*, int, int, int)";
const char* const kStoredTextNote = "the view shows the text the result stores";

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Records the sample's main.cpp in folder, which need not exist, and keeps the copy of its text
// that the result stores (bound parameters only).
bool recordMainIn(const fs::path& resultDir, const fs::path& folder)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((resultDir / "result.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_stmt* statement = nullptr;
    bool ok = sqlite3_prepare_v2(db, "UPDATE source_files SET path = ?1 || name WHERE name = 'main.cpp'", -1,
                                 &statement, nullptr) == SQLITE_OK;
    const std::string prefix = (folder / "").string();
    ok = ok && sqlite3_bind_text(statement, 1, prefix.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
         sqlite3_step(statement) == SQLITE_DONE && sqlite3_changes(db) == 1;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return ok;
}

// A copy of the bundled sample result whose main.cpp is recorded in a folder this machine does
// not have; the result still stores the file's text.
class StoredTextHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::copy(fs::path(BRISEL_SAMPLE_RESULTS_DIR) / "hotspots-a", m_result, fs::copy_options::recursive);
        ASSERT_TRUE(recordMainIn(m_result, m_dir.file("gone/hotspots")));
        ASSERT_FALSE(fs::exists(m_dir.file("gone")));
    }

    brisel_test::TempDir m_dir;
    const fs::path m_result = m_dir.file("result");
};

struct UnattendedCase {
    const char* name;
    std::vector<std::string> options; // "OUT" stands for a file in the test's folder
    bool searchSources;               // the sample's sources in a --search-dir folder
    bool storedTextShown;             // the run answers the question and shows the stored text
};

void PrintTo(const UnattendedCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnattendedStoredText : public StoredTextHost, public ::testing::WithParamInterface<UnattendedCase> {};

// Line 49 of main.cpp, the inner loop of the function, as the result stores it.
std::string innerLoopLine()
{
    const std::string text = brisel_test::readBytes(fs::path(BRISEL_SAMPLE_SOURCES_DIR) / "main.cpp");
    std::size_t start = 0;
    for (int line = 1; line < 49; ++line)
        start = text.find('\n', start) + 1;
    return text.substr(start, text.find('\n', start) - start);
}

} // namespace

// Nobody can answer the question for the file in a run that exits by itself: the run answers it
// with no file, says so and shows the text the result stores; a file in a --search-dir folder is
// still found first, and the assembly view asks nothing.
TEST_P(UnattendedStoredText, TheProgramShowsTheTextTheResultStores)
{
    const UnattendedCase& c = GetParam();
    const fs::path out = m_dir.file(std::string("out") + (c.options.front() == "--export" ? ".csv" : ".png"));
    std::vector<std::string> arguments = {m_result.string(), "--function", kFunction};
    for (const std::string& option : c.options)
        arguments.push_back(option == "OUT" ? out.string() : option);
    if (c.searchSources)
        arguments.insert(arguments.end(), {"--search-dir", BRISEL_SAMPLE_SOURCES_DIR});
    const brisel_test::HostRun run = brisel_test::runHost(arguments, m_dir.path(), "timeout 100");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "pane state 0 (Ready)")) << run.output;
    const std::string note = m_dir.file("gone/hotspots/main.cpp").string() +
                             " is not on this machine nor in a --search-dir folder: " + kStoredTextNote;
    EXPECT_EQ(contains(run.output, note), c.storedTextShown) << run.output;
    if (c.options.front() == "--export") {
        const std::string saved = brisel_test::readBytes(out);
        EXPECT_TRUE(contains(saved, innerLoopLine())) << saved;
    } else if (c.options.front() == "--screenshot") {
        EXPECT_TRUE(fs::exists(out));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, UnattendedStoredText,
    ::testing::Values(UnattendedCase{"ExitAfterLoad", {"--exit-after-load"}, false, true},
                      UnattendedCase{"Export", {"--export", "OUT"}, false, true},
                      UnattendedCase{"Screenshot", {"--screenshot", "OUT"}, false, true},
                      UnattendedCase{"FoundInASearchFolder", {"--exit-after-load"}, true, false},
                      // The assembly view asks for no source file.
                      UnattendedCase{"Assembly", {"--exit-after-load", "--assembly"}, false, false}),
    [](const ::testing::TestParamInfo<UnattendedCase>& info) { return std::string(info.param.name); });

// A window that a person uses keeps the question: the person answers it.
TEST_F(StoredTextHost, AWindowKeepsTheQuestionForThePersonToAnswer)
{
    const ConfigurationQuintor::KeyStateFunction previousKeys =
        ConfigurationQuintor::setKeyStateFunction([] { return ConfigurationQuintor::KeyState{}; });
    brisel_host::HostOptions options;
    options.resultDirs = {m_result.wstring()};
    options.callsitePath = SOVA_2_9::strings::utf8_to_utf16(std::string("function:") + kFunction);
    wxWeakRef<brisel_host::HostFrame> frame(new brisel_host::HostFrame(options));
    std::wstring error;
    ASSERT_TRUE(frame->open(error)) << SOVA_2_9::strings::utf16_to_utf8(error);
    frame->Show();
    brisel_2_9::sptr_t<brisel_2_9::TaskFileSearch> question;
    EXPECT_TRUE(brisel_test::waitFor(
        [&] {
            const auto pane = brisel_2_9::toPaneImpl(frame->getPane());
            question = pane ? olmix2::static_sptr_cast<brisel_2_9::TaskFileSearch>(pane->getFileSearchTask()) : nullptr;
            return question && question->getPanel() && frame->getPaneState() == brisel_2_9::PANE_STATE_MESSAGE;
        },
        kTimeoutMs))
        << "no question; pane state " << frame->getPaneState();
    // What the window queued when the question showed runs here.
    wxTheApp->ProcessPendingEvents();
    wxYield();
    EXPECT_TRUE(question && !question->isAnswered());
    EXPECT_EQ(frame->getPaneState(), brisel_2_9::PANE_STATE_MESSAGE);
    EXPECT_TRUE(frame->hasPendingTasks()) << "the load waits for the answer";
    frame->Close(true);
    EXPECT_TRUE(brisel_test::waitFor([&] { return !frame; }, kTimeoutMs));
    ConfigurationQuintor::setKeyStateFunction(previousKeys);
}

namespace {

// The tiny result's program, its source file recorded at path with the text brisel-make-result
// stores for a file of these bytes (a byte that is no UTF-8 put as U+FFFD). One sample, on line 3.
tarn_1_18::status_t writeWithSource(const fs::path& directory, const fs::path& path, const std::string& bytes)
{
    tarn_1_18::ResultWriter w;
    w.create(directory.wstring(), L"Stored source");
    const std::int64_t time =
        w.addMetric({L"CPUTime", L"CPU Time", tarn_1_18::HT_TIME, tarn_1_18::VT_REAL, 0, std::nullopt});
    const std::int64_t module = w.addModule(brisel_test::tiny::kModuleName, brisel_test::tiny::kModulePath);
    const std::int64_t file =
        w.addSourceFile(brisel_test::tiny::kSourceName, path.wstring(), SOVA_2_9::strings::utf8_to_utf16(bytes));
    brisel_test::tiny::addCode(w, module, file);
    w.addSample(w.addThread(100, L"main"), module, 0x1004, time, 1.0);
    return w.commit();
}

// The tiny program's source (add on lines 1-4, spin on lines 6-10) with line 5 a comment.
std::string sourceWith(const std::string& comment, bool lastLine = true)
{
    return "int add(int a, int b)\n{\n    return a + b;\n}\n" + comment +
           "\nvoid spin(volatile int* flag)\n{\n    while (!*flag) {\n    }\n" + (lastLine ? "}\n" : "");
}

struct ShownFileCase {
    const char* name;
    std::string made;   // the file when the result was made, which it stores
    std::string onDisk; // the file now
    const char* function;
    int exitCode;
    std::string said; // after the file's path; empty: nothing is said about the file
};

void PrintTo(const ShownFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShownFile : public ::testing::TestWithParam<ShownFileCase> {};

} // namespace

// The file on disk is compared with the text the result stores as that text was made from it; and
// a file that was already short when the result was made is said to be short in the result too.
TEST_P(ShownFile, TheProgramComparesTheFileWithTheStoredTextAsItWasMade)
{
    const ShownFileCase& c = GetParam();
    brisel_test::TempDir dir;
    const fs::path source = dir.file("src/kernels.c");
    fs::create_directories(source.parent_path());
    brisel_test::writeBytes(source, c.made);
    ASSERT_EQ(writeWithSource(dir.file("result"), source, c.made), tarn_1_18::TN_OK);
    brisel_test::writeBytes(source, c.onDisk);
    const brisel_test::HostRun run = brisel_test::runHost(
        {dir.file("result").string(), "--function", c.function, "--exit-after-load"}, dir.path(), "timeout 60");
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_FALSE(contains(run.output, "changed since")) << run.output;
    if (!c.said.empty()) {
        EXPECT_TRUE(contains(run.output, source.string() + c.said)) << c.said << "\n--- got:\n" << run.output;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ShownFile,
    ::testing::Values(
        ShownFileCase{"Latin1Comment", sourceWith("/* caf\xE9 */"), sourceWith("/* caf\xE9 */"), "add", 0, ""},
        ShownFileCase{"BadUtf8Byte", sourceWith("/* \xC3( */"), sourceWith("/* \xC3( */"), "add", 0, ""},
        ShownFileCase{"Latin1AlreadyShort", sourceWith("/* caf\xE9 */", false), sourceWith("/* caf\xE9 */", false),
                      "spin", 1,
                      ", which has 9 lines: the result is damaged or was made from another version of the file"},
        ShownFileCase{"ChangedButAlreadyShort", sourceWith("/* made */", false), sourceWith("/* edited */", false),
                      "spin", 1,
                      ", which has 9 lines: the result is damaged or was made from another version of the file"}),
    [](const ::testing::TestParamInfo<ShownFileCase>& info) { return std::string(info.param.name); });
