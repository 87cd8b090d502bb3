#include "filesearch/file_search_panel.h"

#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/messages.h"
#include "core/path_utils.h"
#include "core/resources.h"
#include "filesearch/task_file_search.h"
#include "pane/manager.h"
#include "pane/pane_impl.h"

namespace brisel_2_9 {

using TV_2_8::ObjectPtr;

namespace {

// Light yellow behind the status mark and text.
const wxColour statusBackgroundColour(255, 255, 206, 255);
constexpr int kBorder = 5;
constexpr int kIndent = 8;
constexpr int kButtonGap = 20;
// The status text's wrap width while it has no width of its own yet.
constexpr int kDefaultWrapWidth = 100;

std::wstring text(const wchar_t* s)
{
    return s ? std::wstring(s) : std::wstring();
}

std::wstring selectFile(const FileSearchPanel::FileChooserRequest& request)
{
    return wxFileSelector(wxString(request.title), wxString(request.directory), wxString(request.fileName),
                          wxEmptyString, wxString(request.filter), 0, request.parent)
        .ToStdWstring();
}

// GUI thread only, like the panels that call it.
FileSearchPanel::FileChooser& fileChooser()
{
    static FileSearchPanel::FileChooser chooser = &selectFile;
    return chooser;
}

} // namespace

wxBEGIN_EVENT_TABLE(FileSearchPanel, wxPanel) EVT_TEXT(ID_PATH_COMBO, FileSearchPanel::onPathChanged)
    EVT_BUTTON(ID_BROWSE, FileSearchPanel::onBrowse) EVT_BUTTON(ID_SHOW_ASSEMBLY, FileSearchPanel::onShowAssembly)
        EVT_BUTTON(ID_SKIP, FileSearchPanel::onSkip) EVT_BUTTON(ID_CLOSE, FileSearchPanel::onClose)
            EVT_BUTTON(wxID_OK, FileSearchPanel::onOk) wxEND_EVENT_TABLE()

