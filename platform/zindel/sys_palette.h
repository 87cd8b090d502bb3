// The kit's system palette: the theme colours by index. The grid-pane base fills area backgrounds
// with colour 1, the tabular model lightens colour 2 for rows outside its row window, and the
// header drawer and formatter take their frame and highlight colours from here. The grid control
// may refresh it from the desktop theme; until then it holds a light default theme.
#pragma once

#include "ulmo/colour.h"

namespace zindel_61 {

class SysPalette {
public:
    enum index_t {
        SYS_NONE = 0,
        SYS_WINDOW = 1,         // window background
        SYS_WINDOW_TEXT = 2,    // window text
        SYS_HIGHLIGHT = 3,      // selected rows' background
        SYS_HIGHLIGHT_TEXT = 4, // selected rows' text
        SYS_BUTTON_FACE = 5,    // header background
        SYS_BUTTON_TEXT = 6,    // header text
        SYS_SHADOW = 7,         // header frame and grid lines
        SYS_COUNT = 8
    };

    SysPalette();

    // Index SYS_NONE and any index outside the palette give the "no colour" entry: all zero with
    // the flag set.
    ulmo::_color GetColour(int index) const;
    // Ignored for an index outside 1 to SYS_COUNT - 1.
    void SetColour(int index, const ulmo::_color& colour);

private:
    ulmo::_color m_colours[SYS_COUNT];
};

// The process-wide palette; GUI thread only.
SysPalette& GetSysPalette();

} // namespace zindel_61
