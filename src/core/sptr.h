// The module's names for the counting templates of the general helpers, and the test that a
// data-view provider call succeeded.
#pragma once

#include "olmix/object_interface.h"
#include "olmix/ref_counter.h"
#include "olmix/sptr.h"

namespace brisel_2_9 {

using olmix2::object_interface_t;
using olmix2::ref_counter_t;
using olmix2::sptr_t;

// Provider result codes: 0 and 1 mean success, every other value (negative ones too) failure.
inline bool isSuccessCode(int code) noexcept
{
    return code == 0 || code == 1;
}

} // namespace brisel_2_9
