// The data of interest (DOI) as a value: which metric column the hotspot moves, the heat map and
// the column highlight follow, named by what it shows rather than by a column index. The host, the
// configuration records, the panes and the grid models pass it around by value.
#pragma once

#include <string>
#include <vector>

namespace vantri_1_4 {

// One level of the DOI column's path through the column tree, top level first.
struct ColExpansionLevel {
    bool operator==(const ColExpansionLevel&) const = default;

    std::wstring m_attributeTableToUse;
    std::wstring m_attributeColumnToDisplay;
    std::wstring m_levelText3;
    // The internal name of the column on this level, without its self-time and result suffixes;
    // the levels' values joined with ":" name the DOI column.
    std::wstring m_attributeColumnValue;
    // The column's caption as its header shows it.
    std::wstring m_levelText5;
};

struct DoiDescriptor {
    bool operator==(const DoiDescriptor&) const = default;

    // The tooltip that explains the DOI column; empty for a descriptor that names no column.
    std::wstring getTooltip() const;

    bool m_bValid = false;
    // -1 no particular result, 0 the first, 1 the second result of a difference view.
    int m_resultIndex = -1;
    std::wstring m_resultName;
    // The analysis engine's column header type; only meaningful in a valid descriptor, but kept
    // defined so that copies and comparisons of default descriptors read no garbage.
    int m_columnType = 0;
    std::vector<ColExpansionLevel> m_expansionsLevels;
    // The level whose column is the DOI column; -1 stands for the last level.
    int m_currentExpansionLevel = -1;
    std::wstring m_doiInfoFirst;
    std::wstring m_doiInfoSecond;
};

} // namespace vantri_1_4
