// The export commands of the tabular sub-pane on screen: the command ids reach the sub-pane as menu
// commands, the file chooser is a recording seam, and what is saved is read back from the disk.
// The last tests export the bundled sample's views as a pane loads them, with the real layouts.
// Set BRISEL_EXPORT_SAMPLE_HTML to a file name to keep the sample's HTML export for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/app.h>

#include "configuration/configuration_data.h"
#include "configuration/configuration_quintor.h"
#include "core/messages.h"
#include "core/text_file.h"
#include "pane/manager.h"
#include "pane/pane_impl.h"
#include "quor/target_objects.h"
#include "sova/strings.h"
#include "stavro/session_storage.h"
#include "strict_html.h"
#include "subpane/sub_pane_assembly.h"
#include "subpanegui/sub_pane_fixture.h"
#include "support/fake_configuration.h"
#include "support/fake_target.h"
#include "support/task_recorder.h"
#include "support/full_disk.h"
#include "support/test_files.h"
#include "tolbin/main_window.h"
#include "trovel/file_finder.h"

using namespace brisel_test;
using brisel_2_9::sptr_t;
using brisel_2_9::SubPaneTabular;

namespace {

class NamedFunction : public olmix2::ref_counter_t<quor4_2::IFunction> {
public:
    explicit NamedFunction(std::wstring name) : m_name(std::move(name)) {}
    const wchar_t* getName() const override { return m_name.c_str(); }
    const quor4_2::ISourceLocation* getStartLocation() const override { return nullptr; }
    bool getSourceSize(std::uint64_t&) const override { return false; }

private:
    std::wstring m_name;
};

class FunctionInstance : public olmix2::ref_counter_t<quor4_2::IFunctionInstance> {
public:
    explicit FunctionInstance(sptr_t<quor4_2::IFunction> function) : m_function(std::move(function)) {}
    std::int64_t getId() const override { return 1; }
    int getFunction(sptr_t<quor4_2::IFunction>& function) const override
    {
        function = m_function;
        return quor4_2::QR_OK;
    }
    int getFirstCodeRange(sptr_t<quor4_2::ICodeRange>& range) const override
    {
        range = nullptr;
        return quor4_2::QR_TARGET_NOT_FOUND;
    }

private:
    sptr_t<quor4_2::IFunction> m_function;
};

// A target that lies in a function of that name.
class TargetInFunction : public FakeTarget {
public:
    explicit TargetInFunction(const std::wstring& name)
        : m_instance(new FunctionInstance(sptr_t<quor4_2::IFunction>(new NamedFunction(name))))
    {
    }
    int getFunctionInstance(sptr_t<quor4_2::IFunctionInstance>& instance) const override
    {
        instance = m_instance;
        return quor4_2::QR_OK;
    }

private:
    sptr_t<quor4_2::IFunctionInstance> m_instance;
};

// What a reader sees of a cell of the HTML page: UTF-8, every space and tab as no-break spaces.
std::string readerText(const std::wstring& text)
{
    std::string out;
    for (const wchar_t c : text) {
        if (c == L' ')
            out += NB;
        else if (c == L'\t')
            out += NB + NB + NB + NB;
        else if (c >= 0x20)
            out += SOVA_2_9::strings::utf16_to_utf8(std::wstring(1, c));
    }
    return out;
}

std::string csvField(const std::wstring& text)
{
    std::string out = "\"";
    for (const char c : SOVA_2_9::strings::utf16_to_utf8(text)) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

std::vector<std::string> lines(const std::string& bytes)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        out.push_back(bytes.substr(start, end - start));
    if (start < bytes.size())
        out.push_back(bytes.substr(start));
    return out;
}

// Runs an export command of the sub-pane as a menu command would.
void command(wxWindow& subPane, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(&subPane);
    subPane.ProcessWindowEvent(event);
}

// The file chooser and the save's failure report behind recording seams while it lives.
class ExportSeams {
public:
    ExportSeams()
    {
        m_previousChooser = SubPaneTabular::setExportFileChooser([this](const SubPaneTabular::ExportFileRequest& r) {
            m_requests.push_back(r);
            return m_answer;
        });
        m_previousReporter =
            brisel_2_9::setSaveErrorReporter([this](const std::wstring& message) { m_reports.push_back(message); });
    }
    ~ExportSeams()
    {
        SubPaneTabular::setExportFileChooser(m_previousChooser);
        brisel_2_9::setSaveErrorReporter(m_previousReporter);
    }
    ExportSeams(const ExportSeams&) = delete;
    ExportSeams& operator=(const ExportSeams&) = delete;

