// The demo host's window in the test's own process, on the tiny result. Most tests script the
// layouts, so that what the window does with each outcome of a load is seen whatever the views
// can do; the last two run the real views, in process and as the program `make run` starts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>

#include <wx/image.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include "configuration/configuration_quintor.h"
#include "core/messages.h"
#include "filesearch/task_file_search.h"
#include "host/brisel_host/host_frame.h"
#include "hostapp/run_host.h"
#include "pane/pane.h"
#include "pane/pane_impl.h"
#include "subpane/sub_pane_source.h"
#include "pindar/inplace_static_text.h"
#include "support/as_other_user.h"
#include "support/damaged_table.h"
#include "support/first_format.h"
#include "support/fake_layout.h"
#include "support/result_fixture.h"
#include "support/test_files.h"
#include "support/warning_recorder.h"
#include "support/wx_wait.h"
#include "tarn/result_writer.h"
#include "zindel/grid_control.h"

using brisel_2_9::ConfigurationQuintor;
using brisel_host::HostFrame;
using brisel_host::HostOptions;

namespace {

constexpr long kTimeoutMs = 20000;

std::string narrow(const std::wstring& text)
{
    return wxString(text.c_str()).utf8_string();
}

// The texts a window shows below itself: labels, and the texts of in-place message bodies.
std::vector<std::wstring> textsBelow(const wxWindow* window)
{
    std::vector<std::wstring> texts;
    for (const wxWindow* child : window->GetChildren()) {
        if (!child->IsShown())
            continue;
        if (const auto* body = dynamic_cast<const pindar_1_0::InplaceStaticText*>(child)) {
            texts.push_back(body->getText()); // its label holds the same text with line breaks
            continue;
        }
        if (const auto* label = dynamic_cast<const wxStaticText*>(child))
            texts.push_back(label->GetLabel().ToStdWstring());
        const std::vector<std::wstring> below = textsBelow(child);
        texts.insert(texts.end(), below.begin(), below.end());
    }
    return texts;
}

class HostFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        brisel_test::tiny::Ids ids;
        ASSERT_EQ(brisel_test::tiny::write(m_dir.file("result"), ids), tarn_1_18::TN_OK);
        // No key is held, whatever the display says.
        m_previousKeys = ConfigurationQuintor::setKeyStateFunction([] { return ConfigurationQuintor::KeyState{}; });
        m_options.resultDirs = {m_dir.file("result").wstring()};
        m_options.callsitePath = L"function:add";
    }
    void TearDown() override
    {
        // A test that failed half-way must not leave its window to the next one.
        if (HostFrame* frame = m_frame.get()) {
            frame->Close(true);
            brisel_test::waitFor([&] { return !m_frame; }, kTimeoutMs);
        }
        brisel_test::FakeLayout::install(nullptr);
        ConfigurationQuintor::setKeyStateFunction(m_previousKeys);
    }

    void scriptLayouts() { brisel_test::FakeLayout::install(&m_script); }

    // Creates, opens and shows the window; false (with the error kept) when open fails.
    bool openFrame()
    {
        auto* frame = new HostFrame(m_options);
        m_frame = frame;
        frame->onFinished = [this](int code) { m_finishedCode = code; };
        if (!frame->open(m_error)) {
            frame->Destroy();
            return false;
        }
        frame->Show();
        return true;
    }

    // Every step of the load has run (whatever state the pane ended in).
    bool waitForTheLoad()
    {
        return brisel_test::waitFor([&] { return !m_frame || !m_frame->hasPendingTasks(); }, kTimeoutMs);
    }

    // A folder the file finder is given to search, holding one source file: the copy a user keeps
    // of a file that is no longer where the result records it. Without it the view would ask for
    // the file, and an unattended run would show the text the result stores instead.
    std::filesystem::path searchFolderWith(const std::string& folder, const std::string& name, const std::string& bytes)
    {
        const std::filesystem::path dir = m_dir.file(folder);
        std::filesystem::create_directories(dir);
        brisel_test::writeBytes(dir / name, bytes);
        return dir;
    }

    bool closeFrame()
    {
        if (HostFrame* frame = m_frame.get())
            frame->Close();
        return brisel_test::waitFor([&] { return !m_frame; }, kTimeoutMs);
    }

    brisel_test::TempDir m_dir;
    brisel_test::LayoutScript m_script;
    HostOptions m_options;
    // The real views may warn: never with the modal window, which nobody here would close.
    brisel_test::WarningRecorder m_warnings;
    wxWeakRef<HostFrame> m_frame;
    std::wstring m_error;
    int m_finishedCode = -1;
    ConfigurationQuintor::KeyStateFunction m_previousKeys = nullptr;
};

} // namespace

TEST_F(HostFrameTest, TheWindowTakesThePaneTitleAndShowsItsStateOnceLoaded)
{
    scriptLayouts();
    ASSERT_TRUE(openFrame()) << narrow(m_error);
    EXPECT_TRUE(m_frame->IsShown());
    EXPECT_EQ(m_frame->getStateText(), "Loading");
    ASSERT_TRUE(waitForTheLoad());
    ASSERT_TRUE(m_frame->hasLoaded()) << "pane state " << m_frame->getPaneState();
    EXPECT_EQ(m_frame->getPaneState(), brisel_2_9::PANE_STATE_READY);
    EXPECT_EQ(m_frame->GetTitle(), "kernels.c");
    EXPECT_EQ(m_frame->getStateText(), "Ready");
    EXPECT_FALSE(m_frame->getPanePanel()->GetChildren().IsEmpty()) << "the pane's frame sits in the panel";
    EXPECT_EQ(m_script.log.front(), "source");

    EXPECT_TRUE(closeFrame());
    EXPECT_EQ(m_finishedCode, brisel_host::HOST_EXIT_OK);
}

TEST_F(HostFrameTest, WithAssemblyTheAssemblyViewOpensAndTheTitleIsTheBinary)
{
    scriptLayouts();
    m_options.assembly = true;
    ASSERT_TRUE(openFrame()) << narrow(m_error);
    ASSERT_TRUE(waitForTheLoad());
    EXPECT_TRUE(m_frame->hasLoaded());
    EXPECT_EQ(m_frame->GetTitle(), "demo");
    EXPECT_EQ(m_script.log.front(), "assembly"); // straight to the assembly view
    EXPECT_TRUE(closeFrame());
    // The forced Ctrl key lasted for that one initialisation only.
    const ConfigurationQuintor::KeyStateFunction inUse =
        ConfigurationQuintor::setKeyStateFunction([] { return ConfigurationQuintor::KeyState{}; });
    EXPECT_FALSE(inUse().control);
}

