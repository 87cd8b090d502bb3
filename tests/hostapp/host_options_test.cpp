#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/brisel_host/host_options.h"
#include "host/brisel_host/host_session.h"
#include "host/brisel_host/result_folder.h"
#include "hostapp/run_host.h"
#include "support/as_other_user.h"
#include "support/damaged_journal.h"
#include "support/result_fixture.h"
#include "support/test_files.h"
#include "tarn/result.h"

using brisel_host::HostOptions;
using brisel_host::makeHostSession;
using brisel_host::parseHostArguments;

namespace {

std::wstring storedText(const olmix2::sptr_t<stavro::SessionStorage>& session, const std::wstring& storage,
                        const std::wstring& key)
{
    const auto found = session->getStorage(storage);
    if (!found)
        return L"<no storage>";
    const olmix2::variant_t value = found->getValue(key, olmix2::variant_t());
    const wchar_t* text = value.wide();
    return text ? text : L"<no text>";
}

struct GoodLine {
    std::vector<std::string> args;
    std::vector<std::wstring> results;
    std::wstring callsitePath;
};

struct BadLine {
    std::vector<std::string> args;
    std::wstring errorPart;
};

} // namespace

TEST(HostOptionsTest, GoodCommandLinesGiveTheirTargetAndResults)
{
    const std::vector<GoodLine> table = {
        {{"dir", "--function", "hotspots::spinWait(std::atomic<int> const&, int)"},
         {L"dir"},
         L"function:hotspots::spinWait(std::atomic<int> const&, int)"},
        {{"a", "b", "--address", "hotspots:0x401a20"}, {L"a", L"b"}, L"address:hotspots:0x401a20"},
        {{"--address=libc.so.6:4096", "dir"}, {L"dir"}, L"address:libc.so.6:4096"},
        {{"dir", "--instance=12"}, {L"dir"}, L"instance:12"},
        {{"dir", "--instance", "0x1F"}, {L"dir"}, L"instance:0x1F"},
        {{"dir", "--source", "/src/a:b.c:48"}, {L"dir"}, L"source:/src/a:b.c:48"},
        // The session file may name the target.
        {{"dir"}, {L"dir"}, L""},
        // After "--" even a name that starts with "-" is a result directory.
        {{"--function", "f", "--", "-odd"}, {L"-odd"}, L"function:f"},
        {{"d\xc3\xa9j\xc3\xa0", "--function", "f"}, {L"d\u00e9j\u00e0"}, L"function:f"},
    };
    for (const GoodLine& line : table) {
        HostOptions options;
        std::wstring error;
        ASSERT_TRUE(parseHostArguments(line.args, options, error)) << line.args.front() << ": " << error;
        EXPECT_EQ(options.resultDirs, line.results);
        EXPECT_EQ(options.callsitePath, line.callsitePath);
        EXPECT_TRUE(error.empty());
    }
}

TEST(HostOptionsTest, EveryOptionLandsInItsField)
{
    HostOptions options;
    std::wstring error;
    ASSERT_TRUE(parseHostArguments({"dir", "--function", "f", "--session", "s.ini", "--viewpoint", "vp", "--assembly",
                                    "--screenshot", "out.PNG", "--exit-after-load", "--search-dir", "x",
                                    "--search-dir=y", "--export", "view.Csv"},
                                   options, error))
        << error;
    EXPECT_EQ(options.sessionFile, L"s.ini");
    EXPECT_EQ(options.viewpoint, L"vp");
    EXPECT_TRUE(options.assembly);
    EXPECT_EQ(options.screenshotFile, L"out.PNG");
    EXPECT_TRUE(options.exitAfterLoad);
    EXPECT_EQ(options.searchDirs, (std::vector<std::wstring>{L"x", L"y"}));
    EXPECT_EQ(options.exportFile, L"view.Csv");
    EXPECT_TRUE(options.isUnattended());

    // --export alone makes the run unattended; the extension, in any case, picks the format.
    ASSERT_TRUE(parseHostArguments({"dir", "--export=out/v.1.html"}, options, error)) << error;
    EXPECT_EQ(options.exportFile, L"out/v.1.html");
    EXPECT_TRUE(options.isUnattended());
    const std::pair<std::wstring, brisel_host::export_format_t> formats[] = {
        {L"a.csv", brisel_host::EXPORT_CSV},      {L"a.CSV", brisel_host::EXPORT_CSV},
        {L"a.html", brisel_host::EXPORT_HTML},    {L"dir.x/a.Htm", brisel_host::EXPORT_HTML},
        {L"a.txt", brisel_host::EXPORT_NONE},     {L"a.csv.gz", brisel_host::EXPORT_NONE},
        {L"dir.csv/a", brisel_host::EXPORT_NONE}, {L".csv", brisel_host::EXPORT_NONE},
    };
    for (const auto& [file, format] : formats)
        EXPECT_EQ(brisel_host::exportFormatOf(file), format) << std::string(file.begin(), file.end());

    ASSERT_TRUE(parseHostArguments({"dir", "--function", "f"}, options, error));
    EXPECT_EQ(options.viewpoint, L"default");
    EXPECT_FALSE(options.assembly);
    EXPECT_FALSE(options.isUnattended());

    ASSERT_TRUE(parseHostArguments({"--help"}, options, error)); // no result needed for help
    EXPECT_TRUE(options.help);
}

