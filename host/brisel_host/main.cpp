// brisel-host: the demo host. Parses its command line before wx starts (a bad one needs no
// display), then runs one HostFrame in a wx application of its own.
#include <cstdlib>
#include <iostream>

#include <wx/app.h>
#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/xrc/xmlres.h>

#include "host_frame.h"
#include "host_options.h"
#include "sova/strings.h"

namespace {

using brisel_host::HostFrame;
using brisel_host::HostOptions;

class HostApp : public wxApp {
public:
    explicit HostApp(const HostOptions& options) : m_options(options) {}

    // wx's own command-line parsing is left out on purpose: the options are ours, parsed already.
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        wxFileSystem::AddHandler(new wxZipFSHandler);
        wxXmlResource::Get()->InitAllHandlers();

        auto* frame = new HostFrame(m_options);
        std::wstring error;
        if (!frame->open(error)) {
            std::cerr << "brisel-host: " << SOVA_2_9::strings::utf16_to_utf8(error) << std::endl;
            m_exitCode = brisel_host::HOST_EXIT_OPEN_FAILED;
            frame->Destroy();
            return false;
        }
        frame->onFinished = [this](int exitCode) { m_exitCode = exitCode; };
        frame->Show();
        return true;
    }

    int getExitCode() const { return m_exitCode; }

private:
    HostOptions m_options;
    int m_exitCode = brisel_host::HOST_EXIT_OK;
};

} // namespace

int main(int argc, char** argv)
{
    HostOptions options;
    std::wstring error;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!brisel_host::parseHostArguments(args, options, error)) {
        std::cerr << "brisel-host: " << SOVA_2_9::strings::utf16_to_utf8(error) << "\n"
                  << "Run brisel-host --help for the usage." << std::endl;
        return brisel_host::HOST_EXIT_USAGE;
    }
    if (options.help) {
        std::cout << brisel_host::hostUsage();
        return brisel_host::HOST_EXIT_OK;
    }
    // Screenshots read the X server's screen (a Wayland session would give an empty picture), and
    // an unattended run has no use for the accessibility bus.
    if (options.isUnattended()) {
        setenv("GDK_BACKEND", "x11", 0);
        setenv("NO_AT_BRIDGE", "1", 0);
    }

    // An assert or an error must never open a modal box: an unattended run would wait forever.
    wxSetAssertHandler(
        [](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
            std::cerr << "brisel-host: wx assertion " << cond.utf8_string() << " failed in " << func.utf8_string()
                      << " (" << file.utf8_string() << ":" << line << "): " << msg.utf8_string() << std::endl;
        });
    auto* app = new HostApp(options);
    wxApp::SetInstance(app);
    // Only the program name goes to wx and GTK: the rest of the command line is ours.
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        // wxEntryStart has deleted the application.
        std::cerr << "brisel-host: cannot open the display (is DISPLAY set? without one, run it under "
                     "xvfb-run -a, or use make run)"
                  << std::endl;
        return brisel_host::HOST_EXIT_NO_DISPLAY;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    int rc;
    if (!wxTheApp->CallOnInit()) {
        rc = app->getExitCode();
    } else {
        rc = wxTheApp->OnRun();
        if (rc == 0)
            rc = app->getExitCode();
        wxTheApp->OnExit();
    }
    wxEntryCleanup();
    return rc;
}
