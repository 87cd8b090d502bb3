// A profiling target of the data-view provider (a function instance or a code address) as the
// module sees it: the files it reports (each query answers wide text owned by the target, or null),
// and the objects the layouts locate the target row with.
#pragma once

#include "olmix/object_interface.h"
#include "quor/result_codes.h"
#include "quor/target_objects.h"

namespace quor4_2 {

class ITarget : public olmix2::object_interface_t {
public:
    virtual const wchar_t* getSourceFileName() const = 0;
    virtual const wchar_t* getSourceFileIdentity() const = 0;
    virtual const wchar_t* getBinaryFileName() const = 0;
    virtual const wchar_t* getBinaryFileIdentity() const = 0;

    // What the target is: "tn_function_instance" for a function instance, "tn_code_location" for
    // an address, "tn_source_location" for a source line. The bodies below answer for a target
    // that knows none of these; the provider's own targets answer them all.
    virtual const wchar_t* getTypeName() const { return L""; }
    virtual int getCodeLocation(olmix2::sptr_t<ICodeLocation>& location) const
    {
        location = nullptr;
        return QR_TARGET_NOT_FOUND;
    }
    virtual int getSourceLocation(olmix2::sptr_t<ISourceLocation>& location) const
    {
        location = nullptr;
        return QR_TARGET_NOT_FOUND;
    }
    virtual int getFunctionInstance(olmix2::sptr_t<IFunctionInstance>& instance) const
    {
        instance = nullptr;
        return QR_TARGET_NOT_FOUND;
    }
    virtual int getSourceFile(olmix2::sptr_t<IFileEntry>& file) const
    {
        file = nullptr;
        return QR_TARGET_NOT_FOUND;
    }
    virtual int getModuleInstance(olmix2::sptr_t<IModuleInstance>& module) const
    {
        module = nullptr;
        return QR_TARGET_NOT_FOUND;
    }
};

// Target kinds as getTypeName answers them.
inline constexpr const wchar_t* kFunctionInstanceTargetType = L"tn_function_instance";
inline constexpr const wchar_t* kCodeLocationTargetType = L"tn_code_location";
inline constexpr const wchar_t* kSourceLocationTargetType = L"tn_source_location";

} // namespace quor4_2
