#include "filesearch/file_finder_callbacks.h"

#include <wx/app.h>
#include <wx/thread.h>

#include "configuration/configuration.h"
#include "core/messages.h"
#include "core/path_utils.h"
#include "filesearch/task_file_search.h"
#include "pane/pane_impl.h"
#include "vantri/gui_task.h"

namespace brisel_2_9 {

using TV_2_8::ObjectPtr;

ObjectPtr<TV_2_8::IValidFile> FilesFoundCallback::choose(TV_2_8::IValidFileIterator* found)
{
    if (m_forceAsk || !found)
        return ObjectPtr<TV_2_8::IValidFile>();
    found->reset();
    return found->next();
}

ObjectPtr<TV_2_8::IValidFile> FilesFoundCallback::onModuleFound(const wchar_t*, TV_2_8::IValidFileIterator* found)
{
    return choose(found);
}

ObjectPtr<TV_2_8::IValidFile> FilesFoundCallback::onSymbolFound(const wchar_t*, const wchar_t*, const wchar_t*,
                                                                TV_2_8::IValidFileIterator* found)
{
    return choose(found);
}

ObjectPtr<TV_2_8::IValidFile> FilesFoundCallback::onSourceFound(const wchar_t*, const wchar_t*, const wchar_t*,
                                                                TV_2_8::IValidFileIterator* found)
{
    return choose(found);
}

namespace {

// Why the file asked for, found somewhere but there unreadable, could not be read (the finder's
// text), or empty when it was not rejected for that: the question then says that the file cannot
// be read, not that it cannot be found. Only a candidate of the asked-for file's name counts: an
// unreadable other file the finder lists (one the history names, say) is not the file asked for.
std::wstring unreadableReason(const wchar_t* name, TV_2_8::IInvalidFileIterator* invalid)
{
    if (!invalid || !name)
        return std::wstring();
    const std::wstring wanted = getFileName(name);
    std::wstring reason;
    invalid->reset();
    for (ObjectPtr<TV_2_8::IInvalidFile> file = invalid->next(); file && reason.empty(); file = invalid->next()) {
        const wchar_t* text = file->getStatusText();
        const wchar_t* path = file->getPath();
        if (file->getStatus() == TV_2_8::IInvalidFile::STATUS_UNREADABLE && text && path && getFileName(path) == wanted)
            reason = text;
    }
    invalid->reset();
    return reason;
}

} // namespace

FileSearchCallback::FileSearchCallback() = default;

FileSearchCallback::FileSearchCallback(const FileSearchCallback& other)
    : INoFilesFoundCallback(other), m_showAssembly(other.m_showAssembly), m_sourceSkipped(other.m_sourceSkipped),
      m_chosenSourceFile(other.m_chosenSourceFile), m_assemblyInsteadOfSource(other.m_assemblyInsteadOfSource),
      m_configuration(other.m_configuration), m_searchDirectories(other.m_searchDirectories),
      m_searchHistory(other.m_searchHistory), m_dialogParent(other.m_dialogParent)
{
}

FileSearchCallback& FileSearchCallback::operator=(const FileSearchCallback& other)
{
    if (this == &other)
        return *this;
    INoFilesFoundCallback::operator=(other);
    m_showAssembly = other.m_showAssembly;
    m_sourceSkipped = other.m_sourceSkipped;
    m_chosenSourceFile = other.m_chosenSourceFile;
    m_assemblyInsteadOfSource = other.m_assemblyInsteadOfSource;
    m_configuration = other.m_configuration;
    m_searchDirectories = other.m_searchDirectories;
    m_searchHistory = other.m_searchHistory;
    m_dialogParent = other.m_dialogParent;
    return *this;
}

FileSearchCallback::~FileSearchCallback() = default;

void FileSearchCallback::setContext(ConfigurationBase* configuration, wxWindow* dialogParent,
                                    ObjectPtr<TV_2_8::IEditableSearchDirContainer> searchDirectories,
                                    ObjectPtr<TV_2_8::ISearchHistory> searchHistory)
{
    m_configuration = configuration;
    m_dialogParent = dialogParent;
    m_searchDirectories = std::move(searchDirectories);
    m_searchHistory = std::move(searchHistory);
}

ObjectPtr<TV_2_8::IValidFile> FileSearchCallback::onModuleNotFound(const wchar_t* name,
                                                                   TV_2_8::IFileValidator* validator,
                                                                   TV_2_8::IInvalidFileIterator* invalid,
                                                                   TV_2_8::IValidFileIterator* valid)
{
    return askAndRecord(name, nullptr, nullptr, validator, invalid, valid, TV_2_8::FILE_TYPE_MODULE);
}

ObjectPtr<TV_2_8::IValidFile> FileSearchCallback::onSymbolNotFound(const wchar_t* name, const wchar_t* second,
                                                                   const wchar_t* third,
                                                                   TV_2_8::IFileValidator* validator,
                                                                   TV_2_8::IInvalidFileIterator* invalid,
                                                                   TV_2_8::IValidFileIterator* valid)
{
    return askAndRecord(name, second, third, validator, invalid, valid, TV_2_8::FILE_TYPE_SYMBOL);
}

ObjectPtr<TV_2_8::IValidFile> FileSearchCallback::onSourceNotFound(const wchar_t* name, const wchar_t* second,
                                                                   const wchar_t* third,
                                                                   TV_2_8::IFileValidator* validator,
                                                                   TV_2_8::IInvalidFileIterator* invalid,
                                                                   TV_2_8::IValidFileIterator* valid)
{
    return askAndRecord(name, second, third, validator, invalid, valid, TV_2_8::FILE_TYPE_SOURCE);
}

ObjectPtr<TV_2_8::IValidFile> FileSearchCallback::askAndRecord(const wchar_t* name, const wchar_t* second,
                                                               const wchar_t* third, TV_2_8::IFileValidator* validator,
                                                               TV_2_8::IInvalidFileIterator* invalid,
                                                               TV_2_8::IValidFileIterator* valid, int fileType)
{
    struct Kind {
        const wchar_t* messageKey;
        const wchar_t* unreadableKey;
        file_kind_t kind;
    };
    const Kind kind = fileType == TV_2_8::FILE_TYPE_MODULE
                          ? Kind{L"cannotFindModuleFileMessage", L"cannotReadModuleFileMessage", FILE_KIND_BINARY}
                      : fileType == TV_2_8::FILE_TYPE_SYMBOL
                          ? Kind{L"cannotFindSymbolFileMessage", L"cannotReadSymbolFileMessage", FILE_KIND_SYMBOL}
                          : Kind{L"cannotFindSourceFileMessage", L"cannotReadSourceFileMessage", FILE_KIND_SOURCE};
    const std::wstring reason = unreadableReason(name, invalid);
    const std::wstring message = reason.empty() ? getMessage(kind.messageKey) : getMessage(kind.unreadableKey, reason);
    ObjectPtr<TV_2_8::IValidFile> chosen = askUser(name, validator, invalid, valid, fileType, message, kind.kind);
    if (fileType == TV_2_8::FILE_TYPE_SOURCE) {
        const wchar_t* path = chosen ? chosen->getPath() : nullptr;
        m_chosenSourceFile = path ? path : L"";
        // A cancelled question was not skipped: nobody answered it.
        m_sourceSkipped = !chosen && !m_showAssembly && !(m_configuration && m_configuration->isCanceled());
        m_assemblyInsteadOfSource = !chosen && m_showAssembly;
    }
    if (!m_searchHistory || !chosen)
        return chosen;
    // The association answered is not kept.
    if (fileType == TV_2_8::FILE_TYPE_MODULE)
        m_searchHistory->addModuleAssociation(name, chosen->getPath());
    else if (fileType == TV_2_8::FILE_TYPE_SYMBOL)
        m_searchHistory->addSymbolAssociation(name, second, third, chosen->getPath());
    else
        m_searchHistory->addSourceAssociation(name, second, third, chosen->getPath());
    return chosen;
}

ObjectPtr<TV_2_8::IValidFile> FileSearchCallback::askUser(const wchar_t* name, TV_2_8::IFileValidator* validator,
                                                          TV_2_8::IInvalidFileIterator* invalid,
                                                          TV_2_8::IValidFileIterator* valid, int fileType,
                                                          const std::wstring& message, file_kind_t kind)
{
    const sptr_t<PaneImpl> pane = m_configuration ? m_configuration->getAssociatedPane() : sptr_t<PaneImpl>();
    // The finder may run on the GUI thread itself: the wait then keeps the GUI's events going.
    const bool onGUIThread = wxAppConsole::GetInstance() && wxThread::IsMain();
    const sptr_t<TaskFileSearch> task(
        new TaskFileSearch(name, validator, invalid, valid, message, kind, pane, !onGUIThread));
    if (pane)
        pane->setFileSearchTask(task, m_configuration);
    else
        task->cancel(); // no pane to ask in
    {
        std::lock_guard lock(m_questionMutex);
        m_question = task;
    }
    // Read after the question is known to cancelQuestion: a cancel that comes later reaches it.
    if (m_configuration && m_configuration->isCanceled())
        task->cancel();
    if (!task->isCanceled()) {
        // Nobody could answer a question that never reaches the GUI thread.
        if (!vantri_1_4::scheduleGUITask(task, -1))
            task->cancel();
        task->waitForAnswer();
    }
    {
        std::lock_guard lock(m_questionMutex);
        m_question.reset();
    }
    const TaskFileSearch::Answer answer = task->getAnswer();
    m_showAssembly = answer.showAssembly;
    if (answer.validFile && answer.addToSearchList && m_searchDirectories)
        m_searchDirectories->addDirectory(fileType, answer.searchDirectory.c_str(), 0, 0);
    return answer.validFile;
}

void FileSearchCallback::cancelQuestion()
{
    sptr_t<TaskFileSearch> question;
    {
        std::lock_guard lock(m_questionMutex);
        question = m_question;
    }
    if (question)
        question->cancel();
}

} // namespace brisel_2_9
