// The form a pane shows while the file finder waits for a file it could not find: the missing
// file's name, a path to type, pick from the candidates or browse to (checked as it changes), a
// directory to add to the search list, and the answers OK, show assembly (source files), skip
// (symbol files) and close. TaskFileSearch creates it in the pane's in-place stack; GUI thread.
#pragma once

#include <functional>
#include <string>

#include <wx/panel.h>

#include "core/sptr.h"
#include "filesearch/file_kind.h"
#include "pindar/inplace_control_parent.h"
#include "trovel/file_finder.h"

class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

namespace brisel_2_9 {

class TaskFileSearch;

enum file_search_control_t {
    ID_PATH_COMBO = 6000,
    ID_BROWSE = 6001,
    ID_SHOW_ASSEMBLY = 6002,
    ID_SKIP = 6003,
    ID_CLOSE = 6004,
};

class FileSearchPanel : public wxPanel {
public:
    // What the browse button asks the file chooser for.
    struct FileChooserRequest {
        std::wstring title;
        std::wstring directory;
        std::wstring fileName;
        std::wstring filter;
        wxWindow* parent = nullptr;
    };
    // Answers the chosen path, or empty text when the user cancelled. By default the toolkit's
    // modal file selector; tests install their own.
    using FileChooser = std::function<std::wstring(const FileChooserRequest&)>;
    // An empty function restores the file selector; answers the chooser in use before.
    static FileChooser setFileChooser(FileChooser chooser);

    FileSearchPanel(const pindar_1_0::InplaceControlParent& parent, sptr_t<TaskFileSearch> task, file_kind_t kind);
    ~FileSearchPanel() override;

    // Called once, before the panel is shown: the missing file's name as the finder gave it, its
    // validator and the candidates (valid ones first, then the rejected ones).
    void update(const wchar_t* fileName, TV_2_8::IFileValidator* validator, TV_2_8::IInvalidFileIterator* invalid,
                TV_2_8::IValidFileIterator* valid);

    // The file the present path stands for; null when OK cannot send one.
    const TV_2_8::ObjectPtr<TV_2_8::IValidFile>& getValidFile() const { return m_validFile; }
    wxTextCtrl* getFileNameText() const { return m_fileNameText; }
    wxComboBox* getPathCombo() const { return m_pathCombo; }
    wxComboBox* getDirectoryCombo() const { return m_directoryCombo; }
    wxCheckBox* getAddToSearchListCheck() const { return m_addToSearchListCheck; }
    wxButton* getOkButton() const { return m_okButton; }
    wxPanel* getStatusPanel() const { return m_statusPanel; }
    wxStaticText* getStatusText() const { return m_statusText; }
    wxStaticBitmap* getStatusBitmap() const { return m_statusBitmap; }

private:
    void onPathChanged(wxCommandEvent& event);
    void onBrowse(wxCommandEvent& event);
    void onShowAssembly(wxCommandEvent& event);
    void onSkip(wxCommandEvent& event);
    void onClose(wxCommandEvent& event);
    void onOk(wxCommandEvent& event);
    void validatePath();
    void fillCandidates();
    // The question is over (answered or cancelled): the finder's objects are not used any more.
    bool isOver() const;

    wxBoxSizer* m_sizer = nullptr;
    wxTextCtrl* m_fileNameText = nullptr;
    wxComboBox* m_pathCombo = nullptr;
    wxPanel* m_statusPanel = nullptr;
    wxStaticBitmap* m_statusBitmap = nullptr;
    wxStaticText* m_statusText = nullptr;
    wxCheckBox* m_addToSearchListCheck = nullptr;
    wxComboBox* m_directoryCombo = nullptr;
    wxButton* m_okButton = nullptr;
    sptr_t<TaskFileSearch> m_task;
    std::wstring m_fileName;
    // Counted: the panel may outlive the finder's call, and the task keeps the finder's objects
    // alive for as long as it does.
    TV_2_8::ObjectPtr<TV_2_8::IFileValidator> m_validator;
    TV_2_8::ObjectPtr<TV_2_8::IValidFile> m_validFile;

    wxDECLARE_EVENT_TABLE();
};

} // namespace brisel_2_9