TEST_F(HostFrameTest, APaneWithoutDataForEitherViewShowsItsMessageAndCountsAsLoaded)
{
    m_script.sourceResult = brisel_2_9::init_not_available;
    m_script.assemblyResult = brisel_2_9::init_not_available;
    scriptLayouts();
    ASSERT_TRUE(openFrame()) << narrow(m_error);
    ASSERT_TRUE(waitForTheLoad());
    EXPECT_TRUE(m_frame->hasLoaded());
    EXPECT_EQ(m_frame->getPaneState(), brisel_2_9::PANE_STATE_MESSAGE);
    EXPECT_EQ(m_frame->getStateText(), "Message shown");
    // No view, nothing to export.
    wxMenuBar* bar = m_frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    bar->GetMenu(0)->UpdateUI(m_frame.get());
    for (const char* item : {"Export as HTML...", "Export as CSV..."}) {
        const int id = bar->FindMenuItem("File", item);
        ASSERT_NE(id, wxNOT_FOUND) << item;
        EXPECT_FALSE(bar->IsEnabled(id)) << item;
    }
    EXPECT_TRUE(closeFrame());
}

TEST_F(HostFrameTest, ClosingDuringTheLoadReleasesEverything)
{
    ASSERT_TRUE(openFrame()) << narrow(m_error);
    ASSERT_TRUE(m_frame->hasPendingTasks());
    // At once, with the load's steps still queued: the window waits for them, hidden.
    EXPECT_TRUE(closeFrame());
    EXPECT_EQ(m_finishedCode, brisel_host::HOST_EXIT_OK);
}

TEST_F(HostFrameTest, AForcedCloseWhileWaitingForTheStepsStillReleasesEverything)
{
    ASSERT_TRUE(openFrame()) << narrow(m_error);
    m_frame->Close();
    ASSERT_TRUE(m_frame); // hidden, waiting for the queued steps
    EXPECT_FALSE(m_frame->IsShown());
    m_frame->Close(true);
    EXPECT_TRUE(brisel_test::waitFor([&] { return !m_frame; }));
    EXPECT_EQ(m_finishedCode, brisel_host::HOST_EXIT_OK);
}

TEST_F(HostFrameTest, AnUnattendedRunSavesAScreenshotAndClosesItself)
{
    scriptLayouts();
    m_options.screenshotFile = m_dir.wfile("window.png");
    ASSERT_TRUE(openFrame()) << narrow(m_error);
    const wxSize size = m_frame->GetSize();
    ASSERT_TRUE(brisel_test::waitFor([&] { return !m_frame; }, kTimeoutMs));
    EXPECT_EQ(m_finishedCode, brisel_host::HOST_EXIT_OK);
    wxImage picture;
    ASSERT_TRUE(picture.LoadFile(m_options.screenshotFile, wxBITMAP_TYPE_PNG));
    EXPECT_EQ(picture.GetSize(), size);
}

TEST_F(HostFrameTest, AViewThatCannotBeBuiltEndsTheRunInItsErrorMessage)
{
    m_script.fillResult = false; // the load ends, but the view cannot be built
    scriptLayouts();
    m_options.exitAfterLoad = true;
    ASSERT_TRUE(openFrame()) << narrow(m_error);
    int state = -1;
    ASSERT_TRUE(brisel_test::waitFor(
        [&] {
            if (m_frame)
                state = m_frame->getPaneState();
            return !m_frame;
        },
        kTimeoutMs));
    EXPECT_EQ(state, brisel_2_9::PANE_STATE_MESSAGE);
    EXPECT_EQ(m_finishedCode, brisel_host::HOST_EXIT_OK);
}

TEST_F(HostFrameTest, ResultsAndTargetsThatCannotBeUsedAreRefusedWithTheirReason)
{
    m_options.resultDirs = {m_dir.file("nothing-here").wstring()};
    EXPECT_FALSE(openFrame());
    EXPECT_NE(m_error.find(L"cannot open the result " + m_options.resultDirs[0]), std::wstring::npos)
        << narrow(m_error);
    EXPECT_TRUE(brisel_test::waitFor([&] { return !m_frame; }));

    m_options.resultDirs = {m_dir.file("result").wstring()};
    m_options.callsitePath = L"function:multiply";
    EXPECT_FALSE(openFrame());
    EXPECT_NE(m_error.find(L"has no target \"function:multiply\""), std::wstring::npos) << narrow(m_error);
    EXPECT_TRUE(brisel_test::waitFor([&] { return !m_frame; }));
}

TEST_F(HostFrameTest, WithTheRealViewsThePaneReachesAFinalState)
{
    // The source file where a search folder has it: a file the finder cannot find would be asked
    // for in the pane, and the load would wait for the answer.
    brisel_test::writeBytes(m_dir.file("kernels.c"), "int add(int a, int b)\n{\n    return a + b;\n}\n");
    m_options.searchDirs = {m_dir.path().wstring()};
    ASSERT_TRUE(openFrame()) << narrow(m_error);
    ASSERT_TRUE(waitForTheLoad());
    ASSERT_TRUE(m_frame->hasLoaded()) << "pane state " << m_frame->getPaneState();
    EXPECT_EQ(m_frame->GetTitle(), "kernels.c");
    // The source view, not a message: any message (a failed data step, no data) is a fault.
    EXPECT_EQ(m_frame->getPaneState(), brisel_2_9::PANE_STATE_READY) << narrow([&] {
        std::wstring all;
        for (const std::wstring& text : textsBelow(m_frame->getPanePanel()))
            all += text + L"\n";
        return all;
    }());
    EXPECT_EQ(m_frame->getStateText(), "Ready");
    const auto impl = brisel_2_9::toPaneImpl(m_frame->getPane());
    ASSERT_TRUE(impl);
    auto* view = dynamic_cast<brisel_2_9::SubPaneSource*>(impl->getActiveSubPane());
    ASSERT_NE(view, nullptr) << "the pane shows no source view";
    EXPECT_TRUE(view->IsShownOnScreen());
    EXPECT_EQ(view->getConstModel()->getDataRowCount(), 4); // the four lines of kernels.c
    EXPECT_EQ(brisel_test::WarningRecorder::count(), 0) << narrow(brisel_test::WarningRecorder::last().message);
    EXPECT_TRUE(closeFrame());
}

