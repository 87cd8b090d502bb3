#include "model/model_source.h"

#include <climits>
#include <sstream>

#include "core/variant_utils.h"
#include "model/view_columns.h"
#include "quor/text_prefix.h"
#include "zindel/alignment.h"
#include "zindel/label_layout.h"

namespace brisel_2_9 {

ModelSource::ModelSource() = default;

ModelSource::~ModelSource() = default;

void ModelSource::setSourceData(sptr_t<IRecordSet> records)
{
    m_sourceData = records;
    m_lineNumberField = records ? records->getField(0) : nullptr;
    m_lineTextField = records ? records->getField(1) : nullptr;
}

void ModelSource::addViewColumns(ColumnHierarchy& columns)
{
    addViewColumnPair(columns, kSourceColumnName, kLineColumnName, m_sourceColumn, m_lineColumn);
}

int ModelSource::getDataRowCount() const
{
    // A record set that lacks either field is no source view: rather no rows than rows whose
    // cells cannot be read.
    if (!m_sourceData || !m_lineNumberField || !m_lineTextField)
        return 0;
    const std::size_t records = m_sourceData->getRecordCount();
    return records > std::size_t(INT_MAX) ? INT_MAX : int(records);
}

bool ModelSource::isNonMetricColumn(int column) const
{
    return column == m_lineColumn || column == m_sourceColumn;
}

std::wstring ModelSource::GetColumnCaption(int column) const
{
    if (column == m_lineColumn || column == m_sourceColumn)
        return viewColumnCaption(m_columns, column);
    return ModelTabular::GetColumnCaption(column);
}

std::wstring ModelSource::GetCellText(int row, int column) const
{
    if (row == -1)
        return ModelTabular::GetCellText(row, column);
    if (column == m_lineColumn) {
        std::wostringstream text;
        text << getLineNumber(row);
        return text.str();
    }
    if (column == m_sourceColumn) {
        // A line without a TAB is returned as read: a line of megabytes is not copied again.
        std::wstring line = getLineText(row);
        return line.find(L'\t') == std::wstring::npos ? line : expandTabs(line);
    }
    return ModelTabular::GetCellText(row, column);
}

std::wstring ModelSource::GetShownCellText(int row, int column) const
{
    if (row < 0 || column != m_sourceColumn || row >= getDataRowCount())
        return zindelfrw_61::ShownText(GetCellText(row, column));
    // One character more than a cell shows tells whether the line is cut: a line of megabytes is
    // read only as far as that. TABs widen, never narrow, what precedes the cut, so the start of
    // the expanded line is the expanded start of the line.
    std::wstring start;
    if (!quor4_2::readTextStart(m_lineTextField.get(), std::size_t(row), zindelfrw_61::kLongestShownText + 1, start))
        return zindelfrw_61::ShownText(GetCellText(row, column));
    return zindelfrw_61::ShownText(start.find(L'\t') == std::wstring::npos ? start : expandTabs(start));
}

int ModelSource::GetCellAlignment(int row, int column) const
{
    if (column == m_lineColumn)
        return zindel_61::ALIGN_NUMBER_CELL;
    return ModelTabular::GetCellAlignment(row, column);
}

std::uint64_t ModelSource::getLineNumber(int row) const
{
    if (row < 0 || row >= getDataRowCount())
        return 0;
    const variant_t value = m_lineNumberField->getValue(std::size_t(row));
    return value.isInteger() ? value.raw() : 0;
}

std::wstring ModelSource::getLineText(int row) const
{
    if (row < 0 || row >= getDataRowCount())
        return std::wstring();
    return makeWString(m_lineTextField->getValue(std::size_t(row)).wide());
}

} // namespace brisel_2_9
