// main() for test binaries that open windows: starts wx without a main loop, turns wx asserts into
// test failures and sends wx log messages to stderr, so that no modal window can block a run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <wx/app.h>
#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/xrc/xmlres.h>

// After wx: Xlib defines macros (None, Status, Bool) that wx headers use as names.
#include <X11/Xlib.h>

namespace {

class TestApp : public wxApp {
public:
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        wxFileSystem::AddHandler(new wxZipFSHandler);
        wxXmlResource::Get()->InitAllHandlers();
        return true;
    }
};

// An X server started without -noreset resets whenever its last client leaves and refuses
// connections meanwhile: a test process that started GTK in that moment (another test had just
// ended) failed with "Unable to initialize GTK+", the more often the busier the machine. The test
// process opens the display itself first, trying again while the server resets (bounded), and
// holds that connection until it ends: with a client connected the server does not reset, so GTK's
// own connection, and those of the programs a test starts, find it. Null without a display.
Display* holdDisplay()
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return nullptr;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        if (Display* display = XOpenDisplay(name))
            return display;
        if (std::chrono::steady_clock::now() >= giveUp)
            return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS(); // discovery needs no display
    setenv("GDK_BACKEND", "x11", 0);
    setenv("NO_AT_BRIDGE", "1", 0);
    wxSetAssertHandler(
        [](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
            ADD_FAILURE_AT(file.utf8_str(), line)
                << "wxASSERT " << cond.utf8_str() << " in " << func.utf8_str() << ": " << msg.utf8_str();
        });
    Display* const held = holdDisplay();
    const auto release = [held] {
        if (held)
            XCloseDisplay(held);
    };
    if (!wxEntryStart(argc, argv)) {
        release();
        return 2;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    if (!wxTheApp->CallOnInit()) {
        wxEntryCleanup();
        release();
        return 3;
    }
    const int rc = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    release();
    return rc;
}