// What `make run` does without a display, here on the tiny result: the program itself, unattended.
TEST_F(HostFrameTest, TheProgramSavesItsScreenshotAndExits)
{
    const std::string png = m_dir.file("program.png").string();
    const brisel_test::HostRun run =
        brisel_test::runHost({m_dir.file("result").string(), "--function", "add", "--screenshot", png}, m_dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("screenshot saved to " + png), std::string::npos) << run.output;
    wxImage picture;
    EXPECT_TRUE(picture.LoadFile(png, wxBITMAP_TYPE_PNG));
}

// --export on a view that cannot be shown: nothing is written, and the run says what the pane
// shows instead.
TEST_F(HostFrameTest, TheProgramExportsNothingWhenThePaneShowsNoView)
{
    namespace fs = std::filesystem;
    const fs::path damaged = m_dir.file("damaged");
    fs::copy(m_dir.file("result"), damaged, fs::copy_options::recursive);
    brisel_test::damageTable(damaged / "result.db", "instructions");
    const std::string file = m_dir.file("view.csv").string();
    const brisel_test::HostRun run = brisel_test::runHost(
        {damaged.string(), "--function", "add", "--assembly", "--export", file}, m_dir.path(), "timeout 60");
    EXPECT_EQ(run.exitCode, brisel_host::HOST_EXIT_EXPORT_FAILED) << run.output;
    const std::string text = "brisel-host: cannot export to " + file +
                             ": the pane shows no view (it shows: Cannot show the data: The result file (result.db) "
                             "is damaged";
    EXPECT_NE(run.output.find(text), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(file));
}

