// A size of the geometry values in pixels; text measurements of the painter answer one.
#pragma once

namespace ulmo {

template <class T> struct size {
    bool operator==(const size&) const = default;

    T width{};
    T height{};
};

} // namespace ulmo
