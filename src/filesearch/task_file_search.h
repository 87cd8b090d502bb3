// One question about a missing file, carried from the file finder's thread to the GUI thread and
// the user's answer back. FileSearchCallback::askUser creates it, registers it with the pane,
// schedules it and waits on it; its GUI step shows a FileSearchPanel in the pane, whose buttons
// store the answer and apply it. The pane cancels it when it closes or starts another load.
#pragma once

#include <memory>
#include <string>

#include "core/sptr.h"
#include "filesearch/file_kind.h"
#include "trovel/file_finder.h"
#include "vantri/gui_task.h"

namespace brisel_2_9 {

class FileSearchPanel;
class PaneImpl;
struct TaskFileSearchState;

class TaskFileSearch : public ref_counter_t<vantri_1_4::IGUITask> {
public:
    // What the waiter takes home, read at once under the task's lock.
    struct Answer {
        TV_2_8::ObjectPtr<TV_2_8::IValidFile> validFile;
        bool addToSearchList = false;
        std::wstring searchDirectory;
        bool showAssembly = false;
        bool canceled = false;
    };

    // The finder's validator and iterators are counted: the task keeps its own references, so
    // they live as long as the question's panel, not only as long as the finder's call.
    // waitOnCondition: the waiter is not the GUI thread and waits on a condition variable;
    // otherwise it is the GUI thread and runs a nested event loop.
    TaskFileSearch(const wchar_t* fileName, TV_2_8::IFileValidator* validator,
                   TV_2_8::IInvalidFileIterator* invalidFiles, TV_2_8::IValidFileIterator* validFiles,
                   const std::wstring& message, file_kind_t kind, sptr_t<PaneImpl> pane, bool waitOnCondition);
    TaskFileSearch(const TaskFileSearch&) = delete;
    TaskFileSearch& operator=(const TaskFileSearch&) = delete;

    // Any thread. Drops the answer and ends the wait; a cancelled question takes no answer.
    void cancel() override;
    bool isCanceled() override;
    // GUI thread: shows the question in the pane in place of its loading message.
    void doTask() override;

    // The answer, given by the panel on the GUI thread: the setters, then applyUserChoice. Once
    // the question is answered or cancelled the setters change nothing.
    sptr_t<PaneImpl> getPane() const;
    void setShowAssembly(bool showAssembly);
    bool getShowAssembly() const;
    void setAddToSearchList(bool add);
    bool getAddToSearchList() const;
    void setValidFile(TV_2_8::ObjectPtr<TV_2_8::IValidFile> file);
    TV_2_8::ObjectPtr<TV_2_8::IValidFile> getValidFile() const;
    void setSearchDirectory(const std::wstring& directory);
    std::wstring getSearchDirectory() const;
    // Updates the pane for the answer and wakes the waiter; only the first answer counts.
    void applyUserChoice();
    // Answered (or being answered) or cancelled: the panel neither validates nor answers any more.
    bool isAnswered() const;

    // The waiter: returns once the question is answered or cancelled.
    void waitForAnswer();
    Answer getAnswer() const;

    const std::wstring& getFileName() const;
    const std::wstring& getMessage() const;
    file_kind_t getKind() const;
    bool waitsOnCondition() const;
    // GUI thread: the panel showing the question, null before doTask and once it is destroyed.
    FileSearchPanel* getPanel() const;
    // The panel's destructor forgets itself here.
    void detachPanel(const FileSearchPanel* panel);

    // "brl_search_", the kind's prefix ("src:", "bin:", "sym:"; none for another value), the title.
    static std::wstring makeSearchKey(int kind, const std::wstring& paneTitle);

protected:
    ~TaskFileSearch() override;

private:
    void showAssemblyInstead(const sptr_t<PaneImpl>& pane);
    // The one step that lets the waiter go, in either wait mode: called once, by applyUserChoice
    // after its pane work or by cancel when no answer is being applied.
    void signalAnswer();
    // After the answer or the cancel: the GUI-thread side of ending the question.
    void finish();
    void finishOnGUIThread();

    std::unique_ptr<TaskFileSearchState> m_state;
};

} // namespace brisel_2_9
