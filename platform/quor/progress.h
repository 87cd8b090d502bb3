// Progress interface of the data-view provider: the provider reports its steps through it and
// asks it, while it works, whether to stop.
#pragma once

#include <cstdint>

#include "olmix/object_interface.h"

namespace quor4_2 {

class IProgress : public olmix2::object_interface_t {
public:
    virtual void onProgressStart(std::uint32_t total) = 0;
    virtual void onProgressStep(std::uint32_t done) = 0;
    virtual void onProgressEnd() = 0;
    // True asks the provider to stop the work in progress.
    virtual bool isCanceled() = 0;
};

// Registered type names under which these interfaces travel in property bags.
inline constexpr const wchar_t* kTargetTypeName = L"meskID_quor4::ITarget";
inline constexpr const wchar_t* kProgressTypeName = L"meskID_quor4::IProgress";

} // namespace quor4_2
