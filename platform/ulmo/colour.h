// The one colour record of the whole tree: red, green, blue and alpha, one byte each, and a flag
// byte the kit keeps for its colour tables. The grid kit, the pane helpers' formatter, the grid
// models and the heat strip all pass colours as this record (vantri_1_4::Colour is the same type).
#pragma once

#include <cstdint>

namespace ulmo {

struct _color {
    bool operator==(const _color&) const = default;

    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
    // Set only on the kit's "no colour" table entry; every real colour leaves it 0.
    std::uint8_t flag = 0;
};

// The colour lightened by percent in HSL space: lightness L becomes L + (1 - L) * percent / 100
// (at most 1), hue and saturation stay; components are truncated toward zero. The alpha and flag
// bytes are kept. A percent of 0 or less gives the colour back unchanged.
_color lightenHsl(const _color& colour, int percent);

} // namespace ulmo