    std::wstring m_answer;
    std::vector<SubPaneTabular::ExportFileRequest> m_requests;
    std::vector<std::wstring> m_reports;

private:
    SubPaneTabular::ExportFileChooser m_previousChooser;
    brisel_2_9::SaveErrorReporter m_previousReporter;
};

class ExportCommand : public SubPaneFixture {
protected:
    void SetUp() override
    {
        SubPaneFixture::SetUp();
        m_manager = brisel_2_9::Manager::createManager(m_frame);
        std::vector<olmix2::variant_t> cpu;
        for (int i = 0; i < 30; ++i)
            cpu.emplace_back(double(i % 5) * 0.5);
        fill(cpu);
    }

    void TearDown() override
    {
        if (m_pane)
            m_pane->setConfiguration(nullptr);
        m_manager.reset();
        SubPaneFixture::TearDown();
    }

    // A configuration of a source view of /src/kernels.c (resolved to /home/u/src/kernels.c) whose
    // target lies in "multiply(int, int)".
    sptr_t<FakeConfiguration> sourceConfiguration()
    {
        sptr_t<FakeConfiguration> c(new FakeConfiguration(*m_manager));
        c->showSource(L"/src/kernels.c");
        c->getDataInput()->target1 = sptr_t<quor4_2::ITarget>(new TargetInFunction(L"multiply(int, int)"));
        c->getDataDerived()->updateDesc(
            [](brisel_2_9::PaneContentDesc& desc) { desc.setResolvedSourceFileName(L"/home/u/src/kernels.c"); });
        return c;
    }

    // Exports through the command id into a new file of the test folder; answers its bytes.
    std::string exportTo(wxWindow& subPane, int id, const std::string& name)
    {
        m_seams.m_answer = m_dir.wfile(name);
        command(subPane, id);
        return readBytes(m_dir.file(name));
    }

    std::size_t filesInFolder() const
    {
        return std::size_t(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}));
    }

    sptr_t<brisel_2_9::Manager> m_manager;
    ExportSeams m_seams;
    TempDir m_dir;
};

} // namespace

