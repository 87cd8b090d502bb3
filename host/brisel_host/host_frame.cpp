#include "host_frame.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <iostream>

#include <wx/bitmap.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/icon.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/statusbr.h>

#include "configuration/configuration_quintor.h"
#include "core/path_utils.h"
#include "core/text_file.h"
#include "filesearch/file_search_panel.h"
#include "filesearch/task_file_search.h"
#include "host_session.h"
#include "pane/pane_impl.h"
#include "pindar/inplace_static_text.h"
#include "pindar/inplace_window_stack.h"
#include "quor/factory.h"
#include "quor/result_codes.h"
#include "result_folder.h"
#include "sova/strings.h"
#include "subpane/sub_pane_source.h"
#include "subpane/sub_pane_tabular.h"
#include "target_check.h"
#include "tarn/result.h"
#include "trovel/file_finder.h"
#include "vantri/storage_parser.h"

namespace brisel_host {
namespace {

using brisel_2_9::ConfigurationQuintor;
using brisel_2_9::Pane;
using brisel_2_9::sptr_t;
using brisel_2_9::SubPaneTabular;
using SOVA_2_9::strings::utf16_to_utf8;
using SOVA_2_9::strings::utf8_to_utf16;

const wchar_t* const kPaneName = L"brisel-host";
const wxString kDefaultTitle = "brisel-host";
constexpr int kSettleMs = 150; // painting time before a screenshot
constexpr int kWatchPollMs = 100;
constexpr long kLoadDeadlineMs = 120000; // an unattended run never waits longer for the load
constexpr int kDrainPollMs = 20;
constexpr long kDrainLimitMs = 10000; // cancelled steps end quickly; this only guards a stuck one

enum { ID_SETTLE_TIMER = wxID_HIGHEST + 1, ID_WATCH_TIMER, ID_DRAIN_TIMER };
enum { FIELD_STATE = 0, FIELD_MESSAGE = 1 };

wxString stateText(int state)
{
    switch (state) {
    case brisel_2_9::PANE_STATE_READY:
        return "Ready";
    case brisel_2_9::PANE_STATE_LOADING:
        return "Loading";
    case brisel_2_9::PANE_STATE_CLOSING:
        return "Closing";
    case brisel_2_9::PANE_STATE_MESSAGE:
        return "Message shown";
    default:
        return wxString::Format("State %d", state);
    }
}

bool isFinalState(int state)
{
    return state == brisel_2_9::PANE_STATE_READY || state == brisel_2_9::PANE_STATE_MESSAGE;
}

wxString toWx(const std::wstring& text)
{
    return wxString(text.c_str());
}

// The headers and texts of the in-place messages a pane shows, "header: text; ...".
std::wstring paneMessageText(const sptr_t<Pane>& pane)
{
    const sptr_t<brisel_2_9::PaneImpl> impl = brisel_2_9::toPaneImpl(pane);
    const pindar_1_0::InplaceWindowStack* stack = impl ? impl->getMessageStack().get() : nullptr;
    std::wstring shown;
    for (std::size_t i = 0; stack && i < stack->getItemCount(); ++i) {
        const sptr_t<pindar_1_0::InplaceGUIItem> item = stack->getItem(i);
        if (!item || !stack->isItemShown(i))
            continue;
        std::wstring part = item->getTitle();
        if (const auto* body = dynamic_cast<const pindar_1_0::InplaceStaticText*>(item->getBody());
            body && !body->getText().empty())
            part += (part.empty() ? L"" : L": ") + body->getText();
        if (!part.empty())
            shown += (shown.empty() ? L"" : L"; ") + part;
    }
    return shown;
}

// Why a file cannot be written there, as far as the system tells, with the folder or file it
// concerns. Empty when nothing stands in the way (a full disk, say): the save's report says why.
std::wstring whyNotWritable(const std::wstring& path)
{
    const std::filesystem::path file(utf16_to_utf8(path));
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    auto because = [](const std::filesystem::path& what, const std::wstring& reason) {
        return utf8_to_utf16(what.string()) + L": " + reason;
    };
    auto systemReason = [] { return utf8_to_utf16(std::strerror(errno)); };
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return because(folder, systemReason());
    if (!S_ISDIR(info.st_mode))
        return because(folder, L"not a folder");
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return because(folder, systemReason());
    if (::stat(file.c_str(), &info) != 0)
        return errno == ENOENT ? std::wstring() : because(file, systemReason()); // a name too long, say
    if (S_ISDIR(info.st_mode))
        return because(file, L"a folder");
    if (::access(file.c_str(), W_OK) != 0)
        return because(file, systemReason());
    return std::wstring();
}

// Why the finder gave no file for the question: a candidate of the asked-for file's name that is
// there but cannot be read, with the system's reason; else what stands at the recorded path (one
// that cannot be reached, or is no regular file); or else that it is nowhere to be found. The
// panel lists the finder's candidates, but not why each was rejected: the finder's own check says
// that again.
std::wstring whyNoSourceFile(const brisel_2_9::TaskFileSearch& question)
{
    const std::wstring& wanted = question.getFileName();
    const wxComboBox* candidates = question.getPanel() ? question.getPanel()->getPathCombo() : nullptr;
    const TV_2_8::ObjectPtr<TV_2_8::IFileValidator> validator =
        TV_2_8::createFileValidator(TV_2_8::FILE_TYPE_SOURCE, wanted.c_str());
    for (unsigned i = 0; candidates && validator && i < candidates->GetCount(); ++i) {
        const std::wstring path = candidates->GetString(i).ToStdWstring();
        if (brisel_2_9::getFileName(path) != brisel_2_9::getFileName(wanted))
            continue;
        const TV_2_8::ObjectPtr<TV_2_8::IValidatedFile> checked = validator->validate(path.c_str());
        const TV_2_8::ObjectPtr<TV_2_8::IInvalidFile> bad =
            checked ? checked->getInvalidFile() : TV_2_8::ObjectPtr<TV_2_8::IInvalidFile>();
        if (bad && bad->getStatus() == TV_2_8::IInvalidFile::STATUS_UNREADABLE)
            return path + L" cannot be read (" + (bad->getStatusText() ? bad->getStatusText() : L"") + L")";
    }
    // The finder lists no candidate at the recorded path where stat fails there or finds no regular
    // file, as where nothing is there. Like the finder, a path that is not absolute is not looked
    // at: it would name whatever stands beside this process.
    if (!wanted.empty() && wanted.front() == L'/') {
        const std::string native = utf16_to_utf8(wanted);
        auto unreadable = [&wanted](int error) {
            return wanted + L" cannot be read (" + utf8_to_utf16(std::strerror(error)) + L")";
        };
        struct stat info {};
        if (::stat(native.c_str(), &info) != 0) {
            const int error = errno;
            if (error != ENOENT && error != ENOTDIR) // a folder on the way that may not be entered, say
                return unreadable(error);
        } else if (!S_ISREG(info.st_mode)) {
            return wanted + L" is not a regular file";
        } else {
            // Opened as the finder opens it, so that a FIFO swapped in meanwhile does not block.
            const int fd = ::open(native.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                return unreadable(errno);
            ::close(fd);
        }
    }
    return wanted + L" is not on this machine nor in a --search-dir folder";
}

// Whether a result stores the text of the file recorded at this path.
bool storesTextOf(const std::vector<std::unique_ptr<tarn_1_18::Result>>& results, const std::wstring& path)
{
    return std::any_of(results.begin(), results.end(), [&](const auto& result) {
        const tarn_1_18::SourceFile* file = result->findSourceFileByPath(path);
        return file && file->hasText;
    });
}

// The export's file chooser and its save-failure report for one scripted export: the chooser
// answers the given file at once and failures are collected, so that no dialog opens.
class ScriptedExport {
public:
    explicit ScriptedExport(const std::wstring& file)
        : m_previousChooser(
              SubPaneTabular::setExportFileChooser([this, file](const SubPaneTabular::ExportFileRequest&) {
                  m_asked = true;
                  return file;
              })),
          m_previousReporter(brisel_2_9::setSaveErrorReporter([this](const std::wstring& message) {
              m_failure = message.empty() ? L"the file could not be saved" : message;
          }))
    {
    }
    ~ScriptedExport()
    {
        SubPaneTabular::setExportFileChooser(std::move(m_previousChooser));
        brisel_2_9::setSaveErrorReporter(std::move(m_previousReporter));
    }
    ScriptedExport(const ScriptedExport&) = delete;
    ScriptedExport& operator=(const ScriptedExport&) = delete;

    // The view asked for a file, so it ran the command.
    bool asked() const { return m_asked; }
    const std::wstring& failure() const { return m_failure; }

private:
    SubPaneTabular::ExportFileChooser m_previousChooser;
    brisel_2_9::SaveErrorReporter m_previousReporter;
    bool m_asked = false;
    std::wstring m_failure;
};

// The Ctrl key held, as the configuration reads it at init: it then opens the assembly view.
ConfigurationQuintor::KeyState controlHeld()
{
    return {false, true};
}

// Keeps a replaced key-state function only for one init, so no later configuration sees it.
class KeyStateOverride {
public:
    explicit KeyStateOverride(bool active)
        : m_active(active), m_previous(active ? ConfigurationQuintor::setKeyStateFunction(&controlHeld) : nullptr)
    {
    }
    ~KeyStateOverride()
    {
        if (m_active)
            ConfigurationQuintor::setKeyStateFunction(m_previous);
    }
    KeyStateOverride(const KeyStateOverride&) = delete;
    KeyStateOverride& operator=(const KeyStateOverride&) = delete;

private:
    bool m_active;
    ConfigurationQuintor::KeyStateFunction m_previous;
};

} // namespace

HostFrame::HostFrame(const HostOptions& options)
    : wxFrame(nullptr, wxID_ANY, kDefaultTitle, wxDefaultPosition, wxSize(1000, 700)), m_options(options)
{
    m_panePanel = new wxPanel(this, wxID_ANY);
    CreateStatusBar(2);
    const int widths[] = {140, -1};
    SetStatusWidths(2, widths);
    SetStatusText("No result", FIELD_STATE);
    createMenus();

    m_settleTimer.SetOwner(this, ID_SETTLE_TIMER);
    m_watchTimer.SetOwner(this, ID_WATCH_TIMER);
    m_drainTimer.SetOwner(this, ID_DRAIN_TIMER);
    Bind(wxEVT_TIMER, &HostFrame::onSettleTimer, this, ID_SETTLE_TIMER);
    Bind(wxEVT_TIMER, &HostFrame::onWatchTimer, this, ID_WATCH_TIMER);
    Bind(wxEVT_TIMER, &HostFrame::onDrainTimer, this, ID_DRAIN_TIMER);
    Bind(wxEVT_CLOSE_WINDOW, &HostFrame::onClose, this);
}

void HostFrame::createMenus()
{
    // The library lists its export commands in no menu of its own: the application offers them.
    // The items get ids of their own: the pane's toolbar and menus use fixed ids from 6000 up, and
    // their update events rise to this window.
    auto* file = new wxMenu;
    m_exportHtmlId = file->Append(wxID_ANY, "Export as &HTML...", "Save the view's rows as an HTML table")->GetId();
    m_exportCsvId =
        file->Append(wxID_ANY, "Export as &CSV...", "Save the view's rows as comma-separated values")->GetId();
    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    SetMenuBar(bar);
    for (const int id : {m_exportHtmlId, m_exportCsvId}) {
        Bind(wxEVT_MENU, &HostFrame::onExportMenu, this, id);
        Bind(wxEVT_UPDATE_UI, &HostFrame::onUpdateExportMenu, this, id);
    }
}

HostFrame::~HostFrame()
{
    m_settleTimer.Stop();
    m_watchTimer.Stop();
    m_drainTimer.Stop();
    // Before the base class destroys the pane's windows: the pane and its tasks go first.
    releaseAll();
}

bool HostFrame::open(std::wstring& error)
{
    error.clear();
    if (m_manager || m_closing || !m_results.empty()) {
        error = L"the window has already opened its results";
        return false;
    }
    std::wstring sessionSource;
    sptr_t<stavro::SessionStorage> session;
    const bool ready =
        openResults(error) && (session = makeHostSession(m_options, sessionSource, error)) &&
        settleSessionTarget(session, m_results, error) && checkTarget(getSessionCallsitePath(session), error) &&
        checkSessionMetrics(session, sessionSource, error) && initConfiguration(session, sessionSource, error);
    if (!ready) {
        releaseAll();
        return false;
    }
    m_target = getSessionCallsitePath(session);
    m_pane = m_manager->createPane(m_panePanel, sptr_t<stavro::ISessionStorageAccessor>(session), kPaneName);
    if (!m_pane) {
        error = L"the library made no pane";
        releaseAll();
        return false;
    }
    SetStatusText("Session: " + toWx(sessionSource), FIELD_MESSAGE);
    m_configuration->fillPane(m_pane);
    showPane();
    if (m_options.isUnattended()) {
        m_watchWaited = 0;
        m_watchTimer.Start(kWatchPollMs);
    }
    // A pane that is already final (no task was needed) would send no further notice.
    onPaneStateChanged(m_pane);
    return true;
}

bool HostFrame::openResults(std::wstring& error)
{
    if (m_options.resultDirs.empty()) {
        error = L"no result directory given";
        return false;
    }
    for (const std::wstring& dir : m_options.resultDirs) {
        std::wstring why;
        if (!checkResultFolder(dir, why)) {
            error = L"cannot open the result " + dir + L": " + why;
            return false;
        }
        std::unique_ptr<tarn_1_18::Result> result;
        const tarn_1_18::status_t status = tarn_1_18::Result::open(dir, result);
        if (status != tarn_1_18::TN_OK || !result) {
            error = L"cannot open the result " + dir + L": " + describeResultOpenFailure(dir, status);
            return false;
        }
        m_results.push_back(std::move(result));
    }
    return true;
}

bool HostFrame::checkTarget(const std::wstring& target, std::wstring& error) const
{
    // The configuration's own failure text is generic; asking the provider here names the cause.
    for (const auto& result : m_results) {
        sptr_t<quor4_2::ITarget> probe;
        const int code =
            quor4_2::createQUORPerfFactory()->createTarget(probe, target.c_str(), nullptr, L"", nullptr, result.get());
        if (code == quor4_2::QR_RESULT_DAMAGED) {
            error = L"cannot read the result " + result->getDirectory() +
                    L": result.db is damaged; make it again with brisel-make-result";
            return false;
        }
        std::wstring why = quor4_2::describeResultCode(code);
        if (quor4_2::isSuccess(code) && probe) {
            // A place that lies in no function names nothing to show, just as an unknown binary.
            const wchar_t* kind = probe->getTypeName();
            sptr_t<quor4_2::IFunctionInstance> instance;
            if (!kind || std::wcscmp(kind, quor4_2::kCodeLocationTargetType) != 0 ||
                (quor4_2::isSuccess(probe->getFunctionInstance(instance)) && instance))
                continue;
            why = L"the address lies outside every function of that binary";
        }
        error = L"the result " + result->getDirectory() + L" has no target \"" + target + L"\": " + why;
        if (target.compare(0, 9, L"function:") == 0)
            error += L" (a function is named as objdump -C prints it, without a symbol version: \"main\", "
                     L"\"memcpy\", C++ functions with their parameter list, \"ns::f(int)\")";
        return false;
    }
    return true;
}

bool HostFrame::checkSessionMetrics(const sptr_t<stavro::SessionStorage>& session, const std::wstring& sessionSource,
                                    std::wstring& error) const
{
    // The view leaves out metrics that no result has and, with none left, fails without saying
    // why: a session that names them is refused here, naming them. The list is read where the
    // view reads it: the viewpoint's storage, else the common "grid" storage.
    std::wstring listedIn;
    for (const std::wstring& name : {m_options.viewpoint, std::wstring(L"grid")}) {
        const sptr_t<stavro::IPropertyStorage> storage = session->getStorage(name);
        const olmix2::variant_t value =
            storage ? storage->getValue(L"metrics", olmix2::variant_t()) : olmix2::variant_t();
        if (value.toWString().empty())
            continue;
        listedIn = L"the session's [" + name + L"] metrics (" + sessionSource + L")";
        if (!value.wide()) {
            error = listedIn + L" holds the number " + value.toWString() +
                    L", not a list of metric names (write e.g. metrics=CPUTime;SampleCount)";
            return false;
        }
        break;
    }
    if (listedIn.empty())
        return true;
    vantri_1_4::StorageParser parser;
    parser.setViewpointStorage(session->getStorage(m_options.viewpoint));
    parser.setCommonViewpointStorage(session->getStorage(L"grid"));
    for (const auto& result : m_results)
        parser.addResult(result.get());
    parser.load(m_options.viewpoint, m_results.size() > 1);
    const std::vector<std::wstring>& unknown = parser.getUnknownMetrics();
    if (unknown.empty())
        return true;
    error = listedIn + L" names metrics that the result does not have:";
    for (std::size_t i = 0; i < unknown.size(); ++i)
        error += (i ? L", \"" : L" \"") + unknown[i] + L"\"";
    error += L". It has:";
    std::vector<std::wstring> known;
    for (const auto& result : m_results)
        for (const tarn_1_18::Metric& metric : result->getMetrics())
            if (std::find(known.begin(), known.end(), metric.path) == known.end())
                known.push_back(metric.path);
    for (std::size_t i = 0; i < known.size(); ++i)
        error += (i ? L", " : L" ") + known[i];
    return false;
}

void HostFrame::createManager()
{
    m_manager = brisel_2_9::Manager::createManager(this);
    for (const auto& result : m_results) {
        TV_2_8::ObjectPtr<TV_2_8::ISearchManipulator> manipulator = TV_2_8::createSearchManipulator();
        if (manipulator)
            if (TV_2_8::ObjectPtr<TV_2_8::IEditableSearchDirContainer> dirs = manipulator->getSearchDirContainer())
                for (const std::wstring& dir : m_options.searchDirs)
                    dirs->addDirectory(0, dir.c_str(), 0, 0);
        m_manager->addResult(result.get(), manipulator);
        m_manager->setResultDescriptor(result.get(), vantri_1_4::ResultDescriptor(result->getDisplayName()));
    }

    // Connected before any pane exists: the help keyword arrives during the first load.
    m_runner = std::make_unique<TaskRunner>(*m_manager);
    m_runner->onPaneStateChanged = [this](sptr_t<Pane> pane) { onPaneStateChanged(pane); };
    m_runner->onActivationRequested = [this](sptr_t<Pane>) { Raise(); };
    m_runner->onCloseRequested = [this](sptr_t<Pane> pane) {
        if (pane == m_pane)
            Close();
    };
    m_runner->onHelpKeyword = [this](sptr_t<Pane>, const std::wstring& keyword) {
        if (!m_errorShown)
            SetStatusText("Help keyword: " + toWx(keyword), FIELD_MESSAGE);
    };
    m_runner->onEditorRequested = [this](const std::wstring& file, unsigned row) {
        // The demo has no editor of its own: it says what it would open. Grid rows count from 0,
        // a source view's lines from 1.
        std::cout << "brisel-host: would open " << utf16_to_utf8(file) << " at line " << (std::uint64_t(row) + 1)
                  << std::endl;
        if (!m_errorShown)
            SetStatusText(wxString::Format("Editor requested: %s, row %u", toWx(file), row), FIELD_MESSAGE);
    };
    m_runner->onError = [this](const std::wstring& message) { showError(toWx(message)); };
}

bool HostFrame::initConfiguration(const sptr_t<stavro::SessionStorage>& session, const std::wstring& sessionSource,
                                  std::wstring& error)
{
    createManager();
    m_configuration = m_manager->createConfigurationQuintor();
    if (!m_configuration) {
        error = L"the library made no configuration";
        return false;
    }
    brisel_2_9::init_result_t result;
    {
        KeyStateOverride ctrl(m_options.assembly);
        result = m_configuration->init(sptr_t<stavro::ISessionStorageAccessor>(session), m_options.viewpoint.c_str(),
                                       false, brisel_2_9::DoiDescriptor(), brisel_2_9::path_mapping_t(), nullptr);
    }
    if (result == brisel_2_9::init_success)
        return true;
    const wchar_t* why = m_configuration->getLastError();
    error = L"the view for \"" + getSessionCallsitePath(session) + L"\" could not be set up (session: " +
            sessionSource + L")";
    if (why && *why)
        error += std::wstring(L": ") + why;
    return false;
}

int HostFrame::getPaneState() const
{
    return m_pane ? m_pane->getState() : -1;
}

wxString HostFrame::getStateText() const
{
    return GetStatusBar() ? GetStatusBar()->GetStatusText(FIELD_STATE) : wxString();
}

wxString HostFrame::getMessageText() const
{
    return GetStatusBar() ? GetStatusBar()->GetStatusText(FIELD_MESSAGE) : wxString();
}

void HostFrame::showPane()
{
    if (!m_pane)
        return;
    // The title lives in a buffer that the next request of any pane overwrites: copy it now.
    const wchar_t* title = m_pane->getTitle();
    SetTitle(title && *title ? wxString(title) : kDefaultTitle);
    SetStatusText(stateText(m_pane->getState()), FIELD_STATE);
    if (const sptr_t<brisel_2_9::Picture> icon = m_pane->getIcon(); icon && icon->getBitmap().IsOk()) {
        wxIcon frameIcon;
        frameIcon.CopyFromBitmap(icon->getBitmap());
        SetIcon(frameIcon);
    }
}

void HostFrame::showError(const wxString& text)
{
    showMessage("Error: ", text);
}

void HostFrame::showMessage(const wxString& kind, const wxString& text)
{
    m_errorShown = true;
    SetStatusText(kind + text, FIELD_MESSAGE);
    std::cerr << "brisel-host: " << text.utf8_string() << std::endl;
}

void HostFrame::onPaneStateChanged(sptr_t<Pane> pane)
{
    if (!m_pane || pane != m_pane || m_closing)
        return;
    showPane();
    if (m_options.isUnattended() && answerSourceQuestion())
        return;
    // A question for a missing file ends the load in a message; the view comes once the user has
    // answered, and only then is the file it shows known.
    if (m_pane->getState() == brisel_2_9::PANE_STATE_READY && !m_sourceChecked) {
        m_sourceChecked = true;
        if (!m_sourceNotFound.empty())
            showMessage("Note: ", toWx(m_sourceWhyNoFile + L": the view shows the text the result stores"));
        checkShownSource();
    }
    if (m_loaded || !isFinalState(m_pane->getState()))
        return;
    m_loaded = true;
    // What went wrong reaches a terminal as well as the window.
    if (m_pane->getState() == brisel_2_9::PANE_STATE_MESSAGE) {
        // The pane then calls the file skipped, which nobody did: the run says which file it
        // answered for and why there was none to show.
        if (!m_sourceNotFound.empty())
            showError(toWx(m_sourceWhyNoFile + (storesTextOf(m_results, m_sourceNotFound)
                                                    ? std::wstring()
                                                    : L", and the result stores no text of it")));
        const std::wstring message = paneMessageText(m_pane);
        if (!message.empty())
            std::cerr << "brisel-host: the pane shows: " << utf16_to_utf8(message) << std::endl;
    }
    if (m_options.isUnattended())
        settleThenFinish();
}

bool HostFrame::answerSourceQuestion()
{
    const sptr_t<brisel_2_9::PaneImpl> impl = brisel_2_9::toPaneImpl(m_pane);
    const sptr_t<vantri_1_4::IGUITask> task =
        impl && impl->getState() == brisel_2_9::PANE_STATE_MESSAGE ? impl->getFileSearchTask() : nullptr;
    const sptr_t<brisel_2_9::TaskFileSearch> question(dynamic_cast<brisel_2_9::TaskFileSearch*>(task.get()));
    if (!question || question->getKind() != brisel_2_9::FILE_KIND_SOURCE || !question->getPanel() ||
        question->isAnswered())
        return false;
    // Not inside the signal of the pane that has just shown the question.
    CallAfter([this, question] {
        if (m_closing || question->isAnswered())
            return;
        m_sourceNotFound = question->getFileName();
        m_sourceWhyNoFile = whyNoSourceFile(*question);
        question->applyUserChoice(); // no file, no assembly view
    });
    return true;
}

void HostFrame::checkShownSource()
{
    // The file the view reads from disk is known only now: lines past its end have no row, so
    // their numbers would be left out without a word.
    const sptr_t<brisel_2_9::PaneImpl> impl = brisel_2_9::toPaneImpl(m_pane);
    auto* view = impl ? dynamic_cast<brisel_2_9::SubPaneSource*>(impl->getActiveSubPane()) : nullptr;
    if (!view)
        return;
    const int rows = view->getSourceModel().getDataRowCount();
    const ShownLines lines = checkShownLines(
        m_results, m_target, ShownSource{view->getSourceFile(), static_cast<std::uint64_t>(std::max(0, rows))});
    if (lines.pastTheEnd.empty()) {
        if (!lines.changed.empty())
            showMessage("Warning: ", toWx(lines.changed + L": the numbers may stand beside other lines than those "
                                                          L"they were measured on"));
        return;
    }
    std::wstring text;
    for (const std::wstring& part : lines.pastTheEnd)
        text += (text.empty() ? L"" : L"; ") + part;
    showError(toWx(text));
    if (m_options.isUnattended())
        m_exitCode = HOST_EXIT_OPEN_FAILED;
}

void HostFrame::settleThenFinish()
{
    m_watchTimer.Stop();
    // Let the pane's windows lay out and paint before the picture is taken.
    Layout();
    Refresh();
    Update();
    m_settleTimer.StartOnce(kSettleMs);
}

void HostFrame::onSettleTimer(wxTimerEvent&)
{
    finishUnattended();
}

void HostFrame::onWatchTimer(wxTimerEvent&)
{
    m_watchWaited += kWatchPollMs;
    if (m_loaded || m_closing || m_unattendedDone) {
        m_watchTimer.Stop();
        return;
    }
    if (m_pane && isFinalState(m_pane->getState())) {
        onPaneStateChanged(m_pane);
        return;
    }
    // Every task the pane published has run its last step, yet the pane is not final: nothing
    // more will happen, so waiting longer would only delay the same picture.
    if (m_runner && m_runner->pendingTasks() == 0) {
        giveUp(wxString::Format("the load ended, but the pane stays in state %d (%s)", getPaneState(),
                                stateText(getPaneState())));
        return;
    }
    if (m_watchWaited >= kLoadDeadlineMs)
        giveUp(wxString::Format("the pane did not finish loading within %ld s", kLoadDeadlineMs / 1000));
}

void HostFrame::giveUp(const wxString& why)
{
    showError(why);
    m_exitCode = HOST_EXIT_INCOMPLETE;
    settleThenFinish();
}

void HostFrame::finishUnattended()
{
    if (m_unattendedDone || m_closing)
        return;
    m_unattendedDone = true;
    const int state = getPaneState();
    std::cout << "brisel-host: \"" << GetTitle().utf8_string() << "\", pane state " << state << " ("
              << stateText(state).utf8_string() << ")" << std::endl;
    if (!m_options.exportFile.empty()) {
        std::wstring error;
        if (exportForScript(error)) {
            std::cout << "brisel-host: exported to " << utf16_to_utf8(m_options.exportFile) << std::endl;
        } else {
            showError(toWx(L"cannot export to " + m_options.exportFile + L": " + error));
            if (m_exitCode == HOST_EXIT_OK)
                m_exitCode = HOST_EXIT_EXPORT_FAILED;
        }
    }
    if (!m_options.screenshotFile.empty()) {
        std::wstring error;
        if (saveScreenshot(error)) {
            std::cout << "brisel-host: screenshot saved to " << utf16_to_utf8(m_options.screenshotFile) << std::endl;
        } else {
            showError(toWx(error));
            m_exitCode = HOST_EXIT_INCOMPLETE;
        }
    }
    Close();
}

void HostFrame::onExportMenu(wxCommandEvent& event)
{
    sendToView(event.GetId() == m_exportHtmlId ? brisel_2_9::ID_EXPORT_HTML : brisel_2_9::ID_EXPORT_CSV);
}

void HostFrame::onUpdateExportMenu(wxUpdateUIEvent& event)
{
    const sptr_t<brisel_2_9::PaneImpl> impl = brisel_2_9::toPaneImpl(m_pane);
    event.Enable(!m_closing && getPaneState() == brisel_2_9::PANE_STATE_READY && impl &&
                 dynamic_cast<SubPaneTabular*>(impl->getActiveSubPane()));
}

bool HostFrame::sendToView(int command)
{
    const sptr_t<brisel_2_9::PaneImpl> impl = brisel_2_9::toPaneImpl(m_pane);
    brisel_2_9::SubPaneBase* view = impl && !m_closing ? impl->getActiveSubPane() : nullptr;
    if (!view)
        return false;
    wxCommandEvent event(wxEVT_MENU, command);
    event.SetEventObject(view);
    view->ProcessWindowEvent(event);
    return true;
}

bool HostFrame::exportForScript(std::wstring& error)
{
    if (getPaneState() != brisel_2_9::PANE_STATE_READY) {
        const std::wstring message = m_pane ? paneMessageText(m_pane) : std::wstring();
        error = L"the pane shows no view" + (message.empty() ? std::wstring() : L" (it shows: " + message + L")");
        return false;
    }
    const int command =
        exportFormatOf(m_options.exportFile) == EXPORT_HTML ? brisel_2_9::ID_EXPORT_HTML : brisel_2_9::ID_EXPORT_CSV;
    ScriptedExport scripted(m_options.exportFile);
    if (!sendToView(command) || !scripted.asked()) {
        error = L"the pane shows no view that can be exported";
        return false;
    }
    if (scripted.failure().empty())
        return true;
    // The folder or file that stands in the way, named, says more than the save's own reason.
    const std::wstring why = whyNotWritable(m_options.exportFile);
    error = why.empty() ? scripted.failure() : why;
    return false;
}

bool HostFrame::saveScreenshot(std::wstring& error)
{
    Update();
    const wxRect rect = GetScreenRect();
    if (rect.IsEmpty()) {
        error = L"the window has no area to take a picture of";
        return false;
    }
    wxBitmap bitmap(rect.GetWidth(), rect.GetHeight(), 24);
    {
        wxScreenDC screen;
        wxMemoryDC memory(bitmap);
        if (!memory.Blit(0, 0, rect.GetWidth(), rect.GetHeight(), &screen, rect.GetX(), rect.GetY())) {
            error = L"could not copy the window's picture from the screen";
            return false;
        }
    }
    if (!bitmap.SaveFile(toWx(m_options.screenshotFile), wxBITMAP_TYPE_PNG)) {
        error = L"could not write the screenshot " + m_options.screenshotFile;
        return false;
    }
    return true;
}

void HostFrame::onClose(wxCloseEvent& event)
{
    if (!m_closing)
        beginShutdown();
    if (event.CanVeto() && hasPendingTasks()) {
        // The steps of the cancelled tasks still have to run (each as a no-op) before what they
        // point at can go; waiting for them here would block the event loop that runs them.
        event.Veto();
        if (!m_drainTimer.IsRunning()) {
            Hide();
            m_drainWaited = 0;
            m_drainTimer.Start(kDrainPollMs);
        }
        return;
    }
    finishClose();
}

void HostFrame::beginShutdown()
{
    m_closing = true;
    m_settleTimer.Stop();
    m_watchTimer.Stop();
    if (m_manager && m_pane)
        m_manager->deletePane(m_pane);
    SetStatusText(stateText(brisel_2_9::PANE_STATE_CLOSING), FIELD_STATE);
}

void HostFrame::onDrainTimer(wxTimerEvent&)
{
    m_drainWaited += kDrainPollMs;
    if (hasPendingTasks() && m_drainWaited < kDrainLimitMs)
        return;
    finishClose();
}

void HostFrame::finishClose()
{
    m_drainTimer.Stop();
    releaseAll();
    if (onFinished) {
        const auto finished = std::move(onFinished);
        onFinished = nullptr;
        finished(m_exitCode);
    }
    Destroy();
}

void HostFrame::releaseAll()
{
    if (m_manager && m_pane)
        m_manager->deletePane(m_pane);
    // The runner first: its service thread may still hold a task that points at the rest.
    m_runner.reset();
    m_pane.reset();
    m_configuration.reset();
    m_manager.reset();
    // The library leaves the pane's windows to the host, and its view reads the results while it
    // paints: the windows go before the results do.
    if (m_panePanel)
        m_panePanel->DestroyChildren();
    // The manager never owned the results; nothing refers to them any more.
    m_results.clear();
}

} // namespace brisel_host
