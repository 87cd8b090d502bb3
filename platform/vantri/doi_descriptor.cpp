/*
 * Builds the DOI column's tooltip from one level of the descriptor's path, naming that level's
 * caption or internal name and any result name.
 */
#include "vantri/doi_descriptor.h"

#include "vantri/common_messages.h"

namespace vantri_1_4 {

std::wstring DoiDescriptor::getTooltip() const
{
    if (!m_bValid || m_expansionsLevels.empty())
        return std::wstring();
    const bool inRange =
        m_currentExpansionLevel >= 0 && static_cast<std::size_t>(m_currentExpansionLevel) < m_expansionsLevels.size();
    // Indexes outside the levels, like -1, read the last level: with three levels, 5 picks level
    // 2.
    const ColExpansionLevel& level = inRange ? m_expansionsLevels[m_currentExpansionLevel] : m_expansionsLevels.back();
    std::wstring column = level.m_levelText5.empty() ? level.m_attributeColumnValue : level.m_levelText5;
    if (!m_resultName.empty())
        column += L" (" + m_resultName + L")";
    return getCommonMessage("%LongDOITooltip", column);
}

} // namespace vantri_1_4
