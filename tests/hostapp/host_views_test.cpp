// The demo host end to end on the bundled sample results, in the test's own process: the window
// opens a result, the pane loads and shows the real view, the user walks the hotspots with the
// toolbar, asks for the editor and exports through the window's menu, and the window closes with
// everything released (the binary runs under LeakSanitizer in the test build).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <wx/menu.h>
#include <wx/weakref.h>

#include "configuration/configuration_quintor.h"
#include "core/messages.h"
#include "core/text_file.h"
#include "host/brisel_host/host_frame.h"
#include "model/model_tabular.h"
#include "pane/pane_impl.h"
#include "subpane/sub_pane_assembly.h"
#include "subpane/sub_pane_source.h"
#include "subpane/toolbar.h"
#include "support/test_files.h"
#include "support/warning_recorder.h"
#include "support/wx_wait.h"

using brisel_2_9::ConfigurationQuintor;
using brisel_host::HostFrame;
using brisel_host::HostOptions;

namespace {

constexpr long kTimeoutMs = 30000;
const wchar_t* const kFunction =
    L"function:hotspots::multiplyRows(double const*, double const*, double*, int, int, int)";

std::wstring sample(const char* name)
{
    return (std::filesystem::path(BRISEL_SAMPLE_RESULTS_DIR) / name).wstring();
}

class HostViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousKeys = ConfigurationQuintor::setKeyStateFunction([] { return ConfigurationQuintor::KeyState{}; });
        m_options.resultDirs = {sample("hotspots-a")};
        m_options.callsitePath = kFunction;
        m_options.searchDirs = {std::filesystem::path(BRISEL_SAMPLE_SOURCES_DIR).wstring()};
    }
    void TearDown() override
    {
        if (HostFrame* frame = m_frame.get()) {
            frame->Close(true);
            brisel_test::waitFor([&] { return !m_frame; }, kTimeoutMs);
        }
        ConfigurationQuintor::setKeyStateFunction(m_previousKeys);
    }

    // Opens the window and waits until the pane has loaded; false when it cannot.
    bool openAndLoad()
    {
        auto* frame = new HostFrame(m_options);
        m_frame = frame;
        std::wstring error;
        if (!frame->open(error)) {
            ADD_FAILURE() << wxString(error).utf8_string();
            frame->Destroy();
            return false;
        }
        frame->Show();
        return brisel_test::waitFor([&] { return m_frame && m_frame->hasLoaded() && !m_frame->hasPendingTasks(); },
                                    kTimeoutMs);
    }

    brisel_2_9::PaneImpl& pane() { return *brisel_2_9::toPaneImpl(m_frame->getPane()); }
    brisel_2_9::SubPaneTabular* view() { return dynamic_cast<brisel_2_9::SubPaneTabular*>(pane().getActiveSubPane()); }

    void clickTool(int id)
    {
        brisel_2_9::ToolBar* toolBar = pane().getToolBar();
        ASSERT_NE(toolBar, nullptr);
        ASSERT_TRUE(toolBar->GetToolEnabled(id)) << "tool " << id;
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(toolBar);
        toolBar->ProcessWindowEvent(event);
        brisel_test::pumpFor(30);
    }

    bool closeFrame()
    {
        if (HostFrame* frame = m_frame.get())
            frame->Close();
        return brisel_test::waitFor([&] { return !m_frame; }, kTimeoutMs);
    }

    HostOptions m_options;
    brisel_test::WarningRecorder m_warnings;
    wxWeakRef<HostFrame> m_frame;
    ConfigurationQuintor::KeyStateFunction m_previousKeys = nullptr;
};

} // namespace

TEST_F(HostViews, TheSourceViewLoadsWalksItsHotspotsOpensTheEditorAndCloses)
{
    ASSERT_TRUE(openAndLoad());
    ASSERT_EQ(m_frame->getPaneState(), brisel_2_9::PANE_STATE_READY) << m_frame->getMessageText().utf8_string();
    auto* source = dynamic_cast<brisel_2_9::SubPaneSource*>(pane().getActiveSubPane());
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->IsShownOnScreen());
    EXPECT_EQ(m_frame->GetTitle(), "main.cpp");

    // The load selected the hottest line; next and previous walk the hotspot order and back.
    const brisel_2_9::ModelTabular& model = *source->getConstModel();
    const int hottest = model.getLargestHotspot();
    ASSERT_GE(hottest, 0);
    EXPECT_EQ(source->getCurrentRow(), hottest);
    const int next = model.findNextHotspot(hottest);
    ASSERT_GE(next, 0);
    clickTool(brisel_2_9::TOOL_NEXT_HOTSPOT);
    EXPECT_EQ(source->getCurrentRow(), next);
    clickTool(brisel_2_9::TOOL_PREVIOUS_HOTSPOT);
    EXPECT_EQ(source->getCurrentRow(), hottest);

    // The editor tool: the host says which file and line it would open.
    testing::internal::CaptureStdout();
    clickTool(brisel_2_9::TOOL_OPEN_SOURCE_EDITOR);
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string expected =
        "would open " + wxString(source->getSourceFile()).utf8_string() + " at line " + std::to_string(hottest + 1);
    EXPECT_NE(printed.find(expected), std::string::npos) << printed;
    EXPECT_EQ(m_warnings.count(), 0);

    EXPECT_TRUE(closeFrame());
}

