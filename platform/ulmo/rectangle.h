// A rectangle of the geometry values, by its four edges in pixels: left and top inclusive, right
// and bottom exclusive. Cells, header areas and bars are passed between the grid kit and the
// models as rectangle<double>; label drawing takes rectangle<int>.
#pragma once

#include "ulmo/point.h"

namespace ulmo {

template <class T> struct rectangle {
    bool operator==(const rectangle&) const = default;

    T width() const { return right - left; }
    T height() const { return bottom - top; }
    bool empty() const { return !(right > left) || !(bottom > top); }
    bool contains(const point<T>& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    // The same edges in another coordinate type (integers truncate toward zero).
    template <class U> rectangle<U> as() const { return {U(left), U(top), U(right), U(bottom)}; }

    T left{};
    T top{};
    T right{};
    T bottom{};
};

} // namespace ulmo