TEST(HostOptionsTest, BadCommandLinesAreRefusedWithATextThatNamesTheProblem)
{
    const std::vector<BadLine> table = {
        {{}, L"no result directory given"},
        {{"--function", "f"}, L"no result directory given"},
        {{"a", "b", "c", "--function", "f"}, L"too many result directories: at most two"},
        {{"dir", "--function"}, L"--function needs a value"},
        {{"dir", "--function="}, L"--function needs a non-empty value"},
        {{"dir", "--function", "f", "--instance", "3"}, L"give one target only"},
        {{"dir", "--instance", "abc"}, L"--instance wants a function instance id"},
        {{"dir", "--instance", "0x"}, L"--instance wants a function instance id"},
        {{"dir", "--address", "hotspots"}, L"--address wants BINARY:RVA"},
        {{"dir", "--address", ":12"}, L"--address wants BINARY:RVA"},
        {{"dir", "--address", "hotspots:12g"}, L"not \"hotspots:12g\""},
        {{"dir", "--source", "main.cpp"}, L"--source wants PATH:LINE"},
        {{"dir", "--source", "main.cpp:0"}, L"--source wants PATH:LINE"},
        {{"dir", "--source", "main.cpp:-3"}, L"--source wants PATH:LINE"},
        {{"dir", "--screenshot", "out.jpg"}, L"give a file name ending in .png"},
        {{"dir", "--screenshot", ".png"}, L"give a file name ending in .png"},
        {{"dir", "--export", "out.txt"},
         L"--export saves CSV or HTML by the file's extension: give a file name ending "
         L"in .csv, .html or .htm, not \"out.txt\""},
        {{"dir", "--export", "csv"}, L"ending in .csv, .html or .htm, not \"csv\""},
        {{"dir", "--export", "a.csv", "--export", "b.csv"}, L"--export is given twice"},
        {{"dir", "--session", "a", "--session", "b"}, L"--session is given twice"},
        {{"dir", "--bogus"}, L"unknown option --bogus"},
        {{"dir", "--bogus=1"}, L"unknown option --bogus"},
        {{"dir", "-x"}, L"unknown option -x"},
        {{"dir", "--assembly=yes"}, L"--assembly takes no value"},
        {{"", "--function", "f"}, L"empty text"},
    };
    for (const BadLine& line : table) {
        HostOptions options;
        std::wstring error;
        EXPECT_FALSE(parseHostArguments(line.args, options, error))
            << "accepted: " << ::testing::PrintToString(line.args);
        EXPECT_NE(error.find(line.errorPart), std::wstring::npos)
            << ::testing::PrintToString(line.args) << " gave: " << std::string(error.begin(), error.end());
    }
}

class HostSessionTest : public ::testing::Test {
protected:
    HostOptions optionsFor(const std::wstring& callsitePath)
    {
        HostOptions options;
        options.resultDirs = {m_dir.path().wstring()};
        options.callsitePath = callsitePath;
        return options;
    }

    brisel_test::TempDir m_dir;
    std::wstring m_source, m_error;
};

