// The kit's text style, which is also its font: a face name and three integers. The drawing
// models hand one to the grid for a cell (GetCellStyle), the painter measures and draws text with
// one (GetTextSize, GetFont, SetFont). The system's default comes from GetCurrentSystem().
#pragma once

#include <string>

namespace zindel_61 {

struct TextStyle {
    enum family_t { FAMILY_DEFAULT = 0, FAMILY_PROPORTIONAL = 1, FAMILY_FIXED = 2 };
    enum flags_t { FLAG_BOLD = 1, FLAG_ITALIC = 2, FLAG_UNDERLINE = 4 };

    bool operator==(const TextStyle&) const = default;

    // Empty: the family's default face.
    std::wstring m_face;
    // A family_t: the main text columns of the views use FAMILY_FIXED.
    int m_family = FAMILY_DEFAULT;
    // In points; 0 is the system's default size.
    int m_pointSize = 0;
    // flags_t bits.
    int m_flags = 0;
};

} // namespace zindel_61
