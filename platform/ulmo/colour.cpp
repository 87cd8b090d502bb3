/*
 * Lightens a colour by turning its red, green and blue bytes into hue, saturation and lightness,
 * raising the lightness, and converting back. component gives one channel of the way back, and
 * byte turns a unit value into a clamped, truncated byte.
 */
#include "ulmo/colour.h"

#include <algorithm>

namespace ulmo {

namespace {

// One component of the HSL-to-RGB conversion, for a hue h in [0, 360).
double component(double p, double q, double h)
{
    // Wraps the hue into [0, 360), so the red and blue offsets of +120 and -120 degrees land in
    // range; -120 becomes 240.
    while (h < 0.0)
        h += 360.0;
    while (h >= 360.0)
        h -= 360.0;
    if (h < 60.0)
        return p + (q - p) * h / 60.0;
    if (h < 180.0)
        return q;
    if (h < 240.0)
        return p + (q - p) * (240.0 - h) / 60.0;
    return p;
}

std::uint8_t byte(double unit)
{
    const double v = unit * 255.0;
    // The clamp keeps results slightly outside [0, 1] from wrapping, and the cast truncates: 0.696
    // * 255 = 177.5 gives 177.
    return std::uint8_t(std::clamp(v, 0.0, 255.0));
}

} // namespace

_color lightenHsl(const _color& colour, int percent)
{
    if (percent <= 0)
        return colour;
    const double r = colour.red, g = colour.green, b = colour.blue;
    const double max = std::max({r, g, b}), min = std::min({r, g, b});
    // Components are bytes, so max + min is at most 510 and lightness lies in [0, 1].
    double lightness = (max + min) / 510.0;
    double hue = 0.0, saturation = 0.0;
    if (max != min) {
        const double d = max - min;
        saturation = lightness <= 0.5 ? d / (max + min) : d / (510.0 - max - min);
        // On equal components the earlier of red, green, blue counts as the greatest.
        if (r == max) {
            hue = 60.0 * (g - b) / d + 360.0;
            if (hue >= 360.0)
                hue -= 360.0;
        } else if (g == max) {
            hue = 60.0 * (b - r) / d + 120.0;
        } else {
            hue = 60.0 * (r - g) / d + 240.0;
        }
    }
    // For (200, 100, 100) at 50 percent: L = 0.588, S = 0.476, hue 0; L becomes 0.794, q = 0.892,
    // p = 0.696, giving (227, 177, 177).
    lightness = std::min(1.0, lightness + (1.0 - lightness) * percent / 100.0);

    _color out = colour;
    if (saturation == 0.0) {
        out.red = out.green = out.blue = byte(lightness);
        return out;
    }
    const double q =
        lightness <= 0.5 ? lightness * (1.0 + saturation) : lightness + saturation - lightness * saturation;
    const double p = 2.0 * lightness - q;
    out.red = byte(component(p, q, hue + 120.0));
    out.green = byte(component(p, q, hue));
    out.blue = byte(component(p, q, hue - 120.0));
    return out;
}

} // namespace ulmo