                FileSearchPanel::FileChooser FileSearchPanel::setFileChooser(FileChooser chooser)
{
    FileChooser previous = std::move(fileChooser());
    fileChooser() = chooser ? std::move(chooser) : FileChooser(&selectFile);
    return previous;
}

FileSearchPanel::FileSearchPanel(const pindar_1_0::InplaceControlParent& parent, sptr_t<TaskFileSearch> task,
                                 file_kind_t kind)
    : wxPanel(parent.getWindow(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE),
      m_task(std::move(task))
{
    const int width = parent.getWidth();
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    m_fileNameText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    m_fileNameText->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    sizer->Add(m_fileNameText, 0, wxEXPAND | wxALL, kBorder);

    auto* instruction = new wxStaticText(this, wxID_ANY, wxString(getMessage(L"specifyLocationText")));
    instruction->Wrap(width - 2 * kBorder);
    sizer->Add(instruction, 0, wxALL, kBorder);

    auto* pathRow = new wxBoxSizer(wxHORIZONTAL);
    auto* pathColumn = new wxBoxSizer(wxVERTICAL);

    auto* pathCombo =
        new wxComboBox(this, ID_PATH_COMBO, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0);
    pathColumn->Add(pathCombo, 0, wxEXPAND | wxALL, kBorder);

    m_statusPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_SIMPLE);
    m_statusPanel->SetBackgroundColour(statusBackgroundColour);
    auto* statusSizer = new wxBoxSizer(wxHORIZONTAL);
    m_statusPanel->SetSizer(statusSizer);
    m_statusBitmap = new wxStaticBitmap(m_statusPanel, wxID_ANY, loadBitmap(L"mark-error"));
    statusSizer->Add(m_statusBitmap, 0, wxALL, kBorder);
    m_statusText = new wxStaticText(m_statusPanel, wxID_ANY, wxS(" "));
    m_statusText->Wrap(kDefaultWrapWidth);
    m_statusText->SetBackgroundColour(statusBackgroundColour);
    statusSizer->Add(m_statusText, 1, wxALL | wxALIGN_CENTER, kBorder);
    pathColumn->Add(m_statusPanel, 1, wxEXPAND | wxALL, kBorder);

    m_addToSearchListCheck = new wxCheckBox(this, wxID_ANY, wxString(getMessage(L"addToSearchListText")));
    m_addToSearchListCheck->SetValue(true);
    pathColumn->Add(m_addToSearchListCheck, 0, wxALL, kBorder);

    auto* directoryRow = new wxBoxSizer(wxHORIZONTAL);
    directoryRow->Add(0, 0, 0, wxALL, kIndent);
    m_directoryCombo = new wxComboBox(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0);
    directoryRow->Add(m_directoryCombo, 1, wxEXPAND | wxALL, kBorder);
    pathColumn->Add(directoryRow, 1, wxEXPAND);

    pathRow->Add(pathColumn, 1, wxEXPAND);
    pathRow->Add(new wxButton(this, ID_BROWSE, wxString(getMessage(L"browseText"))), 0, wxALL, kBorder);
    sizer->Add(pathRow, 0, wxEXPAND);

    sizer->Add(0, kButtonGap, 0, 0);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    auto* okButton = new wxButton(this, wxID_OK, wxEmptyString); // the toolkit's own label for OK
    okButton->SetDefault();
    buttonRow->Add(okButton, 0, wxALL, kBorder);
    if (kind == FILE_KIND_SOURCE) {
        buttonRow->Add(new wxButton(this, ID_SHOW_ASSEMBLY, wxString(getMessage(L"showAssemblyButtonText"))), 0, wxALL,
                       kBorder);
    }
    if (kind == FILE_KIND_SYMBOL)
        buttonRow->Add(new wxButton(this, ID_SKIP, wxString(getMessage(L"skipButtonText"))), 0, wxALL, kBorder);
    buttonRow->Add(new wxButton(this, ID_CLOSE, wxString(getMessage(L"closeButtonText"))), 0, wxALL, kBorder);
    sizer->Add(buttonRow, 0, wxEXPAND);

    // Exactly as wide as the in-place column.
    SetMinSize(wxSize(width, -1));
    SetMaxSize(wxSize(width, -1));
    m_sizer = sizer;
    SetSizer(m_sizer);
    m_sizer->SetMinSize(wxSize(width, -1));
    m_sizer->Fit(this);
    // Set last: text events of the construction find the panel not ready and do nothing.
    m_pathCombo = pathCombo;
    m_okButton = okButton;
}

FileSearchPanel::~FileSearchPanel()
{
    m_validFile.reset();
    m_validator.reset();
    if (m_task)
        m_task->detachPanel(this);
    m_task.reset();
}

bool FileSearchPanel::isOver() const
{
    return !m_task || m_task->isAnswered();
}

void FileSearchPanel::update(const wchar_t* fileName, TV_2_8::IFileValidator* validator,
                             TV_2_8::IInvalidFileIterator* invalid, TV_2_8::IValidFileIterator* valid)
{
    m_fileName = text(fileName);
    m_validator = validator;
    m_fileNameText->ChangeValue(wxString(m_fileName));
    // A long path shows its end, where the file's name is: the box keeps its caret in view.
    m_fileNameText->SetInsertionPointEnd();

    int preferred = wxNOT_FOUND;
    if (valid) {
        valid->reset();
        for (ObjectPtr<TV_2_8::IValidFile> file = valid->next(); file; file = valid->next())
            m_pathCombo->Append(wxString(text(file->getPath())));
    }
    if (m_pathCombo->GetCount() > 0)
        preferred = 0;
    if (invalid) {
        invalid->reset();
        for (ObjectPtr<TV_2_8::IInvalidFile> file = invalid->next(); file; file = invalid->next()) {
            const int position = m_pathCombo->Append(wxString(text(file->getPath())));
            if (preferred == wxNOT_FOUND && file->getStatus() == TV_2_8::IInvalidFile::STATUS_WARNING)
                preferred = position;
        }
    }
    if (preferred != wxNOT_FOUND)
        m_pathCombo->SetSelection(preferred);
    validatePath();
}

void FileSearchPanel::onPathChanged(wxCommandEvent&)
{
    validatePath();
}

void FileSearchPanel::validatePath()
{
    if (!m_pathCombo || !m_okButton || isOver())
        return;
    m_validFile.reset();
    const std::wstring path = m_pathCombo->GetValue().ToStdWstring();
    if (path.empty()) {
        m_okButton->Disable();
        m_statusPanel->Hide();
    } else {
        ObjectPtr<TV_2_8::IValidatedFile> checked =
            m_validator ? m_validator->validate(path.c_str()) : ObjectPtr<TV_2_8::IValidatedFile>();
        ObjectPtr<TV_2_8::IValidFile> validFile = checked ? checked->getValidFile() : ObjectPtr<TV_2_8::IValidFile>();
        ObjectPtr<TV_2_8::IInvalidFile> invalidFile =
            checked && !validFile ? checked->getInvalidFile() : ObjectPtr<TV_2_8::IInvalidFile>();
        if (validFile) {
            m_validFile = validFile;
            m_statusPanel->Hide();
        } else if (invalidFile) {
            const bool warning = invalidFile->getStatus() == TV_2_8::IInvalidFile::STATUS_WARNING;
            m_statusBitmap->SetBitmap(loadBitmap(warning ? L"mark-warning" : L"mark-error"));
            const int width = m_statusText->GetSize().GetWidth();
            m_statusText->SetLabel(wxString(text(invalidFile->getStatusText())));
            m_statusText->Wrap(width > 0 ? width : kDefaultWrapWidth);
            m_statusPanel->Show();
            if (warning)
                m_validFile = invalidFile->getValidFile();
        }
        // A result that is neither valid nor invalid leaves the status row as it was. OK follows
        // the file alone: it never sends an answer without one.
        m_okButton->Enable(static_cast<bool>(m_validFile));
    }
    m_sizer->Fit(this);
    if (wxWindow* parent = GetParent())
        parent->Layout();
    fillCandidates();
}

void FileSearchPanel::fillCandidates()
{
    m_directoryCombo->Clear();
    if (!m_validFile) {
        m_directoryCombo->Disable();
        m_addToSearchListCheck->Disable();
        return;
    }
    std::vector<std::wstring> chain;
    getDirectoryChain(text(m_validFile->getPath()), chain);
    for (const std::wstring& directory : chain)
        m_directoryCombo->Append(wxString(directory));
    if (!chain.empty())
        m_directoryCombo->SetSelection(0);
    m_directoryCombo->Enable();
    m_addToSearchListCheck->Enable();
}

void FileSearchPanel::onBrowse(wxCommandEvent&)
{
    if (isOver())
        return;
    const std::wstring name = getFileName(m_fileName);
    FileChooserRequest request;
    request.title = getMessage(L"specifyFilePathDialogText");
    request.directory = getDirectory(m_pathCombo->GetValue().ToStdWstring());
    request.fileName = name;
    request.filter = name + L"|" + name + L"|" + getMessage(L"allFilesText") + L" (*.*)|*.*";
    request.parent = this;
    const FileChooser chooser = fileChooser();
    const std::wstring path = chooser(request);
    // The question may have ended while the dialog was open.
    if (path.empty() || isOver())
        return;
    m_pathCombo->ChangeValue(wxString(path));
    validatePath();
}

void FileSearchPanel::onOk(wxCommandEvent&)
{
    if (isOver() || !m_validFile)
        return;
    const sptr_t<TaskFileSearch> task = m_task;
    task->setValidFile(m_validFile);
    if (m_addToSearchListCheck->IsChecked()) {
        const std::wstring directory = m_directoryCombo->GetValue().ToStdWstring();
        task->setAddToSearchList(!directory.empty());
        task->setSearchDirectory(directory);
    }
    task->applyUserChoice();
}

void FileSearchPanel::onShowAssembly(wxCommandEvent&)
{
    if (isOver())
        return;
    const sptr_t<TaskFileSearch> task = m_task;
    task->setShowAssembly(true);
    task->applyUserChoice();
}

void FileSearchPanel::onSkip(wxCommandEvent&)
{
    if (isOver())
        return;
    const sptr_t<TaskFileSearch> task = m_task;
    task->applyUserChoice();
}

void FileSearchPanel::onClose(wxCommandEvent&)
{
    // No answer: the host closes the pane, which cancels the question and so ends the wait.
    const sptr_t<PaneImpl> pane = m_task ? m_task->getPane() : sptr_t<PaneImpl>();
    if (!pane)
        return;
    if (Manager* manager = pane->getManager())
        manager->m_paneCloseRequested.emit(sptr_t<Pane>(pane));
}

} // namespace brisel_2_9
