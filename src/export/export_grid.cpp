#include "export/export_grid.h"

#include <algorithm>
#include <cstdint>

namespace brisel_2_9 {
namespace {

void writeRow(Writer& writer, const zindelgrid_61::IGridModel& model, int row, const std::vector<int>& columns)
{
    writer.beginRow();
    for (const int column : columns)
        writer.cell(model.GetCellText(row, column));
    writer.endRow();
}

} // namespace

void collectVisibleColumns(const zindelgrid_61::IHeaderVisItem* item, std::vector<int>& columns)
{
    if (!item)
        return;
    const int kind = item->GetKind();
    const int column = item->GetColumn();
    if ((kind == zindelgrid_61::IHeaderVisItem::KIND_COLUMN || kind == zindelgrid_61::IHeaderVisItem::KIND_FOLDED) &&
        column != -1) {
        columns.push_back(column);
        return;
    }
    for (int i = 0; i < item->GetChildCount(); ++i)
        collectVisibleColumns(item->GetChildConst(i), columns);
}

void exportGrid(sptr_t<Writer> writer, const zindelgrid_61::IGridModel* model,
                const zindelgrid_61::IHeaderVisItem* headerRoot, const zindelgrid_61::ISelection* selection, int first,
                int count, const std::wstring& line1, const std::wstring& line2)
{
    if (!writer || !model)
        return;
    std::vector<int> columns;
    collectVisibleColumns(headerRoot, columns);

    writer->beginDocument(std::wstring());
    writer->textLine(line1);
    writer->textLine(line2);
    writer->textLine(std::wstring());

    writer->beginHeader();
    for (const int column : columns)
        writer->headerCell(model->GetColumnCaption(column));
    writer->endHeader();

    writer->beginBody();
    // Row -1 is the footer of the models that have one and rows past the end are not there: a row
    // window or a selection left over from before the model changed must not reach either.
    const int rowCount = model->GetRowCount();
    if (selection) {
        int row = -1;
        while (selection->GetNextSelectedRow(row)) {
            if (row >= 0 && row < rowCount)
                writeRow(*writer, *model, row, columns);
        }
    } else {
        if (first == -1 || count == 0) {
            first = 0;
            count = rowCount;
        }
        const std::int64_t end = std::min<std::int64_t>(std::int64_t(first) + count, rowCount);
        for (std::int64_t row = std::max(first, 0); row < end; ++row)
            writeRow(*writer, *model, int(row), columns);
    }
    writer->endBody();
    writer->endDocument();
}

} // namespace brisel_2_9
