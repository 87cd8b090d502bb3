// What the source view shows and what the host says about it, through the program itself: a run
// that exits by itself over a result whose source file is on no disk here, or cannot be read, or
// is no regular file, shows the text the result stores and says which file and why (also where the
// result stores no text), where a window with a person keeps the question for the file; and a file
// on disk that is no UTF-8, or that was already short when the result was made, is compared with
// the text the result stores as that text was made.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <optional>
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
#include "support/unreadable_file.h"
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

// Runs one UPDATE of the sample's main.cpp row, with text bound as ?1 (bound parameters only);
// true when it changed that one row.
bool changeMain(const fs::path& resultDir, const char* sql, const std::string& text)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((resultDir / "result.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_stmt* statement = nullptr;
    bool ok = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_bind_text(statement, 1, text.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
         sqlite3_step(statement) == SQLITE_DONE && sqlite3_changes(db) == 1;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return ok;
}

// Records the sample's main.cpp in folder, which need not exist, and keeps the copy of its text
// that the result stores.
bool recordMainIn(const fs::path& resultDir, const fs::path& folder)
{
    return changeMain(resultDir, "UPDATE source_files SET path = ?1 || name WHERE name = 'main.cpp'",
                      (folder / "").string());
}

// The result keeps no copy of main.cpp's text, as one made without the sources stored.
bool dropStoredTextOfMain(const fs::path& resultDir)
{
    return changeMain(resultDir, "UPDATE source_files SET text = NULL WHERE name = ?1", "main.cpp");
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

enum main_file_t {
    MAIN_MISSING,             // on no disk here
    MAIN_UNREADABLE,          // where the result records it, but it cannot be read
    MAIN_UNREADABLE_SEARCHED, // missing where recorded; a copy in a --search-dir folder cannot be read
    MAIN_IN_OWNER_FOLDER,     // where the result records it, in a folder only its owner may enter (700)
    MAIN_IN_GROUP_FOLDER,     // the same, in a folder only its owner and its group may enter (750)
    MAIN_IS_FOLDER,           // a folder stands where the result records it
    MAIN_IS_FIFO,             // a FIFO stands where the result records it
};

// The mode of the folder that keeps the other user from main.cpp; none where the file's own mode
// does.
std::optional<fs::perms> closedFolderMode(main_file_t file)
{
    if (file == MAIN_IN_OWNER_FOLDER)
        return fs::perms::owner_all;
    if (file == MAIN_IN_GROUP_FOLDER)
        return fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;
    return std::nullopt;
}

struct NoFileCase {
    const char* name;
    main_file_t file;
    bool storedText; // the result keeps its copy of main.cpp's text
    const char* option;
    int exitCode;
    std::string said; // after the file's path
};

void PrintTo(const NoFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class NoReadableFile : public StoredTextHost, public ::testing::WithParamInterface<NoFileCase> {};

// The program as another user, on a display of its own (the test's display is not that user's),
// so that a file without read permission stays unread even when the tests run as root.
brisel_test::HostRun runHostAsOtherUser(const std::vector<std::string>& arguments, const fs::path& scratch)
{
    const brisel_test::OtherUserRun other = brisel_test::runAsOtherUser([&] {
        const brisel_test::HostRun run =
            brisel_test::runHost(arguments, scratch, "timeout 100 xvfb-run -a -s '-screen 0 1280x1024x24'");
        return std::to_string(run.exitCode) + "\n" + run.output;
    });
    brisel_test::HostRun run;
    const std::size_t end = other.answer.find('\n');
    if (!other.ran || end == std::string::npos) {
        run.output = "the program did not run as another user: " + other.whyNot;
        return run;
    }
    run.exitCode = std::stoi(other.answer.substr(0, end));
    run.output = other.answer.substr(end + 1);
    return run;
}

} // namespace

// A run that exits by itself answers the question for main.cpp with no file, whatever kept the
// finder from giving one: it says which file and why, and shows the text the result stores where
// there is one. The pane's own message would call the file skipped, which nobody did. An --export
// without a view to save still ends as such.
TEST_P(NoReadableFile, TheProgramSaysWhichFileItHadNoneOfAndWhy)
{
    const NoFileCase& c = GetParam();
    if (!c.storedText) {
        ASSERT_TRUE(dropStoredTextOfMain(m_result));
    }
    std::vector<std::string> arguments = {m_result.string(), "--function", kFunction};
    fs::path file = m_dir.file("gone/hotspots/main.cpp");
    std::optional<brisel_test::UnreadableFile> unreadable;
    if (c.file == MAIN_IS_FOLDER || c.file == MAIN_IS_FIFO) {
        file = m_dir.file("src/main.cpp");
        fs::create_directories(c.file == MAIN_IS_FOLDER ? file : file.parent_path());
        if (c.file == MAIN_IS_FIFO) {
            ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0) << std::strerror(errno);
        }
        ASSERT_TRUE(recordMainIn(m_result, file.parent_path()));
    } else if (c.file != MAIN_MISSING) {
        const std::optional<fs::perms> folderMode = closedFolderMode(c.file);
        unreadable.emplace(m_dir, folderMode ? "colleague/main.cpp" : "src/main.cpp",
                           brisel_test::readBytes(fs::path(BRISEL_SAMPLE_SOURCES_DIR) / "main.cpp"), folderMode);
        if (!unreadable->ready())
            GTEST_SKIP() << "no file here that the program cannot read: " << unreadable->whyNot();
        file = unreadable->path();
        if (c.file == MAIN_UNREADABLE_SEARCHED) {
            arguments.insert(arguments.end(), {"--search-dir", file.parent_path().string()});
        } else {
            ASSERT_TRUE(recordMainIn(m_result, file.parent_path()));
        }
    }
    // The other user writes the program's output and the export here.
    const fs::path scratch = m_dir.file("scratch");
    fs::create_directory(scratch);
    fs::permissions(scratch, fs::perms::all);
    const fs::path out = scratch / "out.csv";
    arguments.push_back(c.option);
    if (c.option == std::string("--export"))
        arguments.push_back(out.string());
    const brisel_test::HostRun run =
        unreadable ? runHostAsOtherUser(arguments, scratch) : brisel_test::runHost(arguments, scratch, "timeout 100");
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_TRUE(contains(run.output, file.string() + c.said)) << c.said << "\n--- got:\n" << run.output;
    if (c.file != MAIN_MISSING) {
        EXPECT_FALSE(contains(run.output, "is not on this machine")) << run.output;
    }
    EXPECT_EQ(contains(run.output, "pane state 0 (Ready)"), c.storedText) << run.output;
    if (c.storedText && c.option == std::string("--export")) {
        const std::string saved = brisel_test::readBytes(out);
        EXPECT_TRUE(contains(saved, innerLoopLine())) << saved;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, NoReadableFile,
    ::testing::Values(
        NoFileCase{"MissingWithoutText", MAIN_MISSING, false, "--exit-after-load", 0,
                   " is not on this machine nor in a --search-dir folder, and the result stores no text of it"},
        NoFileCase{"MissingWithoutTextExport", MAIN_MISSING, false, "--export", 5,
                   " is not on this machine nor in a --search-dir folder, and the result stores no text of it"},
        NoFileCase{"UnreadableWithText", MAIN_UNREADABLE, true, "--export", 0,
                   " cannot be read (Permission denied): the view shows the text the result stores"},
        NoFileCase{"UnreadableInASearchFolder", MAIN_UNREADABLE_SEARCHED, true, "--export", 0,
                   " cannot be read (Permission denied): the view shows the text the result stores"},
        NoFileCase{"UnreadableWithoutText", MAIN_UNREADABLE, false, "--exit-after-load", 0,
                   " cannot be read (Permission denied), and the result stores no text of it"},
        NoFileCase{"InAnOwnerOnlyFolderWithText", MAIN_IN_OWNER_FOLDER, true, "--export", 0,
                   " cannot be read (Permission denied): the view shows the text the result stores"},
        NoFileCase{"InAGroupOnlyFolderWithoutText", MAIN_IN_GROUP_FOLDER, false, "--exit-after-load", 0,
                   " cannot be read (Permission denied), and the result stores no text of it"},
        NoFileCase{"AFolderWithText", MAIN_IS_FOLDER, true, "--export", 0,
                   " is not a regular file: the view shows the text the result stores"},
        NoFileCase{"AFifoWithoutText", MAIN_IS_FIFO, false, "--export", 5,
                   " is not a regular file, and the result stores no text of it"}),
    [](const ::testing::TestParamInfo<NoFileCase>& info) { return std::string(info.param.name); });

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
