#include "filesearch/task_file_search.h"

#include <condition_variable>
#include <mutex>
#include <sstream>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/thread.h>

#include "configuration/configuration.h"
#include "configuration/configuration_data.h"
#include "core/debug_log.h"
#include "core/messages.h"
#include "filesearch/file_search_panel.h"
#include "pane/manager.h"
#include "pane/pane_impl.h"
#include "vantri/picture.h"

namespace brisel_2_9 {

using TV_2_8::ObjectPtr;

namespace {

const std::wstring kSearchKeyPrefix = L"brl_search_";
const std::wstring kKindPrefixes[] = {L"src:", L"bin:", L"sym:"};

std::wstring text(const wchar_t* s)
{
    return s ? std::wstring(s) : std::wstring();
}

} // namespace

struct TaskFileSearchState {
    TaskFileSearchState(const wchar_t* fileName_, TV_2_8::IFileValidator* validator_,
                        TV_2_8::IInvalidFileIterator* invalidFiles_, TV_2_8::IValidFileIterator* validFiles_,
                        const std::wstring& message_, file_kind_t kind_, sptr_t<PaneImpl> pane_, bool waitOnCondition_)
        : fileName(text(fileName_)), validator(validator_), invalidFiles(invalidFiles_), validFiles(validFiles_),
          message(message_), kind(kind_), waitOnCondition(waitOnCondition_), pane(std::move(pane_))
    {
    }

    const std::wstring fileName;
    const ObjectPtr<TV_2_8::IFileValidator> validator;
    const ObjectPtr<TV_2_8::IInvalidFileIterator> invalidFiles;
    const ObjectPtr<TV_2_8::IValidFileIterator> validFiles;
    const std::wstring message;
    const file_kind_t kind;
    const bool waitOnCondition;