TEST_F(HostSessionTest, BuiltInDefaultsHoldWhatTheConfigurationReads)
{
    const auto session = makeHostSession(optionsFor(L"function:add"), m_source, m_error);
    ASSERT_TRUE(session) << m_error;
    EXPECT_EQ(m_source, L"built-in defaults");
    EXPECT_EQ(storedText(session, L"briselPane", L"dataCallsitePath"), L"function:add");
    EXPECT_EQ(storedText(session, L"internal", L"name"), brisel_host::kHostClientName);
    EXPECT_EQ(brisel_host::getSessionCallsitePath(session), L"function:add");
}

TEST_F(HostSessionTest, ASessionFileBesideTheResultIsReadAndTheCommandLineTargetWins)
{
    brisel_test::writeBytes(m_dir.file("session.ini"), "[briselPane]\ndataCallsitePath=function:spin\n"
                                                       "[internal]\nname=from the file\n");
    auto session = makeHostSession(optionsFor(L""), m_source, m_error);
    ASSERT_TRUE(session) << m_error;
    EXPECT_EQ(m_source, m_dir.file("session.ini").wstring());
    EXPECT_EQ(storedText(session, L"briselPane", L"dataCallsitePath"), L"function:spin");
    EXPECT_EQ(storedText(session, L"internal", L"name"), L"from the file");

    session = makeHostSession(optionsFor(L"instance:2"), m_source, m_error);
    ASSERT_TRUE(session) << m_error;
    EXPECT_EQ(storedText(session, L"briselPane", L"dataCallsitePath"), L"instance:2");
}

TEST_F(HostSessionTest, AGivenSessionFileMissingAnInternalSectionGetsTheHostName)
{
    brisel_test::writeBytes(m_dir.file("mine.ini"), "[default]\nmetrics=CPUTime\n");
    HostOptions options = optionsFor(L"function:add");
    options.sessionFile = m_dir.file("mine.ini").wstring();
    const auto session = makeHostSession(options, m_source, m_error);
    ASSERT_TRUE(session) << m_error;
    EXPECT_EQ(m_source, options.sessionFile);
    EXPECT_EQ(storedText(session, L"internal", L"name"), brisel_host::kHostClientName);
    EXPECT_EQ(storedText(session, L"default", L"metrics"), L"CPUTime");
}

TEST_F(HostSessionTest, UnusableSessionsAreRefusedWithTheirReason)
{
    EXPECT_FALSE(makeHostSession(optionsFor(L""), m_source, m_error));
    EXPECT_NE(m_error.find(L"no target: give --function NAME"), std::wstring::npos);

    HostOptions options = optionsFor(L"function:add");
    options.sessionFile = m_dir.file("missing.ini").wstring();
    EXPECT_FALSE(makeHostSession(options, m_source, m_error));
    EXPECT_NE(m_error.find(L"session file " + options.sessionFile + L": cannot read"), std::wstring::npos);

    brisel_test::writeBytes(m_dir.file("session.ini"), "[briselPane]\nnot a value\n");
    EXPECT_FALSE(makeHostSession(optionsFor(L"function:add"), m_source, m_error));
    EXPECT_NE(m_error.find(L"line 2"), std::wstring::npos);
}

TEST_F(HostSessionTest, ASessionFileThatIsNoSmallRegularFileIsRefusedAtOnceWithItsReason)
{
    std::filesystem::create_directory(m_dir.file("folder.ini"));
    ASSERT_EQ(mkfifo(m_dir.file("fifo.ini").c_str(), 0600), 0); // no writer: opening it must not wait
    brisel_test::writeBytes(m_dir.file("huge.ini"), "[a]\n" + std::string(2 * 1024 * 1024, '#') + "\n");
    const struct {
        std::wstring file;
        std::wstring reason;
    } cases[] = {
        {m_dir.file("folder.ini").wstring(), L"it is a folder, not a session file"},
        {m_dir.file("fifo.ini").wstring(), L"not a regular file"},
        {L"/dev/zero", L"not a regular file"},
        {m_dir.file("huge.ini").wstring(), L"larger than 1024 KiB, too large for a session file"},
        {m_dir.file("missing.ini").wstring(), L"no such file"},
    };
    for (const auto& c : cases) {
        HostOptions options = optionsFor(L"function:add");
        options.sessionFile = c.file;
        EXPECT_FALSE(makeHostSession(options, m_source, m_error));
        EXPECT_EQ(m_error, L"session file " + c.file + L": cannot read " + c.file + L": " + c.reason);
    }
}