// The row window 10-19 with rows 3 and 12 selected and a hidden column: both formats hold the two
// header lines, the captions of the shown columns in their order and rows 10 to 19, not the
// selection. The chooser is asked for a file to save with the command's title and default name,
// over the application's main window.
TEST_F(ExportCommand, ExportsTheRowWindowInTheShownColumns)
{
    m_pane->setConfiguration(sourceConfiguration());
    // Source, CPU, Samples, Plain: the third is hidden.
    ASSERT_EQ(shownColumns().size(), 4u);
    const int samples = shownColumns()[2];
    const wxPoint header = pointOf(-1, samples);
    ASSERT_NE(header, wxPoint(-1, -1));
    m_menuAnswer = brisel_2_9::ID_HIDE_COLUMN;
    m_pane->onContextMenu(0, header.x, header.y);
    const std::vector<int> shown = shownColumns();
    ASSERT_EQ(shown.size(), 3u);
    ASSERT_EQ(std::count(shown.begin(), shown.end(), samples), 0);
    m_pane->setRowWindow(10, 10);
    grid().GetSelection().ClearSelection();
    grid().GetSelection().SelectRow(3, true);
    grid().GetSelection().SelectRow(12, true);
    ASSERT_EQ(selectedRows(), (std::vector<int>{3, 12}));

    // CSV: every line of the file.
    const std::string csv = exportTo(*m_pane, brisel_2_9::ID_EXPORT_CSV, "window.csv");
    std::vector<std::string> expected = {"\"Source file: /home/u/src/kernels.c\"", "\"Function: multiply(int, int)\"",
                                         "\"\""};
    std::string captions;
    for (const int c : shown)
        captions += (captions.empty() ? "" : ",") + csvField(model().GetColumnCaption(c));
    expected.push_back(captions);
    for (int row = 10; row < 20; ++row) {
        std::string line;
        for (const int c : shown)
            line += (line.empty() ? "" : ",") + csvField(model().GetCellText(row, c));
        expected.push_back(line);
    }
    EXPECT_EQ(lines(csv), expected);
    ASSERT_GE(csv.size(), 2u);
    EXPECT_EQ(csv.substr(csv.size() - 2), "\r\n");
    EXPECT_NE(csv.find("line 11"), std::string::npos);
    EXPECT_EQ(csv.find("line 4\""), std::string::npos); // selected row 3 is outside the window

    // HTML: the same table read back through the strict parser.
    exportTo(*m_pane, brisel_2_9::ID_EXPORT_HTML, "window.html");
    ReadBack table{2, {}, {}};
    for (const int c : shown)
        table.captions.push_back(readerText(model().GetColumnCaption(c)));
    for (int row = 10; row < 20; ++row) {
        table.rows.emplace_back();
        for (const int c : shown)
            table.rows.back().push_back(readerText(model().GetCellText(row, c)));
    }
    const std::vector<std::string> problems = strictHtmlProblems(m_dir.file("window.html"), table);
    EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
    const std::string html = readBytes(m_dir.file("window.html"));
    EXPECT_NE(html.find("Source&nbsp;file:&nbsp;/home/u/src/kernels.c<br>\r\n"
                        "Function:&nbsp;multiply(int,&nbsp;int)<br>\r\n"),
              std::string::npos);

    ASSERT_EQ(m_seams.m_requests.size(), 2u);
    struct Asked {
        std::wstring title;
        std::wstring fileName;
    } asked[] = {{L"Export to CSV", L"result.csv"}, {L"Export to HTML", L"result.html"}};
    for (std::size_t i = 0; i < 2; ++i) {
        const SubPaneTabular::ExportFileRequest& r = m_seams.m_requests[i];
        EXPECT_EQ(r.title, asked[i].title);
        EXPECT_EQ(r.fileName, asked[i].fileName);
        EXPECT_EQ(r.wildcard, L"*.*");
        EXPECT_EQ(r.flags, 6);
        EXPECT_EQ(r.parent, wxTheApp->GetTopWindow());
        EXPECT_NE(r.parent, nullptr);
    }
    EXPECT_TRUE(m_seams.m_reports.empty());
    // Nothing of the sub-pane changed.
    EXPECT_EQ(selectedRows(), (std::vector<int>{3, 12}));
    EXPECT_EQ(shownColumns(), shown);
}

