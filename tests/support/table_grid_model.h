// A grid model over a table of texts, for the grid export's tests and benchmark: one caption per
// column, one text per cell, a footer row (-1), and a count of the reads of rows the model does
// not have. Header-only; link with zindel.
#pragma once

#include <string>
#include <vector>

#include "zindel/grid_model.h"

namespace brisel_test {

class TableGridModel : public zindelgrid_61::IGridModel {
public:
    std::vector<std::wstring> m_captions;
    std::vector<std::vector<std::wstring>> m_cells; // [row][column]
    std::wstring m_footer = L"footer";
    // Reads of the footer row or of a row or column outside the table.
    mutable int m_strayReads = 0;

    bool IsValid() const override { return true; }
    int TranslateIndex(int index, bool* /*removed*/) const override { return index; }
    int GetRowCount() const override { return int(m_cells.size()); }
    zindelfrw_61::RowState GetRowState(int) const override { return zindelfrw_61::ROW_LEAF; }
    int GetRowLevel(int) const override { return 0; }
    void ExpandRow(int, bool) override {}

    int GetColumnCount() const override { return int(m_captions.size()); }
    std::wstring GetColumnCaption(int column) const override
    {
        if (column < 0 || column >= GetColumnCount()) {
            ++m_strayReads;
            return L"?";
        }
        return m_captions[std::size_t(column)];
    }
    std::wstring GetColumnTooltip(int column) const override { return GetColumnCaption(column); }
    int GetColumnImage(int) const override { return -1; }
    int GetColumnAlignment(int) const override { return 36; }
    std::wstring GetCellText(int row, int column) const override
    {
        if (row == -1 && column >= 0 && column < GetColumnCount()) {
            ++m_strayReads;
            return m_footer;
        }
        if (row < 0 || row >= GetRowCount() || column < 0 || column >= int(m_cells[std::size_t(row)].size())) {
            ++m_strayReads;
            return L"?";
        }
        return m_cells[std::size_t(row)][std::size_t(column)];
    }
    int GetCellImage(int, int) const override { return -1; }
    int GetCellAlignment(int, int) const override { return 34; }
    void SortByColumn(int, bool) override {}
};

} // namespace brisel_test