TEST_F(HostSessionTest, AByteOrderMarkBeforeTheFirstLineIsAccepted)
{
    brisel_test::writeBytes(m_dir.file("session.ini"), "\xEF\xBB\xBF[briselPane]\ndataCallsitePath=function:spin\n");
    const auto session = makeHostSession(optionsFor(L""), m_source, m_error);
    ASSERT_TRUE(session) << std::string(m_error.begin(), m_error.end());
    EXPECT_EQ(storedText(session, L"briselPane", L"dataCallsitePath"), L"function:spin");
}

TEST(HostSessionPathTest, AResultFolderNamedWithNonAsciiLettersFindsItsSessionFile)
{
    brisel_test::TempDir dir;
    const std::filesystem::path folder = dir.path() / "r\xC3\xA9sultat \xE6\x97\xA5";
    std::filesystem::create_directory(folder);
    brisel_test::writeBytes(folder / "session.ini", "[briselPane]\ndataCallsitePath=function:spin\n");
    HostOptions options;
    std::wstring error, source;
    ASSERT_TRUE(parseHostArguments({folder.string()}, options, error));
    const auto session = makeHostSession(options, source, error);
    ASSERT_TRUE(session);
    EXPECT_EQ(storedText(session, L"briselPane", L"dataCallsitePath"), L"function:spin");
    EXPECT_EQ(source, options.resultDirs.front() + L"/session.ini");
}

// Root may enter every folder, so the check runs in a child process that gives up root first.
TEST(ResultFolderTest, AFolderTheUserMayNotEnterIsSaidToBeSo)
{
    brisel_test::TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::filesystem::path locked = dir.file("locked");
    std::filesystem::create_directory(locked);
    brisel_test::writeBytes(locked / "result.db", "SQLite format 3");
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    const brisel_test::OtherUserRun run = brisel_test::runAsOtherUser([&] {
        std::wstring why;
        const bool usable = brisel_host::checkResultFolder(locked.wstring(), why);
        return (usable ? "usable: " : "") + std::string(why.begin(), why.end());
    });
    chmod(locked.c_str(), 0755); // so that the folder can be removed
    ASSERT_TRUE(run.ran) << run.whyNot;
    EXPECT_EQ(run.answer, "permission denied: you may not enter the folder");
}

// A journal with a damaged header beside a whole result.db stops the open as any journal SQLite
// would roll back does, and the text names it, not a database error.
TEST(ResultFolderTest, ADamagedJournalIsNamedAsWhatStopsTheOpen)
{
    brisel_test::TempDir dir;
    const std::filesystem::path result = dir.file("result");
    brisel_test::tiny::Ids ids;
    ASSERT_EQ(brisel_test::tiny::write(result, ids), tarn_1_18::TN_OK);
    brisel_test::writeBytes(result / "result.db-journal", brisel_test::damagedJournal());
    std::unique_ptr<tarn_1_18::Result> opened;
    const tarn_1_18::status_t status = tarn_1_18::Result::open(result.wstring(), opened);
    ASSERT_NE(status, tarn_1_18::TN_OK);
    const std::wstring why = brisel_host::describeResultOpenFailure(result.wstring(), status);
    EXPECT_EQ(why.rfind(L"result.db-journal beside result.db is left from a write that did not finish", 0), 0u)
        << std::string(why.begin(), why.end());
}

// The program refuses a bad command line before it needs a display.
TEST(HostProgramTest, ExitCodesAndTextsOfTheProgram)
{
    brisel_test::TempDir scratch;
    brisel_test::HostRun run = brisel_test::runHost({"dir", "--bogus"}, scratch.path(), "env -u DISPLAY");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("brisel-host: unknown option --bogus"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("--help"), std::string::npos) << run.output;

    run = brisel_test::runHost({"--help"}, scratch.path(), "env -u DISPLAY");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output.rfind("Usage: brisel-host RESULT_DIR", 0), 0u) << run.output;

    run = brisel_test::runHost({"dir", "--function", "f"}, scratch.path(), "env -u DISPLAY -u WAYLAND_DISPLAY");
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.output.find("cannot open the display"), std::string::npos) << run.output;
}