// The two header lines by what the pane shows: the first names the resolved file of the view's
// mode, the second the target's function; either is empty when there is nothing to name, also
// when no configuration has arrived yet. The assembly case runs on the assembly sub-pane.
TEST_F(ExportCommand, TheHeaderLinesNameTheViewsFileAndFunction)
{
    auto assembly = [this] {
        sptr_t<FakeConfiguration> c(new FakeConfiguration(*m_manager));
        c->showAssembly(L"/bin/app");
        c->getDataInput()->target1 = sptr_t<quor4_2::ITarget>(new TargetInFunction(L"main"));
        c->getDataDerived()->updateDesc(
            [](brisel_2_9::PaneContentDesc& desc) { desc.setResolvedBinaryFileName(L"/opt/app/bin/app"); });
        return c;
    };
    auto nothingShown = [this] { return sptr_t<FakeConfiguration>(new FakeConfiguration(*m_manager)); };
    auto noFunction = [this] {
        sptr_t<FakeConfiguration> c = sourceConfiguration();
        c->getDataInput()->target1 = sptr_t<quor4_2::ITarget>(new FakeTarget);
        return c;
    };
    struct Case {
        const char* name;
        sptr_t<FakeConfiguration> configuration;
        bool assemblySubPane;
        std::string line1;
        std::string line2;
    } cases[] = {
        {"source", sourceConfiguration(), false, "Source file: /home/u/src/kernels.c", "Function: multiply(int, int)"},
        {"assembly", assembly(), true, "Binary file: /opt/app/bin/app", "Function: main"},
        {"no configuration", nullptr, false, "", ""},
        {"a pane showing nothing", nothingShown(), false, "", ""},
        {"a target without a function", noFunction(), false, "Source file: /home/u/src/kernels.c", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SubPaneTabular* subPane = m_pane;
        if (c.assemblySubPane)
            subPane = new brisel_2_9::SubPaneAssembly(m_frame);
        subPane->setConfiguration(c.configuration);
        const std::string csv = exportTo(*subPane, brisel_2_9::ID_EXPORT_CSV, std::string(c.name) + ".csv");
        const std::vector<std::string> read = lines(csv);
        ASSERT_GE(read.size(), 4u);
        EXPECT_EQ(read[0], "\"" + c.line1 + "\"");
        EXPECT_EQ(read[1], "\"" + c.line2 + "\"");
        EXPECT_EQ(read[2], "\"\"");
        EXPECT_EQ(subPane->makeExportFileHeader(), SOVA_2_9::strings::utf8_to_utf16(c.line1));
        EXPECT_EQ(subPane->makeExportFunctionHeader(), SOVA_2_9::strings::utf8_to_utf16(c.line2));
        subPane->setConfiguration(nullptr);
        if (subPane != m_pane)
            subPane->Destroy();
    }
    EXPECT_TRUE(m_seams.m_reports.empty());
}

// A cancelled chooser ends either command: no file, no message.
TEST_F(ExportCommand, ACancelledChooserWritesNothing)
{
    m_pane->setConfiguration(sourceConfiguration());
    m_seams.m_answer.clear();
    command(*m_pane, brisel_2_9::ID_EXPORT_CSV);
    command(*m_pane, brisel_2_9::ID_EXPORT_HTML);
    EXPECT_EQ(m_seams.m_requests.size(), 2u);
    EXPECT_EQ(filesInFolder(), 0u);
    EXPECT_TRUE(m_seams.m_reports.empty());
}

// A file that cannot be written is reported once through the save's reporter, and what was at the
// path stays as it was: a folder that does not exist is not created, an existing file whose new
// text does not fit on the disk keeps its old text, a folder at the path stays a folder.
TEST_F(ExportCommand, AnUnwritablePathIsReportedAndKeepsTheOldFile)
{
    m_pane->setConfiguration(sourceConfiguration());
    writeBytes(m_dir.file("old.csv"), "old,content\r\n");
    std::filesystem::create_directory(m_dir.file("folder.html"));
    struct Case {
        const char* name;
        std::string path;
        int id;
        bool fullDisk;
        int reason; // the errno the report names; 0: a file that cannot be opened gets the general text
    } cases[] = {
        {"missing folder", "no/such/out.csv", brisel_2_9::ID_EXPORT_CSV, false, 0},
        {"full disk over an old file", "old.csv", brisel_2_9::ID_EXPORT_CSV, true, ENOSPC},
        {"full disk, HTML", "old.csv", brisel_2_9::ID_EXPORT_HTML, true, ENOSPC},
        {"a folder at the path", "folder.html", brisel_2_9::ID_EXPORT_HTML, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t reports = m_seams.m_reports.size();
        const brisel_2_9::SaveWriteFunction previous =
            c.fullDisk ? brisel_2_9::setSaveWriteFunction(&brisel_test::failAfterFirstBytes) : nullptr;
        m_seams.m_answer = m_dir.wfile(c.path);
        command(*m_pane, c.id);
        if (c.fullDisk)
            brisel_2_9::setSaveWriteFunction(previous);
        ASSERT_EQ(m_seams.m_reports.size(), reports + 1);
        EXPECT_EQ(m_seams.m_reports.back(),
                  c.reason == 0 ? brisel_2_9::getMessage(L"saveFileError")
                                : brisel_2_9::getMessage(L"saveFileReasonError",
                                                         SOVA_2_9::strings::utf8_to_utf16(std::strerror(c.reason))));
        EXPECT_EQ(readBytes(m_dir.file("old.csv")), "old,content\r\n");
        EXPECT_TRUE(std::filesystem::is_directory(m_dir.file("folder.html")));
        EXPECT_FALSE(std::filesystem::exists(m_dir.file("no")));
        EXPECT_EQ(filesInFolder(), 2u); // no temporary file left either
    }
    // The same export to a writable path is saved.
    EXPECT_NE(exportTo(*m_pane, brisel_2_9::ID_EXPORT_CSV, "old.csv").find("multiply"), std::string::npos);
}

// The wrapper of the main window answers the application's top window, and nothing once that
// window is gone.
TEST(MainWindow, WrapsTheApplicationsTopWindow)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "main");
    ASSERT_EQ(wxTheApp->GetTopWindow(), frame); // the only one
    const sptr_t<tolbin::main_window_t> main = tolbin::get_main_window();
    ASSERT_TRUE(main);
    EXPECT_EQ(main->get_window(), frame);
    frame->Destroy();
    EXPECT_TRUE(waitFor([&main] { return main->get_window() == nullptr; }, 2000));
}

