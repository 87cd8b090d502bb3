// The demo host's window on a copy of the sample result whose source folder was moved away after
// the profile was taken: the pane asks for the source file in place of its content; once the user
// has typed where the file went and pressed OK, the view loads from that file. Screenshots of both
// moments go to BRISEL_SCREENSHOT_DIR when it is set.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dcclient.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include "configuration/configuration_quintor.h"
#include "core/messages.h"
#include "filesearch/file_search_panel.h"
#include "host/brisel_host/host_frame.h"
#include "panel_driver.h"
#include "subpane/sub_pane_source.h"
#include "pane/pane.h"
#include "support/test_files.h"
#include "support/wx_wait.h"

using brisel_2_9::ConfigurationQuintor;
using brisel_2_9::FileSearchPanel;
using brisel_host::HostFrame;
namespace fs = std::filesystem;

namespace {

constexpr long kTimeoutMs = 30000;
const wchar_t* const kFunction =
    L"function:hotspots::multiplyRows(double const*, double const*, double*, int, int, int)";

template <class T> T* findBelow(wxWindow* window, const std::function<bool(T*)>& match = nullptr)
{
    for (wxWindow* child : window->GetChildren()) {
        if (auto* found = dynamic_cast<T*>(child); found && (!match || match(found)))
            return found;
        if (T* below = findBelow<T>(child, match))
            return below;
    }
    return nullptr;
}

// Points the recorded paths of the sample's own sources into folder and drops the copies of their
// text that the result keeps, so that only the files themselves can show them (bound parameters
// only).
bool recordSourcesIn(const fs::path& resultDir, const fs::path& folder)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((resultDir / "result.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_stmt* statement = nullptr;
    bool ok =
        sqlite3_prepare_v2(
            db, "UPDATE source_files SET path = ?1 || name, text = NULL WHERE name IN ('main.cpp', 'sampler.cpp')", -1,
            &statement, nullptr) == SQLITE_OK;
    const std::string prefix = (folder / "").string();
    ok = ok && sqlite3_bind_text(statement, 1, prefix.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
         sqlite3_step(statement) == SQLITE_DONE && sqlite3_changes(db) > 0;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return ok;
}

class HostSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousKeys = ConfigurationQuintor::setKeyStateFunction([] { return ConfigurationQuintor::KeyState{}; });
        // The sample result, profiled from sources in checkout/hotspots, which then moved to moved/.
        fs::copy(fs::path(BRISEL_SAMPLE_RESULTS_DIR) / "hotspots-a", m_dir.file("result"), fs::copy_options::recursive);
        fs::create_directories(m_dir.file("checkout"));
        fs::copy(BRISEL_SAMPLE_SOURCES_DIR, m_dir.file("checkout/hotspots"), fs::copy_options::recursive);
        ASSERT_TRUE(recordSourcesIn(m_dir.file("result"), m_dir.file("checkout/hotspots")));
        fs::rename(m_dir.file("checkout"), m_dir.file("moved"));
        m_options.resultDirs = {m_dir.file("result").wstring()};
        m_options.callsitePath = kFunction;
        if (const char* dir = std::getenv("BRISEL_SCREENSHOT_DIR"))
            m_screenshots = dir;
        else
            m_screenshots = m_dir.path();
    }
    void TearDown() override
    {
        if (HostFrame* frame = m_frame.get()) {
            frame->Close(true);
            brisel_test::waitFor([&] { return !m_frame; }, kTimeoutMs);
        }
        ConfigurationQuintor::setKeyStateFunction(m_previousKeys);
    }

    bool screenshot(const std::string& name)
    {
        m_frame->Layout();
        m_frame->Refresh();
        m_frame->Update();
        wxStopWatch settle;
        brisel_test::waitFor([&] { return settle.Time() > 200; });
        const wxRect rect = m_frame->GetScreenRect();
        wxBitmap bitmap(rect.GetWidth(), rect.GetHeight(), 24);
        {
            // From the window itself: a second picture of the screen in one process can come back
            // stale here.
            wxWindowDC window(m_frame.get());
            wxMemoryDC memory(bitmap);
            memory.Blit(0, 0, rect.GetWidth(), rect.GetHeight(), &window, 0, 0);
        }
        return bitmap.SaveFile((m_screenshots / name).string(), wxBITMAP_TYPE_PNG);
    }

    brisel_test::TempDir m_dir;
    brisel_host::HostOptions m_options;
    wxWeakRef<HostFrame> m_frame;
    fs::path m_screenshots;
    ConfigurationQuintor::KeyStateFunction m_previousKeys = nullptr;
};

} // namespace

TEST_F(HostSearch, ThePaneAsksForTheMovedSourceAndLoadsTheViewFromTheFileChosen)
{
    auto* frame = new HostFrame(m_options);
    m_frame = frame;
    std::wstring error;
    ASSERT_TRUE(frame->open(error)) << wxString(error).utf8_string();
    frame->Show();

    // The question, in place of the pane's content, while the load waits for it.
    FileSearchPanel* panel = nullptr;
    ASSERT_TRUE(brisel_test::waitFor(
        [&] {
            panel = findBelow<FileSearchPanel>(frame->getPanePanel());
            return panel && panel->IsShownOnScreen();
        },
        kTimeoutMs))
        << "no question; pane state " << frame->getPaneState();
    EXPECT_EQ(frame->getPaneState(), brisel_2_9::PANE_STATE_MESSAGE);
    EXPECT_TRUE(frame->hasPendingTasks()) << "the load waits for the answer";
    EXPECT_EQ(panel->GetLabel(), "brl_search_src:main.cpp");
    EXPECT_TRUE(findBelow<wxStaticText>(frame->getPanePanel(), [](wxStaticText* text) {
        return text->GetLabel() == wxString(brisel_2_9::getMessage(L"cannotFindSourceFileMessage"));
    }));
    EXPECT_FALSE(panel->getOkButton()->IsEnabled()) << "no candidate was found, so no path is there yet";

    const std::wstring moved = m_dir.file("moved/hotspots/main.cpp").wstring();
    brisel_test::typePath(panel, moved);
    ASSERT_TRUE(panel->getOkButton()->IsEnabled());
    EXPECT_EQ(panel->getDirectoryCombo()->GetValue(), m_dir.file("moved/hotspots").wstring());
    EXPECT_TRUE(screenshot("file-search-question.png"));
    brisel_test::clickButton(panel, wxID_OK);

    // The load goes on with the chosen file and ends in the view.
    ASSERT_TRUE(brisel_test::waitFor(
        [&] { return !frame->hasPendingTasks() && frame->getPaneState() != brisel_2_9::PANE_STATE_LOADING; },
        kTimeoutMs))
        << "pane state " << frame->getPaneState();
    EXPECT_EQ(std::wstring(frame->getPane()->getToolTip()), moved);
    EXPECT_EQ(frame->GetTitle(), "main.cpp");
    EXPECT_FALSE(findBelow<FileSearchPanel>(frame->getPanePanel(), [](FileSearchPanel* p) { return p->IsShown(); }));
    EXPECT_EQ(frame->getPaneState(), brisel_2_9::PANE_STATE_READY);
    auto* view = findBelow<brisel_2_9::SubPaneSource>(frame->getPanePanel());
    ASSERT_NE(view, nullptr) << "the pane shows no source view";
    EXPECT_TRUE(view->IsShownOnScreen());
    EXPECT_EQ(view->getSourceFile(), moved);
    EXPECT_TRUE(screenshot("file-search-loaded.png"));

    frame->Close();
    EXPECT_TRUE(brisel_test::waitFor([&] { return !m_frame; }, kTimeoutMs));
}