    // Guards everything below. Never held while the pane is called: the pane calls cancel under
    // its own task lock, so the two locks are only ever taken in that order.
    mutable std::recursive_mutex lock;
    std::condition_variable_any answerArrived;
    // Dropped on the GUI thread once the question is over, so that the pane is never released
    // last on the finder's thread.
    sptr_t<PaneImpl> pane;
    // For the log line of a question whose pane has been let go already.
    int configurationId = -1;
    // The waiter may go: the answer has been applied, or the question was cancelled.
    bool answered = false;
    // applyUserChoice has begun: no second answer, and a cancel meanwhile does not wake the waiter
    // before the pane work is done.
    bool applying = false;
    bool canceled = false;
    ObjectPtr<TV_2_8::IValidFile> validFile;
    bool addToSearchList = false;
    std::wstring searchDirectory;
    bool showAssembly = false;
    // GUI thread only: the nested loop while it runs, and the panel while it exists.
    wxEventLoopBase* eventLoop = nullptr;
    FileSearchPanel* panel = nullptr;
};

TaskFileSearch::TaskFileSearch(const wchar_t* fileName, TV_2_8::IFileValidator* validator,
                               TV_2_8::IInvalidFileIterator* invalidFiles, TV_2_8::IValidFileIterator* validFiles,
                               const std::wstring& message, file_kind_t kind, sptr_t<PaneImpl> pane,
                               bool waitOnCondition)
    : m_state(new TaskFileSearchState(fileName, validator, invalidFiles, validFiles, message, kind, std::move(pane),
                                      waitOnCondition))
{
}

TaskFileSearch::~TaskFileSearch() = default;

std::wstring TaskFileSearch::makeSearchKey(int kind, const std::wstring& paneTitle)
{
    std::wstring key = kSearchKeyPrefix;
    if (kind >= FILE_KIND_SOURCE && kind <= FILE_KIND_SYMBOL)
        key += kKindPrefixes[kind];
    return key + paneTitle;
}

void TaskFileSearch::cancel()
{
    bool applying = false;
    {
        std::lock_guard lock(m_state->lock);
        if (m_state->canceled)
            return;
        // Set before the waiter can wake, so that it reads a cancelled question.
        m_state->canceled = true;
        m_state->validFile.reset();
        applying = m_state->applying;
        // An answer being applied may already have switched the pane to the assembly view: the
        // flag then stays as the pane shows it, so that the load goes on with that view.
        if (!applying)
            m_state->showAssembly = false;
    }
    // An answer being applied signals once its pane work is done.
    if (!applying)
        signalAnswer();
}

bool TaskFileSearch::isCanceled()
{
    std::lock_guard lock(m_state->lock);
    return m_state->canceled;
}

bool TaskFileSearch::isAnswered() const
{
    std::lock_guard lock(m_state->lock);
    return m_state->answered || m_state->applying || m_state->canceled;
}

void TaskFileSearch::doTask()
{
    sptr_t<PaneImpl> pane;
    bool canceled = false;
    bool over = false;
    int configurationId = -1;
    {
        std::lock_guard lock(m_state->lock);
        pane = m_state->pane;
        canceled = m_state->canceled;
        over = m_state->answered || m_state->applying;
        configurationId = m_state->configurationId;
    }
    if (g_debugLog.isOn()) {
        if (pane) {
            if (const sptr_t<ConfigurationBase> configuration = pane->getConfiguration())
                configurationId = configuration->getInstanceId();
        }
        std::wostringstream line;
        line << L"[brisel] " << L"quintor configuration " << configurationId << L": TaskFileSearch::doTask() canceled="
             << (canceled ? 1 : 0) << std::endl;
        g_debugLog.write(line.str());
    }
    if (canceled || over)
        return;
    if (!pane || pane->getState() == PANE_STATE_CLOSING) {
        cancel(); // nobody will see the question
        return;
    }
    // A pane made without a window shows no panel; its state still says that it asks.
    FileSearchPanel* panel = nullptr;
    const pindar_1_0::InplaceControlParent parent = pane->getInplaceControlParent();
    if (parent.getWindow()) {
        panel = new FileSearchPanel(parent, sptr_t<TaskFileSearch>(this), m_state->kind);
        panel->update(m_state->fileName.c_str(), m_state->validator.get(), m_state->invalidFiles.get(),
                      m_state->validFiles.get());
        panel->SetLabel(makeSearchKey(m_state->kind, text(pane->getTitle())));
        std::lock_guard lock(m_state->lock);
        m_state->panel = panel;
    }
    pane->hideLastMessage(false);
    pane->showWarningPanel(m_state->message, panel);
}

sptr_t<PaneImpl> TaskFileSearch::getPane() const
{
    std::lock_guard lock(m_state->lock);
    return m_state->pane;
}

void TaskFileSearch::setShowAssembly(bool showAssembly)
{
    std::lock_guard lock(m_state->lock);
    if (!m_state->answered && !m_state->applying)
        m_state->showAssembly = showAssembly;
}

bool TaskFileSearch::getShowAssembly() const
{
    std::lock_guard lock(m_state->lock);
    return m_state->showAssembly;
}

void TaskFileSearch::setAddToSearchList(bool add)
{
    std::lock_guard lock(m_state->lock);
    if (!m_state->answered && !m_state->applying)
        m_state->addToSearchList = add;
}

bool TaskFileSearch::getAddToSearchList() const
{
    std::lock_guard lock(m_state->lock);
    return m_state->addToSearchList;
}

void TaskFileSearch::setValidFile(ObjectPtr<TV_2_8::IValidFile> file)
{
    ObjectPtr<TV_2_8::IValidFile> replaced;
    std::lock_guard lock(m_state->lock);
    if (!m_state->answered && !m_state->applying) {
        replaced = std::move(m_state->validFile);
        m_state->validFile = std::move(file);
    }
}

ObjectPtr<TV_2_8::IValidFile> TaskFileSearch::getValidFile() const
{
    std::lock_guard lock(m_state->lock);
    return m_state->validFile;
}

void TaskFileSearch::setSearchDirectory(const std::wstring& directory)
{
    std::lock_guard lock(m_state->lock);
    if (!m_state->answered && !m_state->applying)
        m_state->searchDirectory = directory;
}

std::wstring TaskFileSearch::getSearchDirectory() const
{
    std::lock_guard lock(m_state->lock);
    return m_state->searchDirectory;
}

const std::wstring& TaskFileSearch::getFileName() const
{
    return m_state->fileName;
}

const std::wstring& TaskFileSearch::getMessage() const
{
    return m_state->message;
}

file_kind_t TaskFileSearch::getKind() const
{
    return m_state->kind;
}

bool TaskFileSearch::waitsOnCondition() const
{
    return m_state->waitOnCondition;
}

FileSearchPanel* TaskFileSearch::getPanel() const
{
    std::lock_guard lock(m_state->lock);
    return m_state->panel;
}

void TaskFileSearch::detachPanel(const FileSearchPanel* panel)
{
    std::lock_guard lock(m_state->lock);
    if (m_state->panel == panel)
        m_state->panel = nullptr;
}

TaskFileSearch::Answer TaskFileSearch::getAnswer() const
{
    std::lock_guard lock(m_state->lock);
    Answer answer;
    answer.validFile = m_state->validFile;
    answer.addToSearchList = m_state->addToSearchList;
    answer.searchDirectory = m_state->searchDirectory;
    answer.showAssembly = m_state->showAssembly;
    answer.canceled = m_state->canceled;
    return answer;
}

void TaskFileSearch::applyUserChoice()
{
    // The pane's reference goes during the work below; the caller's may too.
    const sptr_t<TaskFileSearch> self(this);
    sptr_t<PaneImpl> pane;
    bool showAssembly = false;
    {
        std::lock_guard lock(m_state->lock);
        if (m_state->answered || m_state->applying || m_state->canceled)
            return; // a late answer, or one after the cancel
        m_state->applying = true;
        pane = m_state->pane;
        showAssembly = m_state->showAssembly;
    }
    if (pane) {
        // Compare first: the pane may hold a newer question by now, which must stay.
        pane->clearFileSearchTask(this);
        if (showAssembly) {
            showAssemblyInstead(pane);
        } else if (pane->getState() != PANE_STATE_CLOSING) {
            pane->popMessage();          // the question
            pane->hideLastMessage(true); // the loading message, hidden while the question was shown
        }
    }
    signalAnswer();
}

void TaskFileSearch::signalAnswer()
{
    {
        std::lock_guard lock(m_state->lock);
        m_state->answered = true;
    }
    m_state->answerArrived.notify_all();
    finish();
}

void TaskFileSearch::showAssemblyInstead(const sptr_t<PaneImpl>& pane)
{
    const sptr_t<ConfigurationBase> configuration = pane->getConfiguration();
    if (configuration && configuration->getDataDerived())
        configuration->getDataDerived()->updateDesc([](PaneContentDesc& desc) { desc.setMode(MODE_ASSEMBLY); });
    Manager* manager = pane->getManager();
    sptr_t<PaneImpl> target = pane;
    const sptr_t<PaneImpl> other =
        manager && configuration ? toPaneImpl(manager->findPane(configuration)) : sptr_t<PaneImpl>();
    if (other && other != pane) {
        // Another pane already shows this assembly: the load goes on there, and this pane goes.
        pane->moveLoadTaskTo(other);
        manager->m_paneActivationRequested.emit(sptr_t<Pane>(other));
        manager->m_paneCloseRequested.emit(sptr_t<Pane>(pane));
        target = other;
        {
            std::lock_guard lock(m_state->lock);
            m_state->pane = other;
        }
        configuration->setAssociatedPane(other);
        // The pane that runs the load shows its configuration, so that closing it breaks the
        // pane <-> configuration link of this load too.
        other->setConfiguration(configuration);
        other->switchToMessageMode();
    } else {
        pane->popMessage(); // the question
        pane->popMessage(); // the hidden loading message
    }
    // Signals went to the host above: a pane it closed meanwhile is left alone.
    if (target->getState() == PANE_STATE_CLOSING)
        return;
    // A pane without a window shows nothing, so it loads no picture either.
    const bool hasWindow = target->getInplaceControlParent().getWindow() != nullptr;
    target->addTextMessage(hasWindow ? vantri_1_4::getCommonPicture(L"bitmap-inplace-warn-24x24") : nullptr,
                           brisel_2_9::getMessage(L"sourceFileMissedText"), m_state->fileName);
    target->showLoadingMessage();
    if (target->getState() == PANE_STATE_CLOSING)
        return;
    if (Manager* targetManager = target->getManager())
        targetManager->m_paneStateChanged.emit(sptr_t<Pane>(target));
}

void TaskFileSearch::waitForAnswer()
{
    std::unique_lock lock(m_state->lock);
    if (m_state->waitOnCondition) {
        m_state->answerArrived.wait(lock, [this] { return m_state->answered; });
        return;
    }
    if (m_state->answered)
        return;
    wxAppConsole* app = wxAppConsole::GetInstance();
    wxAppTraits* traits = app ? app->GetTraits() : nullptr;
    std::unique_ptr<wxEventLoopBase> loop(traits ? traits->CreateEventLoop() : nullptr);
    if (!loop) {
        // No loop to run the question in: nobody could answer it.
        lock.unlock();
        cancel();
        return;
    }
    // The loop is run again until the answer is there: an answer that came before the loop
    // started, or an exit meant for another loop, must not leave the question open. The state
    // names the loop only while it runs, so that the answer exits a loop that is running.
    while (!m_state->answered) {
        m_state->eventLoop = loop.get();
        lock.unlock();
        loop->Run();
        lock.lock();
        m_state->eventLoop = nullptr;
    }
}

void TaskFileSearch::finish()
{
    // Without an application there is no GUI thread: the calling thread is the only one there is.
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (!app || wxThread::IsMain()) {
        finishOnGUIThread();
        return;
    }
    const sptr_t<TaskFileSearch> self(this);
    app->CallAfter([self] { self->finishOnGUIThread(); });
}

void TaskFileSearch::finishOnGUIThread()
{
    sptr_t<PaneImpl> pane;
    FileSearchPanel* panel = nullptr;
    wxEventLoopBase* loop = nullptr;
    {
        std::lock_guard lock(m_state->lock);
        pane = std::move(m_state->pane);
        panel = m_state->panel;
        loop = m_state->eventLoop;
    }
    if (pane) {
        if (const sptr_t<ConfigurationBase> configuration = pane->getConfiguration()) {
            std::lock_guard lock(m_state->lock);
            m_state->configurationId = configuration->getInstanceId();
        }
    }
    // The finder's validator and iterators are not used once the question is over.
    if (panel)
        panel->Disable();
    if (loop)
        loop->ScheduleExit(0);
    // The pane is released here, on the GUI thread.
}

} // namespace brisel_2_9