namespace {

const wchar_t* const kFunction =
    L"function:hotspots::multiplyRows(double const*, double const*, double*, int, int, int)";

brisel_2_9::ConfigurationQuintor::KeyState noKeys()
{
    return brisel_2_9::ConfigurationQuintor::KeyState{false, false};
}

brisel_2_9::ConfigurationQuintor::KeyState controlHeld()
{
    return brisel_2_9::ConfigurationQuintor::KeyState{false, true};
}

// hotspots-a opened on the demo's function in a pane of a frame, as the host does: the source
// view, or with Ctrl held the assembly view. The layout fills the pane with its sub-pane.
class SampleExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "sample export", wxPoint(0, 0), wxSize(900, 600));
        m_frame->Show();
        m_manager = brisel_2_9::Manager::createManager(m_frame);
    }

    void TearDown() override
    {
        if (m_pane)
            m_manager->deletePane(m_pane);
        m_pane.reset();
        m_configuration.reset();
        m_manager.reset();
        m_frame->Destroy();
        waitFor([] { return wxTopLevelWindows.empty(); }, 2000);
    }

    // The pane's tabular sub-pane once the view has loaded; null when it did not.
    SubPaneTabular* load(bool assembly)
    {
        const std::filesystem::path directory = std::filesystem::path(BRISEL_SAMPLE_RESULTS_DIR) / "hotspots-a";
        if (tarn_1_18::Result::open(directory.wstring(), m_result) != tarn_1_18::TN_OK) {
            ADD_FAILURE() << "cannot open " << directory << " (built by the hotspots_results target)";
            return nullptr;
        }
        TV_2_8::ObjectPtr<TV_2_8::ISearchManipulator> finder = TV_2_8::createSearchManipulator();
        finder->getSearchDirContainer()->addDirectory(
            TV_2_8::FILE_TYPE_SOURCE, SOVA_2_9::strings::utf8_to_utf16(BRISEL_SAMPLE_SOURCES_DIR).c_str(), 0, 0);
        m_manager->addResult(m_result.get(), finder);
        m_manager->setResultDescriptor(m_result.get(), vantri_1_4::ResultDescriptor(m_result->getDisplayName()));

        sptr_t<stavro::SessionStorage> session(new stavro::SessionStorage);
        session->storage(L"briselPane")->setValue(L"dataCallsitePath", std::wstring(kFunction));
        session->storage(L"internal")->setValue(L"name", std::wstring(L"export tests"));
        const auto previousKeys =
            brisel_2_9::ConfigurationQuintor::setKeyStateFunction(assembly ? &controlHeld : &noKeys);
        TaskRecorder tasks(*m_manager);
        m_configuration = m_manager->createConfigurationQuintor();
        const brisel_2_9::init_result_t initialised =
            m_configuration->init(sptr_t<stavro::ISessionStorageAccessor>(session), L"hotspots", false,
                                  brisel_2_9::DoiDescriptor(), brisel_2_9::path_mapping_t(), nullptr);
        brisel_2_9::ConfigurationQuintor::setKeyStateFunction(previousKeys);
        if (initialised != brisel_2_9::init_success) {
            ADD_FAILURE() << SOVA_2_9::strings::utf16_to_utf8(m_configuration->getLastError());
            return nullptr;
        }
        m_pane = m_manager->createPane(m_frame, nullptr, L"export tests");
        m_configuration->fillPane(m_pane);
        tasks.runAll();
        m_frame->SendSizeEvent();
        auto* subPane = dynamic_cast<SubPaneTabular*>(brisel_2_9::toPaneImpl(m_pane)->getActiveSubPane());
        if (!subPane)
            ADD_FAILURE() << "the pane shows no view: "
                          << SOVA_2_9::strings::utf16_to_utf8(m_configuration->getLastError());
        return subPane;
    }

    brisel_2_9::PaneContentDesc desc()
    {
        return static_cast<brisel_2_9::ConfigurationQuintor*>(m_configuration.get())->getDataDerived()->getDesc();
    }

    wxFrame* m_frame = nullptr;
    std::unique_ptr<tarn_1_18::Result> m_result;
    sptr_t<brisel_2_9::Manager> m_manager;
    sptr_t<brisel_2_9::Configuration> m_configuration;
    sptr_t<brisel_2_9::Pane> m_pane;
    ExportSeams m_seams;
    TempDir m_dir;
};

} // namespace

