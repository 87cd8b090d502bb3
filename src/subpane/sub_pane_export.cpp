// SubPaneTabular: the export commands, which save the grid's row window as an HTML table or as
// comma-separated values in a file the user chooses, and the two header lines they start with.
#include <string>
#include <utility>

#include <wx/filedlg.h>

#include "configuration/configuration.h"
#include "configuration/configuration_data.h"
#include "core/messages.h"
#include "core/text_file.h"
#include "export/export_grid.h"
#include "export/writer_csv.h"
#include "export/writer_html.h"
#include "model/model_tabular.h"
#include "quor/target_objects.h"
#include "subpane/sub_pane_tabular.h"
#include "tolbin/main_window.h"

namespace brisel_2_9 {
namespace {

// Save dialog that asks before it replaces an existing file.
constexpr long kSaveWithOverwritePrompt = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
static_assert(kSaveWithOverwritePrompt == 6);

// Spaces per tab in the HTML layout; the CSV writer takes the same value and does not use it.
constexpr int kExportTabWidth = 4;

std::wstring selectFile(const SubPaneTabular::ExportFileRequest& request)
{
    return wxFileSelector(wxString(request.title), wxEmptyString, wxString(request.fileName), wxEmptyString,
                          wxString(request.wildcard), int(request.flags), request.parent)
        .ToStdWstring();
}

SubPaneTabular::ExportFileChooser& fileChooser()
{
    static SubPaneTabular::ExportFileChooser chooser = &selectFile;
    return chooser;
}

// What tells the two commands apart.
struct ExportKind {
    const wchar_t* titleKey;
    const wchar_t* defaultFileName;
    sptr_t<Writer> (*createWriter)();
};

sptr_t<Writer> createHtml()
{
    return createWriterHTML(kExportTabWidth);
}

sptr_t<Writer> createCsv()
{
    return createWriterCSV(L',', kExportTabWidth);
}

const ExportKind kHtmlExport{L"exportToHTMLDialogTitle", L"result.html", &createHtml};
const ExportKind kCsvExport{L"exportToCSVDialogTitle", L"result.csv", &createCsv};

// The name of the function the target lies in; null when the target leads to none.
const wchar_t* targetFunctionName(const quor4_2::ITarget& target, sptr_t<quor4_2::IFunction>& function)
{
    sptr_t<quor4_2::IFunctionInstance> instance;
    target.getFunctionInstance(instance);
    if (instance)
        instance->getFunction(function);
    return function ? function->getName() : nullptr;
}

void runExport(SubPaneTabular& subPane, const ExportKind& kind)
{
    // Held until the command ends: the chooser's parent must outlive it.
    const sptr_t<tolbin::main_window_t> mainWindow = tolbin::get_main_window();
    SubPaneTabular::ExportFileRequest request;
    request.title = getMessage(kind.titleKey);
    request.fileName = kind.defaultFileName;
    request.wildcard = L"*.*";
    request.flags = kSaveWithOverwritePrompt;
    request.parent = mainWindow->get_window();
    // A copy: a chooser that installs another one while it runs does not pull itself away.
    const SubPaneTabular::ExportFileChooser chooser = fileChooser();
    const std::wstring path = chooser(request);
    if (path.empty())
        return;

    const sptr_t<Writer> writer = kind.createWriter();
    const ModelTabular* model = subPane.getConstModel();
    const zindelgrid_61::IGridControl* grid = subPane.getGridControl();
    // The row window, whatever is selected.
    exportGrid(writer, subPane.getGridModel(), grid ? grid->GetHeaderRoot() : nullptr, nullptr,
               model->getRowWindowFirst(), model->getRowWindowCount(), subPane.makeExportFileHeader(),
               subPane.makeExportFunctionHeader());
    // A failure is reported by the save itself, and the file that was there stays as it was.
    saveTextFile(path.c_str(), writer->stream());
}

} // namespace

SubPaneTabular::ExportFileChooser SubPaneTabular::setExportFileChooser(ExportFileChooser chooser)
{
    ExportFileChooser previous = std::move(fileChooser());
    fileChooser() = chooser ? std::move(chooser) : ExportFileChooser(&selectFile);
    return previous;
}

void SubPaneTabular::exportToHtml()
{
    runExport(*this, kHtmlExport);
}

void SubPaneTabular::exportToCsv()
{
    runExport(*this, kCsvExport);
}

std::wstring SubPaneTabular::makeExportFileHeader() const
{
    // A sub-pane may be asked before its pane has handed it a configuration.
    if (!m_configuration)
        return std::wstring();
    const sptr_t<ConfigurationDataDerived> derived = m_configuration->getDataDerived();
    if (!derived)
        return std::wstring();
    const PaneContentDesc desc = derived->getDesc();
    switch (desc.getMode()) {
    case MODE_SOURCE:
        return getMessage(L"sourceFileNameText") + L": " + desc.getResolvedSourceFileName();
    case MODE_ASSEMBLY:
        return getMessage(L"binaryFileNameText") + L": " + desc.getResolvedBinaryFileName();
    default:
        return std::wstring();
    }
}

std::wstring SubPaneTabular::makeExportFunctionHeader() const
{
    if (!m_configuration)
        return std::wstring();
    const sptr_t<ConfigurationDataInput> input = m_configuration->getDataInput();
    if (!input || !input->target1)
        return std::wstring();
    // The function owns its name: it is held until the line is built.
    sptr_t<quor4_2::IFunction> function;
    const wchar_t* name = targetFunctionName(*input->target1, function);
    if (!name)
        return std::wstring();
    return getMessage(L"functionNameText") + L": " + name;
}

} // namespace brisel_2_9
