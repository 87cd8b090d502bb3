/*
 * Keeps the default model's fixed columns as model columns, mapped through the header. It also
 * gives COptimalWidthResizingModel content-based widths, applied column by column.
 */
#include <algorithm>

#include "zindel/optimal_width_resizing_model.h"

namespace zindelgrid_61 {

void CDefResizingModel::Init(IHeader* header, int width)
{
    // Must precede OnInitInt, since OnSetColumnOptimalWidth reads m_header, not the header passed
    // in.
    m_header = header;
    OnInitInt(header, width);
}

void CDefResizingModel::AddFixedColumn(int modelColumn)
{
    // A column added twice is kept once.
    if (std::find(m_fixedColumns.begin(), m_fixedColumns.end(), modelColumn) == m_fixedColumns.end())
        m_fixedColumns.push_back(modelColumn);
}

bool CDefResizingModel::IsVisibleColumnFixed(int position) const
{
    // Without a header, the position is taken as the model column. A position showing no column
    // (-1) is never fixed.
    const int column = m_header ? m_header->GetModelIndex(position) : position;
    if (column < 0)
        return false;
    return std::find(m_fixedColumns.begin(), m_fixedColumns.end(), column) != m_fixedColumns.end();
}

void COptimalWidthResizingModel::OnSetColumnOptimalWidth(int position)
{
    if (!m_header || position < 0 || position >= m_header->GetColumnCount())
        return;
    m_header->SetColumnWidth(position, m_header->GetColumnOptimalWidth(position, false));
}

void COptimalWidthResizingModel::OnInitInt(IHeader* header, int /*width*/)
{
    if (!header)
        return;
    for (int position = 0; position < header->GetColumnCount(); ++position)
        OnSetColumnOptimalWidth(position);
}

} // namespace zindelgrid_61