TEST_F(HostViews, TheDifferenceOfTheTwoResultsInTheAssemblyView)
{
    m_options.resultDirs.push_back(sample("hotspots-b"));
    m_options.assembly = true;
    ASSERT_TRUE(openAndLoad());
    ASSERT_EQ(m_frame->getPaneState(), brisel_2_9::PANE_STATE_READY) << m_frame->getMessageText().utf8_string();
    auto* assembly = dynamic_cast<brisel_2_9::SubPaneAssembly*>(pane().getActiveSubPane());
    ASSERT_NE(assembly, nullptr);
    EXPECT_FALSE(pane().getToolBar()->GetToolEnabled(brisel_2_9::TOOL_OPEN_SOURCE_EDITOR));
    const int hottest = assembly->getConstModel()->getLargestHotspot();
    EXPECT_EQ(assembly->getCurrentRow(), hottest);
    if (assembly->canGoToNextHotspot()) {
        clickTool(brisel_2_9::TOOL_NEXT_HOTSPOT);
        EXPECT_NE(assembly->getCurrentRow(), hottest);
        clickTool(brisel_2_9::TOOL_PREVIOUS_HOTSPOT);
        EXPECT_EQ(assembly->getCurrentRow(), hottest);
    }
    EXPECT_TRUE(closeFrame());
}

// The window's File menu holds the two export commands; choosing one (the menu sends the event as
// when the user picks the item) runs that command in the view: the view asks for a file with the
// command's own title and saves its rows there.
TEST_F(HostViews, TheFileMenuSendsTheExportCommandsToTheView)
{
    using brisel_2_9::SubPaneTabular;
    ASSERT_TRUE(openAndLoad());
    ASSERT_EQ(m_frame->getPaneState(), brisel_2_9::PANE_STATE_READY) << m_frame->getMessageText().utf8_string();
    wxMenuBar* bar = m_frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    const int fileMenu = bar->FindMenu("File");
    ASSERT_NE(fileMenu, wxNOT_FOUND);
    wxMenu* menu = bar->GetMenu(std::size_t(fileMenu));

    brisel_test::TempDir dir;
    std::vector<SubPaneTabular::ExportFileRequest> requests;
    std::wstring answer;
    std::vector<std::wstring> reports;
    const auto previousChooser = SubPaneTabular::setExportFileChooser([&](const SubPaneTabular::ExportFileRequest& r) {
        requests.push_back(r);
        return answer;
    });
    const auto previousReporter =
        brisel_2_9::setSaveErrorReporter([&](const std::wstring& message) { reports.push_back(message); });

    const struct {
        const char* item;
        const wchar_t* titleKey;
        const wchar_t* fileName;
        const char* saveAs;
        const char* startsWith;
    } cases[] = {
        {"Export as HTML...", L"exportToHTMLDialogTitle", L"result.html", "view.html", "<html>"},
        {"Export as CSV...", L"exportToCSVDialogTitle", L"result.csv", "view.csv", "\"Source file: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const int id = bar->FindMenuItem("File", c.item);
        ASSERT_NE(id, wxNOT_FOUND);
        menu->UpdateUI(m_frame.get());
        EXPECT_TRUE(bar->IsEnabled(id));
        answer = dir.wfile(c.saveAs);
        const std::size_t before = requests.size();
        menu->SendEvent(id);
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().title, brisel_2_9::getMessage(c.titleKey));
        EXPECT_EQ(requests.back().fileName, c.fileName);
        const std::string saved = brisel_test::readBytes(dir.file(c.saveAs));
        EXPECT_EQ(saved.rfind(c.startsWith, 0), 0u) << saved.substr(0, 200);
        EXPECT_NE(saved.find("hotspots::multiplyRows("), std::string::npos) << saved.substr(0, 400);
    }
    EXPECT_TRUE(reports.empty());
    SubPaneTabular::setExportFileChooser(previousChooser);
    brisel_2_9::setSaveErrorReporter(previousReporter);
    EXPECT_TRUE(closeFrame());
}
