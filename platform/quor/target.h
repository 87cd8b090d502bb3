// A profiling target of the data-view provider (a function instance or a code address) as the
// module sees it: the files it reports. Each query answers wide text owned by the target, or null.
#pragma once

#include "olmix/object_interface.h"

namespace quor4_2 {

class ITarget : public olmix2::object_interface_t {
public:
    virtual const wchar_t* getSourceFileName() const = 0;
    virtual const wchar_t* getSourceFileIdentity() const = 0;
    virtual const wchar_t* getBinaryFileName() const = 0;
    virtual const wchar_t* getBinaryFileIdentity() const = 0;
};

} // namespace quor4_2
