// The demo host's main window: opens the results, makes the manager, the configuration and a pane
// inside itself and runs the pane's tasks; title and status bar follow the pane, and its menu sends
// the export commands to the view. brisel-host's application creates one, the tests create it
// directly without the application's main.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/timer.h>

#include "host/runner/task_runner.h"
#include "host_options.h"
#include "pane/manager.h"

class wxPanel;

namespace tarn_1_18 {
class Result;
}

namespace brisel_host {

enum host_exit_code_t {
    HOST_EXIT_OK = 0,
    HOST_EXIT_OPEN_FAILED = 1, // a result, the session or the target could not be used
    HOST_EXIT_USAGE = 2,
    HOST_EXIT_NO_DISPLAY = 3,
    HOST_EXIT_INCOMPLETE = 4,    // an unattended run that did not load in time, or whose screenshot failed
    HOST_EXIT_EXPORT_FAILED = 5, // --export wrote no file
};

class HostFrame : public wxFrame {
public:
    explicit HostFrame(const HostOptions& options);
    ~HostFrame() override;

    // Opens the results and the session, initialises the configuration, creates the pane and
    // starts its load. False with a message (and nothing left open) when something cannot be used.
    bool open(std::wstring& error);

    // The pane's state (0 ready, 1 loading, 2 closing, 3 message), -1 without a pane.
    int getPaneState() const;
    // The pane reached a state in which it shows its content or a message.
    bool hasLoaded() const { return m_loaded; }
    // Some task the pane published has not run its last step yet.
    bool hasPendingTasks() const { return m_runner && m_runner->pendingTasks() > 0; }
    wxPanel* getPanePanel() const { return m_panePanel; }
    // The pane the window shows; null before open and once the window has let it go.
    brisel_2_9::sptr_t<brisel_2_9::Pane> getPane() const { return m_pane; }
    // The texts of the status bar's state and message fields.
    wxString getStateText() const;
    wxString getMessageText() const;
    // What an unattended run ends with; HOST_EXIT_OK for an interactive one.
    int getExitCode() const { return m_exitCode; }

    // Told once when the window is about to go, after everything it held has been released.
    std::function<void(int exitCode)> onFinished;

private:
    // The steps of open; each false with a message.
    bool openResults(std::wstring& error);
    bool checkTarget(const std::wstring& target, std::wstring& error) const;
    bool checkSessionMetrics(const brisel_2_9::sptr_t<stavro::SessionStorage>& session,
                             const std::wstring& sessionSource, std::wstring& error) const;
    void createManager();
    bool initConfiguration(const brisel_2_9::sptr_t<stavro::SessionStorage>& session, const std::wstring& sessionSource,
                           std::wstring& error);
    void onClose(wxCloseEvent& event);
    void onPaneStateChanged(brisel_2_9::sptr_t<brisel_2_9::Pane> pane);
    void showPane();
    // An unattended run has nobody to answer the question for a missing or unreadable source
    // file, which the finder asks once the --search-dir folders do not hold a readable one either:
    // the run answers it with no file, as a question ends that gives none, and the view shows the
    // text the result stores where it stores one. True when the pane shows such a question.
    bool answerSourceQuestion();
    void showError(const wxString& text);
    // kind ("Error: ", "Warning: ") goes before the text in the status bar, not on stderr.
    void showMessage(const wxString& kind, const wxString& text);
    // Lines of the target, of its function or with samples that lie past the end of the file the
    // source view shows are said as an error (the view has no row for them); a file on disk that
    // differs from the text the result stores, as a warning.
    void checkShownSource();
    void onSettleTimer(wxTimerEvent& event);
    void onWatchTimer(wxTimerEvent& event);
    void onDrainTimer(wxTimerEvent& event);
    void createMenus();
    void onExportMenu(wxCommandEvent& event);
    void onUpdateExportMenu(wxUpdateUIEvent& event);
    // Sends a sub-pane command to the view the pane shows; false when it shows none.
    bool sendToView(int command);
    // --export: saves the loaded view to the given file without any dialog; false with the reason.
    bool exportForScript(std::wstring& error);
    // An unattended run ends without a final state: says why, then takes its picture all the same.
    void giveUp(const wxString& why);
    void settleThenFinish();
    void finishUnattended();
    bool saveScreenshot(std::wstring& error);
    void beginShutdown();
    void finishClose();
    // Releases the pane, the task runner, the configuration, the manager and the results, in that
    // order; safe to call more than once.
    void releaseAll();

    HostOptions m_options;
    wxPanel* m_panePanel;
    std::vector<std::unique_ptr<tarn_1_18::Result>> m_results;
    brisel_2_9::sptr_t<brisel_2_9::Manager> m_manager;
    std::unique_ptr<TaskRunner> m_runner;
    brisel_2_9::sptr_t<brisel_2_9::Configuration> m_configuration;
    brisel_2_9::sptr_t<brisel_2_9::Pane> m_pane;
    std::wstring m_target;          // the call-site path the pane was opened on
    std::wstring m_sourceNotFound;  // the source file the unattended run answered no file for
    std::wstring m_sourceWhyNoFile; // which file and why the finder had none to give for it
    bool m_loaded = false;
    bool m_sourceChecked = false; // the first view shown was checked against the file it shows
    bool m_closing = false;
    bool m_unattendedDone = false;
    bool m_errorShown = false;
    int m_exitCode = HOST_EXIT_OK;
    wxTimer m_settleTimer; // lets the window paint before the screenshot
    wxTimer m_watchTimer;  // an unattended run notices a load that ended without a final state
    wxTimer m_drainTimer;  // closing waits for the task steps still under way
    // The File menu's export items.
    int m_exportHtmlId = wxID_NONE;
    int m_exportCsvId = wxID_NONE;
    long m_watchWaited = 0;
    long m_drainWaited = 0;
};

} // namespace brisel_host
