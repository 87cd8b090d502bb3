#include "zindel/clipboard.h"

#include <vector>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "zindel/visible_columns.h"

namespace zindelgrid_61 {

namespace {

bool systemClipboard(const std::wstring& text)
{
    wxClipboardLocker locker;
    if (!locker)
        return false;
    return wxTheClipboard->SetData(new wxTextDataObject(wxString(text)));
}

ClipboardSink& installedSink()
{
    static ClipboardSink sink;
    return sink;
}

} // namespace

ClipboardSink SetClipboardSink(ClipboardSink sink)
{
    ClipboardSink before = std::move(installedSink());
    installedSink() = std::move(sink);
    return before;
}

std::wstring FormatSelectedRows(const IGridModel& model, const IHeaderVisItem& headerRoot, const ISelection& selection)
{
    std::vector<const IHeaderVisItem*> columns;
    collectVisibleItems(&headerRoot, columns);
    const int rowCount = model.GetRowCount();
    std::wstring text;
    for (int row = -1; selection.GetNextSelectedRow(row) && row < rowCount;) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i)
                text += L'\t';
            text += model.GetCellText(row, columns[i]->GetColumn());
        }
        text += L'\n';
    }
    return text;
}

bool CopyToClipboard(const IGridModel* model, const IHeaderVisItem* headerRoot, const ISelection& selection)
{
    if (!model || !headerRoot || selection.GetSelectedCount() == 0)
        return false;
    const std::wstring text = FormatSelectedRows(*model, *headerRoot, selection);
    if (text.empty())
        return false;
    const ClipboardSink& sink = installedSink();
    return sink ? sink(text) : systemClipboard(text);
}

} // namespace zindelgrid_61
