// The root of every reference-counted interface: add_ref, release, query and the destructor, in
// that order, lead the virtual table of every counted class. ref_counter_t implements the head.
#pragma once

namespace olmix2 {

class object_interface_t {
public:
    virtual unsigned add_ref() const = 0;
    // Drops one reference; the call that reaches zero destroys the object.
    virtual unsigned release() const = 0;
    // Kept for the head's layout; every class of the system answers null.
    virtual void* query() const = 0;

protected:
    virtual ~object_interface_t() = default;
};

} // namespace olmix2