namespace {

// A case of a table of program runs, each run as a test of its own: the program starts once per
// case, and a table of them in one test came near the time limit on a busy machine. Paths in the
// test's folder are written "{dir}" in the table.
struct NamedHostCase {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string text;
};

void PrintTo(const NamedHostCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string namedHostCase(const ::testing::TestParamInfo<NamedHostCase>& info)
{
    return info.param.name;
}

std::string inFolder(std::string text, const std::filesystem::path& dir)
{
    const std::string folder = dir.string();
    for (std::size_t at = 0; (at = text.find("{dir}", at)) != std::string::npos; at += folder.size())
        text.replace(at, 5, folder);
    return text;
}

// The program as a user runs it, on results, sessions and targets that cannot be used.
class HostProgramInputTest : public HostFrameTest, public ::testing::WithParamInterface<NamedHostCase> {
protected:
    void SetUp() override
    {
        HostFrameTest::SetUp();
        namespace fs = std::filesystem;
        const fs::path result = m_dir.file("result");
        fs::copy(result, m_dir.file("r\xC3\xA9sultat \xE6\x97\xA5"), fs::copy_options::recursive);
        searchFolderWith("sources", "kernels.c", narrow(brisel_test::tiny::kSourceText));
        const fs::path empty = m_dir.file("empty");
        fs::create_directory(empty);
        brisel_test::writeBytes(empty / "result.db", "");
        const fs::path damaged = m_dir.file("damaged");
        fs::copy(result, damaged, fs::copy_options::recursive);
        brisel_test::damageTable(damaged / "result.db", "instructions");
        const fs::path damagedFunctions = m_dir.file("damaged-functions");
        fs::copy(result, damagedFunctions, fs::copy_options::recursive);
        brisel_test::damageTable(damagedFunctions / "result.db", "functions");
        const fs::path notADatabase = m_dir.file("not-a-database");
        fs::create_directory(notADatabase);
        brisel_test::writeBytes(notADatabase / "result.db", std::string(8192, 'x'));
        fs::create_directory(m_dir.file("folder.ini"));
        ASSERT_EQ(mkfifo(m_dir.file("fifo.ini").c_str(), 0600), 0);
        brisel_test::writeBytes(m_dir.file("bogus.ini"), "[default]\nmetrics=CPUTime;Bogus;CPUTime:Nothing\n");
        brisel_test::writeBytes(m_dir.file("number.ini"), "[default]\nmetrics:int=5\n");
    }
};

const NamedHostCase kProgramInputCases[] = {
    {"AResultInAFolderWithAccents",
     {"{dir}/r\xC3\xA9sultat \xE6\x97\xA5", "--function", "add", "--search-dir", "{dir}/sources"},
     0,
     "pane state 0"},
    {"AnEmptyResultFile",
     {"{dir}/empty", "--function", "add"},
     1,
     "cannot open the result {dir}/empty: result.db is empty (0 bytes), so it holds no result"},
    {"NotADatabase",
     {"{dir}/not-a-database", "--function", "add"},
     1,
     "cannot open the result {dir}/not-a-database: result.db is damaged or is not a database"},
    // The damage lies where only the view reads: the pane and the terminal say so.
    {"DamageWhereOnlyTheViewReads",
     {"{dir}/damaged", "--function", "add", "--assembly"},
     0,
     "brisel-host: the pane shows: Cannot show the data: The result file (result.db) is damaged"},
    {"DamagedFunctions",
     {"{dir}/damaged-functions", "--function", "add"},
     1,
     "cannot read the result {dir}/damaged-functions: result.db is damaged"},
    {"ASessionThatIsAFolder",
     {"{dir}/result", "--function", "add", "--session", "{dir}/folder.ini"},
     1,
     "cannot read {dir}/folder.ini: it is a folder, not a session file"},
    {"ASessionThatIsAFifo",
     {"{dir}/result", "--function", "add", "--session", "{dir}/fifo.ini"},
     1,
     "cannot read {dir}/fifo.ini: not a regular file"},
    {"ASessionWithMetricsTheResultLacks",
     {"{dir}/result", "--function", "add", "--session", "{dir}/bogus.ini"},
     1,
     "names metrics that the result does not have: \"Bogus\", \"CPUTime:Nothing\". It has: CPUTime, "},
    {"ASessionWithANumberForTheMetrics",
     {"{dir}/result", "--function", "add", "--session", "{dir}/number.ini"},
     1,
     "metrics ({dir}/number.ini) holds the number 5, not a list of metric names"},
    // One rule for a target that names nothing: an unknown binary, or a place in no function.
    {"AnUnknownBinary", {"{dir}/result", "--address", "nowhere:0x1000"}, 1, "has no target \"address:nowhere:0x1000\""},
    {"AnAddressInNoFunction",
     {"{dir}/result", "--address", "demo:0x1018"},
     1,
     "has no target \"address:demo:0x1018\": the address lies outside every function of that binary"},
    {"AFunctionNameWithoutItsParameters",
     {"{dir}/result", "--function", "ad"},
     1,
     "C++ functions with their parameter list"},
};

} // namespace

// Each run ends with a text that says what is wrong, and the exit code of its kind.
TEST_P(HostProgramInputTest, TheProgramSaysWhatIsWrongWithWhatItWasGiven)
{
    const NamedHostCase& c = GetParam();
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments)
        arguments.push_back(inFolder(argument, m_dir.path()));
    arguments.push_back("--exit-after-load");
    // A run that blocks fails the case instead of the whole test binary.
    const brisel_test::HostRun run = brisel_test::runHost(arguments, m_dir.path(), "timeout 60");
    const std::string text = inFolder(c.text, m_dir.path());
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n--- got:\n" << run.output;
    EXPECT_EQ(run.output.find("terminate called"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Runs, HostProgramInputTest, ::testing::ValuesIn(kProgramInputCases), namedHostCase);

namespace {

// A copy of the result with the journal of a write that never finished beside it: the write runs
// in a scratch copy until SQLite has had to put pages into the file, and the file and its journal
// are copied then, as a crash would have left them.
void copyWithUnfinishedWrite(const std::filesystem::path& result, const std::filesystem::path& scratch,
                             const std::filesystem::path& copy)
{
    namespace fs = std::filesystem;
    fs::copy(result, scratch, fs::copy_options::recursive);
    fs::create_directory(copy);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((scratch / "result.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA cache_size = 10; BEGIN; UPDATE samples SET value = value; CREATE TABLE pad (x); "
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                           "INSERT INTO pad SELECT randomblob(1000) FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_GT(fs::file_size(scratch / "result.db-journal"), 0u);
    fs::copy_file(scratch / "result.db", copy / "result.db");
    fs::copy_file(scratch / "result.db-journal", copy / "result.db-journal");
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

struct HostCase {
    std::vector<std::string> arguments;
    int exitCode;
    std::string text;
};

} // namespace

// Targets that name no line of the file or a source file by another path than the recorded one,
// and results that a tool left in another journal mode or half written, tried through the program.
// The cases share their results; each kind runs in a test of its own to keep every test short.
class HostTargetTest : public HostFrameTest {
protected:
    void SetUp() override
    {
        HostFrameTest::SetUp();
        namespace fs = std::filesystem;
        m_result = m_dir.file("result");
        // A result whose source file is recorded where it lies on this machine, also reached
        // through a link; the program runs in a folder beside it.
        m_sources = m_dir.file("src");
        fs::create_directories(m_sources);
        fs::create_directory_symlink(m_sources, m_dir.file("link"));
        fs::create_directory(m_dir.file("work"));
        brisel_test::tiny::Program program;
        program.sourcePath = (m_sources / "kernels.c").wstring();
        brisel_test::tiny::Ids ids;
        m_local = m_dir.file("local");
        ASSERT_EQ(brisel_test::tiny::write(m_local, ids, program), tarn_1_18::TN_OK);
        brisel_test::writeBytes(m_sources / "kernels.c", narrow(brisel_test::tiny::kSourceText));
        // The same, recorded as a compiler may have been given it.
        program.sourcePath = (m_dir.file("work") / ".." / "src" / "kernels.c").wstring();
        m_dotted = m_dir.file("dotted");
        ASSERT_EQ(brisel_test::tiny::write(m_dotted, ids, program), tarn_1_18::TN_OK);
        // Where the program finds the file of the results that record it in no folder of this
        // machine (/src/demo/kernels.c), as the results store it.
        m_found = searchFolderWith("found", "kernels.c", narrow(brisel_test::tiny::kSourceText));
        m_foundFile = (m_found / "kernels.c").string();
    }

    // Without searchFound, a view that needs the source file of a result that records it in no
    // folder here asks for it, and the unattended run answers with no file (the stored text).
    void runCases(const std::vector<HostCase>& cases, bool searchFound = true)
    {
        const std::string inWork = "cd " + brisel_test::shellQuoted(m_dir.file("work").string()) + " && timeout 60";
        for (const HostCase& c : cases) {
            std::vector<std::string> arguments = c.arguments;
            if (searchFound)
                arguments.insert(arguments.end(), {"--search-dir", m_found.string()});
            arguments.push_back("--exit-after-load");
            const brisel_test::HostRun run = brisel_test::runHost(arguments, m_dir.path(), inWork);
            EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
            EXPECT_NE(run.output.find(c.text), std::string::npos) << c.text << "\n--- got:\n" << run.output;
        }
    }

    std::filesystem::path m_result, m_sources, m_local, m_dotted, m_found;
    std::string m_foundFile;
};

namespace {

// The cases of the target tables, each run as a test of its own; their files are made for each.
class HostTargetCaseTest : public HostTargetTest, public ::testing::WithParamInterface<NamedHostCase> {
protected:
    void SetUp() override
    {
        HostTargetTest::SetUp();
        ASSERT_EQ(brisel_test::changedCopy(m_result, m_dir.file("far-lines"),
                                           "UPDATE functions SET start_line = 5000 WHERE name = 'add'"),
                  "");
        ASSERT_EQ(brisel_test::changedCopy(m_result, m_dir.file("negative-lines"),
                                           "UPDATE functions SET start_line = -3 WHERE name = 'add'"),
                  "");
        // Without the stored text the file is read from disk, and its length is known only then.
        ASSERT_EQ(brisel_test::changedCopy(m_local, m_dir.file("local-no-text"), "UPDATE source_files SET text = NULL"),
                  "");
        brisel_test::writeBytes(m_dir.file("line0.ini"), "[briselPane]\ndataCallsitePath=source:kernels.c:0\n");
        brisel_test::writeBytes(m_dir.file("relative.ini"),
                                "[briselPane]\ndataCallsitePath=source:../demo/kernels.c:3\n");
    }

    void runCase()
    {
        const NamedHostCase& c = GetParam();
        HostCase expanded{{}, c.exitCode, inFolder(c.text, m_dir.path())};
        for (const std::string& argument : c.arguments)
            expanded.arguments.push_back(inFolder(argument, m_dir.path()));
        runCases({expanded});
    }
};

class HostLineTest : public HostTargetCaseTest {};
class HostSourcePathTest : public HostTargetCaseTest {};

// The file the program finds for the results that record it in no folder here is {dir}/found/kernels.c.
const NamedHostCase kLineCases[] = {
    // A line past the end of the file, by the command line or by the result.
    {"PastTheEndByFar",
     {"{dir}/result", "--source", "kernels.c:99999999"},
     1,
     "line 99999999 lies past the end of {dir}/found/kernels.c, which has 10 lines"},
    {"OnePastTheEnd",
     {"{dir}/result", "--source", "kernels.c:11"},
     1,
     "line 11 lies past the end of {dir}/found/kernels.c"},
    {"TheLastLine", {"{dir}/result", "--source", "kernels.c:10"}, 0, "pane state 0"},
    {"PastTheEndOfAFileReadFromDisk",
     {"{dir}/local-no-text", "--source", "kernels.c:99"},
     1,
     "line 99 lies past the end of {dir}/src/kernels.c, which has 10 lines"},
    {"TheLastLineOfAFileReadFromDisk", {"{dir}/local-no-text", "--source", "kernels.c:10"}, 0, "pane state 0"},
    {"AFunctionPastTheEnd",
     {"{dir}/far-lines", "--function", "add"},
     1,
     "puts function \"add\" at line 5000 of {dir}/found/kernels.c, which has 10 lines: the result is damaged"},
    {"AFunctionAtANegativeLine",
     {"{dir}/negative-lines", "--function", "add"},
     1,
     "puts function \"add\" at line -3 of {dir}/found/kernels.c"},
    // Line 0 is refused from a session file as on the command line.
    {"LineZeroFromASession",
     {"{dir}/result", "--session", "{dir}/line0.ini"},
     1,
     "--source wants PATH:LINE with a line number from 1 (e.g. main.cpp:48), not \"kernels.c:0\""},
};

// A path is matched by its canonical form, then by its tail; else the closest are named. The
// program runs in {dir}/work; {dir}/link leads to {dir}/src.
const NamedHostCase kSourcePathCases[] = {
    {"ThroughALink", {"{dir}/local", "--source", "../link/kernels.c:3"}, 0, "pane state 0"},
    {"ThroughALinkToADottedPath", {"{dir}/dotted", "--source", "../link/kernels.c:3"}, 0, "pane state 0"},
    {"ByTheWholePath", {"{dir}/local", "--source", "{dir}/src/kernels.c:3"}, 0, "pane state 0"},
    {"ByTheTail", {"{dir}/result", "--source", "../demo/kernels.c:3"}, 0, "pane state 0"},
    {"ByTheTailFromASession", {"{dir}/result", "--session", "{dir}/relative.ini"}, 0, "pane state 0"},
    {"NoneButTheClosest",
     {"{dir}/result", "--source", "/elsewhere/demo/kernels.c:3"},
     1,
     "records no source file \"/elsewhere/demo/kernels.c\"; the recorded files closest to it: /src/demo/kernels.c"},
    {"NoneOfThatName",
     {"{dir}/result", "--source", "lib/other.c:3"},
     1,
     "records no source file \"lib/other.c\" nor one of that name; it records /src/demo/kernels.c"},
};

} // namespace

TEST_P(HostLineTest, TheProgramSaysWhenALineIsNotInTheFile)
{
    runCase();
}

INSTANTIATE_TEST_SUITE_P(Targets, HostLineTest, ::testing::ValuesIn(kLineCases), namedHostCase);

TEST_P(HostSourcePathTest, TheProgramMatchesSourcePaths)
{
    runCase();
}

INSTANTIATE_TEST_SUITE_P(Targets, HostSourcePathTest, ::testing::ValuesIn(kSourcePathCases), namedHostCase);

TEST_F(HostTargetTest, TheProgramOpensResultsOtherToolsLeft)
{
    namespace fs = std::filesystem;
    const fs::path wal = m_dir.file("wal");
    ASSERT_EQ(brisel_test::changedCopy(m_result, wal, "PRAGMA journal_mode = WAL"), "");
    const fs::path unfinished = m_dir.file("unfinished");
    copyWithUnfinishedWrite(m_result, m_dir.file("scratch"), unfinished);
    const std::string journal = brisel_test::readBytes(unfinished / "result.db-journal");
    const std::string database = brisel_test::readBytes(unfinished / "result.db");
    // A journal kept for reuse (its header zeroed once the write ended) beside a result that is
    // refused for another reason; a write whose changes are still in the log; that log beside
    // another result in rollback mode, as an earlier result in the folder may leave it.
    const fs::path kept = m_dir.file("kept-journal");
    ASSERT_EQ(brisel_test::changedCopy(m_result, kept,
                                       "PRAGMA journal_mode = PERSIST; "
                                       "UPDATE meta SET value = '99' WHERE key = 'format_version'"),
              "");
    ASSERT_GT(fs::file_size(kept / "result.db-journal"), 0u);
    const fs::path logged = m_dir.file("logged"), stray = m_dir.file("stray-log");
    ASSERT_EQ(brisel_test::copyWithLogFrames(m_result, m_dir.file("log-scratch"), logged), "");
    fs::copy(m_result, stray, fs::copy_options::recursive);
    fs::copy_file(logged / "result.db-wal", stray / "result.db-wal");
    runCases({
        // Left in write-ahead-log mode by some tool, or with the journal of a write that never ended.
        {{wal.string(), "--function", "add"}, 0, "pane state 0"},
        {{unfinished.string(), "--function", "add"},
         1,
         "cannot open the result " + unfinished.string() +
             ": result.db-journal beside result.db is left from a write that did not finish"},
        {{kept.string(), "--function", "add"},
         1,
         "cannot open the result " + kept.string() +
             ": result.db has an unknown format version (not a result of this version)"},
        {{logged.string(), "--function", "add"}, 0, "pane state 0"},
        {{stray.string(), "--function", "add"},
         1,
         "cannot open the result " + stray.string() +
             ": result.db-wal beside result.db holds changes, but result.db is not in write-ahead-log mode, so the "
             "log is most likely left from an earlier result in the folder"},
    });
    // The half-written result was left as it was.
    EXPECT_EQ(brisel_test::readBytes(unfinished / "result.db-journal"), journal);
    EXPECT_EQ(brisel_test::readBytes(unfinished / "result.db"), database);
}

// Two builds of one program in different folders, the second with another file of the same name:
// a path names the file in each result, alone or compared, and a name or a path that fits several
// recorded files is refused with the candidates.
TEST_F(HostTargetTest, TheProgramFindsASourcePathInEachResultOrNamesTheCandidates)
{
    namespace fs = std::filesystem;
    brisel_test::tiny::Ids ids;
    brisel_test::tiny::Program program;
    program.sourcePath = L"/build1/src/demo/kernels.c";
    const fs::path first = m_dir.file("build1"), second = m_dir.file("build2"), twice = m_dir.file("twice");
    ASSERT_EQ(brisel_test::tiny::write(first, ids, program), tarn_1_18::TN_OK);
    program.sourcePath = L"/build2/src/demo/kernels.c";
    const fs::path secondOnly = m_dir.file("build2-only");
    ASSERT_EQ(brisel_test::tiny::write(secondOnly, ids, program), tarn_1_18::TN_OK);
    ASSERT_EQ(brisel_test::changedCopy(secondOnly, second,
                                       "INSERT INTO source_files (name, path) VALUES ('kernels.c', "
                                       "'/build2/other/kernels.c')"),
              "");
    ASSERT_EQ(brisel_test::changedCopy(first, twice,
                                       "INSERT INTO source_files (name, path) VALUES ('kernels.c', "
                                       "'/build3/src/demo/kernels.c')"),
              "");
    const std::string several = "records several source files whose path ends in ";
    runCases({
        {{first.string(), second.string(), "--source", "demo/kernels.c:3"}, 0, "pane state 0"},
        {{second.string(), first.string(), "--source", "src/demo/kernels.c:3"}, 0, "pane state 0"},
        {{second.string(), "--source", "demo/kernels.c:3"}, 0, "pane state 0"},
        {{second.string(), "--source", "kernels.c:3"},
         1,
         several + "\"kernels.c\": /build2/src/demo/kernels.c, /build2/other/kernels.c; give more of the path"},
        {{first.string(), second.string(), "--source", "kernels.c:3"},
         1,
         "the result " + second.string() + " " + several + "\"kernels.c\""},
        {{twice.string(), "--source", "demo/kernels.c:3"},
         1,
         several + "\"demo/kernels.c\": /build1/src/demo/kernels.c, /build3/src/demo/kernels.c"},
    });
}

// The program of the tiny result with one count whose sum reaches the largest integer a result
// stores, 2^63 - 1: two samples of 9.1e18 at one instruction of line 3.
tarn_1_18::status_t writeLargestCount(const std::filesystem::path& directory)
{
    tarn_1_18::ResultWriter w;
    w.create(directory.wstring(), L"Largest count");
    const std::int64_t count = w.addMetric(
        {L"InstructionsRetired", L"Instructions Retired", tarn_1_18::HT_COUNT, tarn_1_18::VT_INTEGER, 0, std::nullopt});
    const std::int64_t module = w.addModule(brisel_test::tiny::kModuleName, brisel_test::tiny::kModulePath);
    const std::int64_t file = w.addSourceFile(brisel_test::tiny::kSourceName, brisel_test::tiny::kSourcePath,
                                              std::wstring(brisel_test::tiny::kSourceText));
    brisel_test::tiny::addCode(w, module, file);
    const std::int64_t thread = w.addThread(100, L"main");
    w.addSample(thread, module, 0x1004, count, 9.1e18);
    w.addSample(thread, module, 0x1004, count, 9.1e18);
    return w.commit();
}

// A count is shown as the result stores it, also past the 53 bits a double holds exactly.
TEST_F(HostFrameTest, TheProgramShowsTheLargestStoredCountExactly)
{
    const std::filesystem::path result = m_dir.file("largest");
    ASSERT_EQ(writeLargestCount(result), tarn_1_18::TN_OK);
    const std::string csv = m_dir.file("largest.csv").string();
    const std::string sources =
        searchFolderWith("sources", "kernels.c", narrow(brisel_test::tiny::kSourceText)).string();
    const brisel_test::HostRun run = brisel_test::runHost(
        {result.string(), "--function", "add", "--search-dir", sources, "--export", csv}, m_dir.path(), "timeout 60");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string saved = brisel_test::readBytes(csv);
    EXPECT_NE(saved.find("\"9,223,372,036,854,775,807\",\"    return a + b;\",\"3\""), std::string::npos) << saved;
}

namespace {

// A result of one file (long.c) of the given text, whose function "kernel" spans count lines from
// start and has its two instructions on lines first (2 s of CPU time, the hottest) and second (1 s).
tarn_1_18::status_t writeKernel(const std::filesystem::path& directory, const std::wstring& text, std::uint64_t start,
                                std::uint64_t count, std::uint64_t first, std::uint64_t second)
{
    tarn_1_18::ResultWriter w;
    w.create(directory.wstring(), L"Kernel");
    const std::int64_t time =
        w.addMetric({L"CPUTime", L"CPU Time", tarn_1_18::HT_TIME, tarn_1_18::VT_REAL, 0, std::nullopt});
    const std::int64_t module = w.addModule(L"long", L"/opt/long/bin/long");
    const std::int64_t file = w.addSourceFile(L"long.c", L"/src/long/long.c", text);
    const std::int64_t function = w.addFunction(L"kernel", file, start, count);
    const std::int64_t instance = w.addFunctionInstance(function, module);
    w.addCodeRange(instance, {module, 0x1000, 0x1008});
    w.addInstruction({module, 0x1000, 4, L"add eax, 1", L"kernel", std::nullopt, file, first});
    w.addInstruction({module, 0x1004, 4, L"add eax, 2", L"", std::nullopt, file, second});
    const std::int64_t thread = w.addThread(1, L"main");
    w.addSample(thread, module, 0x1000, time, 2.0);
    w.addSample(thread, module, 0x1004, time, 1.0);
    return w.commit();
}

// A 120-line file whose function spans lines 10-40, hottest on line 20: a target that a window of
// the default size shows at first.
std::string longFileText()
{
    std::string text;
    for (int line = 1; line <= 120; ++line)
        text += "int line" + std::to_string(line) + ";\n";
    return text;
}

tarn_1_18::status_t writeLongFile(const std::filesystem::path& directory)
{
    const std::string text = longFileText();
    return writeKernel(directory, std::wstring(text.begin(), text.end()), 10, 31, 20, 21);
}

} // namespace

// A view opens with its target, or its hottest line, in the middle of the rows in view, so the
// code after it shows, also when the first rows in view hold it already.
TEST_F(HostFrameTest, TheViewOpensWithItsTargetInTheMiddle)
{
    ASSERT_EQ(writeLongFile(m_dir.file("long")), tarn_1_18::TN_OK);
    m_options.resultDirs = {m_dir.file("long").wstring()};
    m_options.searchDirs = {searchFolderWith("sources", "long.c", longFileText()).wstring()};
    for (const wchar_t* target : {L"source:long.c:20", L"function:kernel"}) {
        SCOPED_TRACE(narrow(target));
        m_options.callsitePath = target;
        ASSERT_TRUE(openFrame()) << narrow(m_error);
        ASSERT_TRUE(waitForTheLoad());
        ASSERT_EQ(m_frame->getPaneState(), brisel_2_9::PANE_STATE_READY);
        auto* view =
            dynamic_cast<brisel_2_9::SubPaneSource*>(brisel_2_9::toPaneImpl(m_frame->getPane())->getActiveSubPane());
        ASSERT_NE(view, nullptr);
        zindelgrid_61::IGridControl* grid = view->getGridControl();
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(view->getCurrentRow(), 19);
        // Rows in view below the header: as many after the target as before it, give or take one.
        const int visible = view->getGridHostWindow()->GetClientSize().y / grid->GetRowHeight(0) - 1;
        ASSERT_GT(visible, 20) << "the window shows line 20 without a scroll";
        const int place = 19 - grid->GetTopRow();
        EXPECT_GE(place, visible / 2 - 2) << "top row " << grid->GetTopRow() << " of " << visible;
        EXPECT_LE(place, visible / 2 + 1) << "top row " << grid->GetTopRow() << " of " << visible;
        EXPECT_TRUE(closeFrame());
    }
}

// The source view reads the file on disk, which need not be the file the samples belong to, or
// the text the result stores, which may be empty (the next test). The lines of the function and
// those with samples that lie past the end of what it shows have no row: the program says so, and
// why, rather than show a view without their numbers.
TEST_F(HostTargetTest, TheProgramSaysWhichLinesOfTheFunctionTheShownFileLacks)
{
    namespace fs = std::filesystem;
    // The file on disk was cut to three lines, or had a line added, after the result was made.
    const fs::path shortSources = m_dir.file("short-src"), longerSources = m_dir.file("longer-src");
    fs::create_directories(shortSources);
    fs::create_directories(longerSources);
    const std::string text = narrow(brisel_test::tiny::kSourceText);
    brisel_test::writeBytes(shortSources / "kernels.c", text.substr(0, text.find("}\n")));
    brisel_test::writeBytes(longerSources / "kernels.c", text + "/* later */\n");
    brisel_test::tiny::Ids ids;
    brisel_test::tiny::Program program;
    program.sourcePath = (shortSources / "kernels.c").wstring();
    const fs::path shortened = m_dir.file("shortened"), longer = m_dir.file("longer");
    ASSERT_EQ(brisel_test::tiny::write(shortened, ids, program), tarn_1_18::TN_OK);
    program.sourcePath = (longerSources / "kernels.c").wstring();
    ASSERT_EQ(brisel_test::tiny::write(longer, ids, program), tarn_1_18::TN_OK);

    const std::string cut = (shortSources / "kernels.c").string();
    const std::string changed =
        cut + " changed since the result " + shortened.string() + " was made (it stores the file with 10 lines)";
    runCases({
        {{shortened.string(), "--function", "add"},
         1,
         "line 4 of function \"add\" (lines 1-4) lies past the end of " + cut + ", which has 3 lines: " + changed},
        {{shortened.string(), "--function", "spin"},
         1,
         "the result " + shortened.string() + " puts function \"spin\" at line 6 of " + cut +
             ", which has 3 lines; line 8, which has samples, lies past the end of " + cut +
             ", which has 3 lines: " + changed},
        {{shortened.string(), "--source", "kernels.c:3"}, 1, "line 4 of function \"add\" (lines 1-4) lies past"},
        // Every line still there: said, but the view is what was asked for.
        {{longer.string(), "--function", "add"},
         0,
         (longerSources / "kernels.c").string() + " changed since the result " + longer.string() + " was made"},
    });
}

// The file is on no disk, and the user gives none at the question: the view shows the text the
// result stores, empty, of one line, or shorter than the result's own line numbers. The window
// says which lines that text lacks, and why, once the view is there.
TEST_F(HostTargetTest, TheWindowSaysWhichLinesTheStoredTextLacksOnceTheUserGivesNoFile)
{
    namespace fs = std::filesystem;
    const fs::path empty = m_dir.file("empty-text"), oneLine = m_dir.file("one-line-text"),
                   farLines = m_dir.file("far-lines");
    ASSERT_EQ(brisel_test::changedCopy(m_result, empty, "UPDATE source_files SET text = ''"), "");
    ASSERT_EQ(brisel_test::changedCopy(m_result, oneLine, "UPDATE source_files SET text = 'int add(int a, int b);'"),
              "");
    ASSERT_EQ(brisel_test::changedCopy(m_result, farLines, "UPDATE functions SET start_line = 5000 WHERE name = 'add'"),
              "");
    const struct {
        fs::path result;
        std::string text;
    } cases[] = {
        {empty,
         "puts function \"add\" at line 1 of /src/demo/kernels.c, which has 0 lines; lines 2, 3, which have samples, "
         "lie past the end of /src/demo/kernels.c, which has 0 lines: the result stores the file empty"},
        {oneLine,
         "line 2 of function \"add\" (lines 1-4) lies past the end of /src/demo/kernels.c, which has 1 line; lines 2, "
         "3, which have samples, lie past the end of /src/demo/kernels.c, which has 1 line: the result is damaged"},
        {farLines,
         "puts function \"add\" at line 5000 of /src/demo/kernels.c, which has 10 lines: the result is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result.filename().string());
        m_options.resultDirs = {c.result.wstring()};
        ASSERT_TRUE(openFrame()) << narrow(m_error);
        brisel_2_9::sptr_t<brisel_2_9::TaskFileSearch> question;
        ASSERT_TRUE(brisel_test::waitFor(
            [&] {
                const auto impl = m_frame ? brisel_2_9::toPaneImpl(m_frame->getPane()) : nullptr;
                question =
                    impl ? olmix2::static_sptr_cast<brisel_2_9::TaskFileSearch>(impl->getFileSearchTask()) : nullptr;
                return question && m_frame->getPaneState() == brisel_2_9::PANE_STATE_MESSAGE;
            },
            kTimeoutMs))
            << "no question";
        // The answer with no file and no assembly view, as the question takes it: the panel of a
        // source file offers no button that gives it.
        question->applyUserChoice();
        ASSERT_TRUE(brisel_test::waitFor(
            [&] { return !m_frame || m_frame->getPaneState() == brisel_2_9::PANE_STATE_READY; }, kTimeoutMs));
        ASSERT_TRUE(m_frame);
        ASSERT_TRUE(waitForTheLoad());
        EXPECT_NE(m_frame->getMessageText().utf8_string().find(c.text), std::string::npos)
            << m_frame->getMessageText().utf8_string();
        EXPECT_TRUE(closeFrame());
    }
}

// The assembly view needs no source text: it opens whatever the result stores. The line a target
// names is read as the number it is, whatever zeros lead it.
TEST_F(HostTargetTest, TheProgramOpensTheAssemblyViewWhateverTheTextAndReadsTheTargetLine)
{
    namespace fs = std::filesystem;
    const fs::path empty = m_dir.file("empty-text"), oneLine = m_dir.file("one-line-text");
    ASSERT_EQ(brisel_test::changedCopy(m_result, empty, "UPDATE source_files SET text = ''"), "");
    ASSERT_EQ(brisel_test::changedCopy(m_result, oneLine, "UPDATE source_files SET text = 'int add(int a, int b);'"),
              "");
    // Nor does it ask for the file, which no folder here holds.
    runCases(
        {
            {{oneLine.string(), "--function", "spin", "--assembly"}, 0, "pane state 0"},
            {{empty.string(), "--function", "spin", "--assembly"}, 0, "pane state 0"},
        },
        false);
    runCases({
        {{m_result.string(), "--source", "kernels.c:0000000000000000003"}, 0, "pane state 0"},
        {{m_result.string(), "--source", "kernels.c:000000000000000000011"},
         1,
         "line 11 lies past the end of " + m_foundFile + ", which has 10 lines"},
    });
}

// A file of one line is a file like any other, and a NUL byte in the text hides none of the line.
TEST_F(HostTargetTest, TheProgramShowsAOneLineTextAndOneWithANulByte)
{
    namespace fs = std::filesystem;
    const fs::path plain = m_dir.file("one-line"), withNul = m_dir.file("with-nul");
    const std::string plainText = "int kernel(int a) { return a + 1; }";
    const std::string nulText = std::string("int kernel(int a) {\n  return a") + '\0' + " + 1;\n}\n";
    ASSERT_EQ(writeKernel(plain, std::wstring(plainText.begin(), plainText.end()), 1, 1, 1, 1), tarn_1_18::TN_OK);
    ASSERT_EQ(writeKernel(withNul, std::wstring(nulText.begin(), nulText.end()), 1, 3, 2, 2), tarn_1_18::TN_OK);
    // Each file on disk as its result stores it, in a folder of its own: both are long.c.
    const std::map<fs::path, std::string> sources = {
        {plain, searchFolderWith("one-line-src", "long.c", plainText).string()},
        {withNul, searchFolderWith("with-nul-src", "long.c", nulText).string()}};
    for (const bool assembly : {false, true}) {
        for (const fs::path& result : {plain, withNul}) {
            SCOPED_TRACE(result.filename().string() + (assembly ? " assembly" : " source"));
            const std::string csv = m_dir.file("kernel.csv").string();
            std::vector<std::string> arguments = {result.string(),    "--function", "kernel", "--search-dir",
                                                  sources.at(result), "--export",   csv};
            if (assembly)
                arguments.push_back("--assembly");
            const brisel_test::HostRun run = brisel_test::runHost(arguments, m_dir.path(), "timeout 60");
            EXPECT_EQ(run.exitCode, 0) << run.output;
            const std::string saved = brisel_test::readBytes(csv);
            const std::string row = result == plain ? "\"int kernel(int a) { return a + 1; }\",\"1\""
                                                    : "\"  return a\xEF\xBF\xBD + 1;\",\"2\"";
            EXPECT_EQ(saved.find(row) != std::string::npos, !assembly) << saved;
            EXPECT_EQ(saved.find("add eax, 2") != std::string::npos, assembly) << saved;
        }
    }
}

// A result in write-ahead-log mode in a folder the user may not write (a shared result, or another
// user's once its writer has checkpointed the log away) opens as any other; one whose log still
// holds changes is refused with what stands in the way. The program runs as another user, on a
// display of its own.
TEST_F(HostFrameTest, TheProgramOpensAResultInAFolderTheUserMayNotWrite)
{
    namespace fs = std::filesystem;
    const fs::path result = m_dir.file("result");
    const fs::path shared = m_dir.file("shared #1?"), logged = m_dir.file("logged");
    ASSERT_EQ(brisel_test::changedCopy(result, shared, "PRAGMA journal_mode = WAL"), "");
    ASSERT_EQ(brisel_test::copyWithLogFrames(result, m_dir.file("log-scratch"), logged), "");
    const fs::path scratch = m_dir.file("other-user");
    fs::create_directory(scratch);
    fs::permissions(scratch, fs::perms::all);
    fs::permissions(m_dir.path(), fs::perms(0755));
    const std::string sources =
        searchFolderWith("sources", "kernels.c", narrow(brisel_test::tiny::kSourceText)).string();
    const HostCase cases[] = {
        {{shared.string(), "--function", "add", "--search-dir", sources}, 0, "pane state 0"},
        {{logged.string(), "--function", "add"},
         1,
         "cannot open the result " + logged.string() +
             ": result.db-wal beside result.db holds changes that can only be read by making result.db-shm"},
    };
    // Not even their owner may write the folders, whoever runs the tests.
    for (const fs::path& folder : {shared, logged})
        fs::permissions(folder, fs::perms(0555));
    const brisel_test::OtherUserRun run = brisel_test::runAsOtherUser([&] {
        std::string text;
        for (const HostCase& c : cases) {
            std::vector<std::string> arguments = c.arguments;
            arguments.push_back("--exit-after-load");
            const brisel_test::HostRun host =
                brisel_test::runHost(arguments, scratch, "timeout 60 xvfb-run -a -s '-screen 0 1280x1024x24'");
            text += host.exitCode == c.exitCode && host.output.find(c.text) != std::string::npos
                        ? "as expected\n"
                        : "exit code " + std::to_string(host.exitCode) + ", said: " + host.output + "\n";
        }
        return text;
    });
    for (const fs::path& folder : {shared, logged})
        fs::permissions(folder, fs::perms(0755));
    ASSERT_TRUE(run.ran) << run.whyNot;
    EXPECT_EQ(run.answer, "as expected\nas expected\n");
    EXPECT_FALSE(fs::exists(shared / "result.db-shm"));
}
