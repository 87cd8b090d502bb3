// The two callbacks a configuration registers with the file finder while its pane loads: one
// picks among the files the finder found, the other is told that nothing usable was found and
// asks the user. Both are members of the configuration and are called on the finder's thread.
#pragma once

#include <mutex>
#include <string>

#include "core/sptr.h"
#include "filesearch/file_kind.h"
#include "trovel/file_finder.h"

class wxWindow;

namespace brisel_2_9 {

class ConfigurationBase;
class TaskFileSearch;

class FilesFoundCallback : public TV_2_8::IFilesFoundCallback {
public:
    FilesFoundCallback() = default;

    TV_2_8::ObjectPtr<TV_2_8::IValidFile> onModuleFound(const wchar_t* name,
                                                        TV_2_8::IValidFileIterator* found) override;
    TV_2_8::ObjectPtr<TV_2_8::IValidFile> onSymbolFound(const wchar_t* name, const wchar_t* second,
                                                        const wchar_t* third,
                                                        TV_2_8::IValidFileIterator* found) override;
    TV_2_8::ObjectPtr<TV_2_8::IValidFile> onSourceFound(const wchar_t* name, const wchar_t* second,
                                                        const wchar_t* third,
                                                        TV_2_8::IValidFileIterator* found) override;

    // While true (Shift was held at initialisation) no found file is taken: the user is asked.
    bool m_forceAsk = false;

private:
    TV_2_8::ObjectPtr<TV_2_8::IValidFile> choose(TV_2_8::IValidFileIterator* found);
};

class FileSearchCallback : public TV_2_8::INoFilesFoundCallback {
public:
    FileSearchCallback();
    // A copy (a cloned configuration's) takes the settings, never the question being asked.
    FileSearchCallback(const FileSearchCallback& other);
    FileSearchCallback& operator=(const FileSearchCallback& other);
    ~FileSearchCallback() override;

    // The configuration is the one that owns this callback: a plain pointer, since the callback is
    // a member of it and cannot outlive it.
    void setContext(ConfigurationBase* configuration, wxWindow* dialogParent,
                    TV_2_8::ObjectPtr<TV_2_8::IEditableSearchDirContainer> searchDirectories,
                    TV_2_8::ObjectPtr<TV_2_8::ISearchHistory> searchHistory);

    TV_2_8::ObjectPtr<TV_2_8::IValidFile> onModuleNotFound(const wchar_t* name, TV_2_8::IFileValidator* validator,
                                                           TV_2_8::IInvalidFileIterator* invalid,
                                                           TV_2_8::IValidFileIterator* valid) override;
    TV_2_8::ObjectPtr<TV_2_8::IValidFile> onSymbolNotFound(const wchar_t* name, const wchar_t* second,
                                                           const wchar_t* third, TV_2_8::IFileValidator* validator,
                                                           TV_2_8::IInvalidFileIterator* invalid,
                                                           TV_2_8::IValidFileIterator* valid) override;
    TV_2_8::ObjectPtr<TV_2_8::IValidFile> onSourceNotFound(const wchar_t* name, const wchar_t* second,
                                                           const wchar_t* third, TV_2_8::IFileValidator* validator,
                                                           TV_2_8::IInvalidFileIterator* invalid,
                                                           TV_2_8::IValidFileIterator* valid) override;

    // Asks the user for the missing file in the configuration's pane and waits for the answer (on
    // the GUI thread in a nested event loop); null when none was chosen or the question was
    // cancelled.
    virtual TV_2_8::ObjectPtr<TV_2_8::IValidFile> askUser(const wchar_t* name, TV_2_8::IFileValidator* validator,
                                                          TV_2_8::IInvalidFileIterator* invalid,
                                                          TV_2_8::IValidFileIterator* valid, int fileType,
                                                          const std::wstring& message, file_kind_t kind);

    ConfigurationBase* getConfiguration() const { return m_configuration; }
    wxWindow* getDialogParent() const { return m_dialogParent; }

    // Any thread: cancels the question being asked, if any (the configuration was cancelled).
    void cancelQuestion();

    // The last question's show-assembly answer (true until a question was answered otherwise).
    bool m_showAssembly = true;
    // What the user answered to the question for the source file, when one was asked: skipped it
    // (no file, no assembly view), or chose this file. A source view that cannot be shown says
    // which of them it was.
    bool m_sourceSkipped = false;
    std::wstring m_chosenSourceFile;
    // The user asked for the assembly view at the question for the source file: the source view
    // is not shown then, not even from the text the result stores.
    bool m_assemblyInsteadOfSource = false;

private:
    // Asks for a missing file of the finder's type and records the user's choice in the history.
    TV_2_8::ObjectPtr<TV_2_8::IValidFile> askAndRecord(const wchar_t* name, const wchar_t* second, const wchar_t* third,
                                                       TV_2_8::IFileValidator* validator,
                                                       TV_2_8::IInvalidFileIterator* invalid,
                                                       TV_2_8::IValidFileIterator* valid, int fileType);

    ConfigurationBase* m_configuration = nullptr;
    TV_2_8::ObjectPtr<TV_2_8::IEditableSearchDirContainer> m_searchDirectories;
    TV_2_8::ObjectPtr<TV_2_8::ISearchHistory> m_searchHistory;
    wxWindow* m_dialogParent = nullptr;
    // The question askUser waits for, so that cancelling the configuration ends the wait.
    std::mutex m_questionMutex;
    sptr_t<TaskFileSearch> m_question;
};

} // namespace brisel_2_9
