// The grid model of the source view: one row per line of the source file, with the line number
// and the line's text beside the metric columns of ModelTabular. The source sub-pane holds one;
// the source layout gives it the per-line record set and then the columns and metrics when it
// fills the pane. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "model/model_tabular.h"
#include "zindel/grid_model.h"

namespace brisel_2_9 {

class ModelSource : public ModelTabular, public zindelgrid_61::IShownCellText {
public:
    // The column names, which are also their catalog keys.
    static constexpr const wchar_t* kSourceColumnName = L"sourceColumnName";
    static constexpr const wchar_t* kLineColumnName = L"lineColumnName";

    // No data; both own columns -1 until the columns are installed.
    ModelSource();
    ~ModelSource() override;

    // The source layout's base record set: record i is row i, field 0 the line number, field 1
    // the line's text. Null, or a record set with fewer than two fields, gives no rows.
    void setSourceData(sptr_t<IRecordSet> records);

    // Appends the source-text and line-number columns and finds their indexes again; runs each
    // time a column set is installed.
    void addViewColumns(ColumnHierarchy& columns) override;
    int getDataRowCount() const override;
    bool isNonMetricColumn(int column) const override;
    // The source text is the main column.
    int GetMainColumn() const override { return m_sourceColumn; }
    std::wstring GetColumnCaption(int column) const override;
    // The line number in decimal, the line's text with its TABs expanded; the footer and metric
    // cells are ModelTabular's.
    std::wstring GetCellText(int row, int column) const override;
    // The source column's shown text is read from the start of the line only, however long the
    // line is.
    std::wstring GetShownCellText(int row, int column) const override;
    // Numbers to the right: 34 for the line column, otherwise ModelTabular's.
    int GetCellAlignment(int row, int column) const override;

    // The record's line number as an unsigned 64-bit value; 0 when it is not an integer or the
    // row has no record.
    std::uint64_t getLineNumber(int row) const;
    // The record's text; empty when it is not a wide text or the row has no record.
    std::wstring getLineText(int row) const;
    int getLineColumn() const { return m_lineColumn; }
    int getSourceColumn() const { return m_sourceColumn; }

private:
    sptr_t<IRecordSet> m_sourceData;
    sptr_t<quor4_2::IField> m_lineNumberField;
    sptr_t<quor4_2::IField> m_lineTextField;
    int m_lineColumn = -1;
    int m_sourceColumn = -1;
};

} // namespace brisel_2_9
