// main() for test binaries that open windows: starts wx without a main loop, turns wx asserts into
// test failures and sends wx log messages to stderr, so that no modal window can block a run.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/app.h>
#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/xrc/xmlres.h>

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
    if (!wxEntryStart(argc, argv))
        return 2;
    delete wxLog::SetActiveTarget(new wxLogStderr);
    if (!wxTheApp->CallOnInit()) {
        wxEntryCleanup();
        return 3;
    }
    const int rc = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
