// Alignment codes the grid models hand to the grid: bit flags for the horizontal and vertical
// placement of a text in its cell. The models use 33 (left), 34 (right) and 36 (centred), all
// vertically centred.
#pragma once

namespace zindel_61 {

enum alignment_t {
    ALIGN_LEFT = 1,
    ALIGN_RIGHT = 2,
    ALIGN_HCENTER = 4,
    ALIGN_TOP = 8,
    ALIGN_BOTTOM = 16,
    ALIGN_VCENTER = 32,
    // The three codes of the models.
    ALIGN_TEXT_CELL = ALIGN_VCENTER | ALIGN_LEFT,      // 33: the views' own text columns
    ALIGN_NUMBER_CELL = ALIGN_VCENTER | ALIGN_RIGHT,   // 34: metric cells, numbers, footer
    ALIGN_HEADER_CELL = ALIGN_VCENTER | ALIGN_HCENTER, // 36: column headers
};

} // namespace zindel_61