// The source view of the sample saved as HTML: the page passes the strict parser, its lines name
// the resolved source file and the function, and its table reads back as the grid's shown columns
// over the row window, source text with its indentation included.
TEST_F(SampleExport, TheSourceViewAsHtmlPassesTheStrictParser)
{
    SubPaneTabular* subPane = load(false);
    ASSERT_NE(subPane, nullptr);
    ASSERT_EQ(desc().getMode(), brisel_2_9::MODE_SOURCE);
    m_seams.m_answer = m_dir.wfile("source.html");
    command(*subPane, brisel_2_9::ID_EXPORT_HTML);
    ASSERT_TRUE(m_seams.m_reports.empty());

    const brisel_2_9::ModelTabular& model = *subPane->getConstModel();
    zindelgrid_61::IGridControl* grid = subPane->getGridControl();
    ASSERT_NE(grid, nullptr);
    std::vector<int> shown;
    auto& header = static_cast<zindelgrid_61::KrynGrid*>(grid)->GetHeader();
    for (int position = 0; position < header.GetColumnCount(); ++position)
        shown.push_back(header.GetModelIndex(position));
    ASSERT_GT(shown.size(), 2u);
    ASSERT_GT(model.getRowWindowCount(), 3);
    ReadBack table{2, {}, {}};
    for (const int c : shown)
        table.captions.push_back(readerText(subPane->getGridModel()->GetColumnCaption(c)));
    for (int row = model.getRowWindowFirst(); row < model.getRowWindowFirst() + model.getRowWindowCount(); ++row) {
        table.rows.emplace_back();
        for (const int c : shown)
            table.rows.back().push_back(readerText(subPane->getGridModel()->GetCellText(row, c)));
    }
    const std::vector<std::string> problems = strictHtmlProblems(m_dir.file("source.html"), table);
    EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);

    const std::string html = readBytes(m_dir.file("source.html"));
    if (const char* keep = std::getenv("BRISEL_EXPORT_SAMPLE_HTML"))
        writeBytes(keep, html);
    EXPECT_FALSE(desc().getResolvedSourceFileName().empty());
    const std::string resolved = SOVA_2_9::strings::utf16_to_utf8(desc().getResolvedSourceFileName());
    EXPECT_EQ(resolved.find_first_of(" \t<>&\""), std::string::npos) << resolved; // written as it is
    const std::string tableStart = "<body><table>\r\n";
    EXPECT_EQ(html.find("Source&nbsp;file:&nbsp;" + resolved + "<br>\r\n"), html.find(tableStart) + tableStart.size())
        << html.substr(0, 600);
    EXPECT_NE(html.find("Function:&nbsp;hotspots::multiplyRows("), std::string::npos) << html.substr(0, 600);
}

// The assembly view of the sample saved as CSV names the resolved binary in its first line.
TEST_F(SampleExport, TheAssemblyViewNamesTheBinary)
{
    SubPaneTabular* subPane = load(true);
    ASSERT_NE(subPane, nullptr);
    ASSERT_EQ(desc().getMode(), brisel_2_9::MODE_ASSEMBLY);
    EXPECT_NE(dynamic_cast<brisel_2_9::SubPaneAssembly*>(subPane), nullptr);
    m_seams.m_answer = m_dir.wfile("assembly.csv");
    command(*subPane, brisel_2_9::ID_EXPORT_CSV);
    ASSERT_TRUE(m_seams.m_reports.empty());
    const std::vector<std::string> read = lines(readBytes(m_dir.file("assembly.csv")));
    ASSERT_GT(read.size(), 4u);
    EXPECT_FALSE(desc().getResolvedBinaryFileName().empty());
    EXPECT_EQ(read[0], csvField(L"Binary file: " + desc().getResolvedBinaryFileName()));
    EXPECT_EQ(read[1].rfind("\"Function: hotspots::multiplyRows(", 0), 0u) << read[1];
}
