// A point of the geometry values: x to the right, y downwards, in pixels. Hit tests, mouse
// positions and text origins of the grid kit use it.
#pragma once

namespace ulmo {

template <class T> struct point {
    bool operator==(const point&) const = default;

    T x{};
    T y{};
};

} // namespace ulmo
