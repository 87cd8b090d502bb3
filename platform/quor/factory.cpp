/*
 * Implements the factory's list of target kinds, target creation, the process-wide factory
 * instance and the text for each result code. createTarget parses a call-site path, resolves it
 * against the engine result into target details, and wraps those details in a target object that
 * also takes the filter name. If parsing or resolving fails, that stage's code is returned and out
 * stays null.
 */
#include "quor/factory.h"

#include "quor/targets_impl.h"
#include "tarn/result.h"

namespace quor4_2 {

const wchar_t* const* QUORPerfFactory::getSupportedTargetTypes(unsigned& count)
{
    // A function-local static array keeps the returned pointer valid for the life of the process;
    // count is taken from the array size, which is three here.
    static const wchar_t* const kTypes[] = {kFunctionInstanceTargetType, kCodeLocationTargetType,
                                            kSourceLocationTargetType};
    count = sizeof(kTypes) / sizeof(kTypes[0]);
    return kTypes;
}

int QUORPerfFactory::createTarget(olmix2::sptr_t<ITarget>& out, const wchar_t* callsitePath,
                                  const wchar_t* resolvedCallsitePath, const wchar_t* /*filterKind*/,
                                  const wchar_t* filterName, const tarn_1_18::Result* result) const
{
    // Cleared first, so every failing return leaves the caller with a null target.
    out = nullptr;
    if (!result)
        return QR_INVALID_ARGUMENT;
    // The resolved path wins; an empty or null one falls back to the call-site path, and if both
    // are null the parser gets empty text.
    std::wstring text = resolvedCallsitePath ? resolvedCallsitePath : L"";
    if (text.empty())
        text = callsitePath ? callsitePath : L"";
    detail::CallsitePath path;
    int code = detail::parseCallsitePath(text, path);
    if (code != QR_OK)
        return code;
    detail::TargetInfo info;
    code = detail::resolveTarget(*result, path, info);
    if (code != QR_OK)
        return code;
    // The target takes the resolved details by move; a null filter name becomes empty text.
    out = new detail::TargetImpl(std::move(info), filterName ? filterName : L"");
    return QR_OK;
}

QUORPerfFactory* createQUORPerfFactory()
{
    // Built on the first call; every later call returns the same pointer, which callers never
    // free.
    static QUORPerfFactory factory;
    return &factory;
}

const wchar_t* describeResultCode(int code) noexcept
{
    switch (code) {
    case QR_OK:
        return L"success";
    case QR_OK_EXISTING:
        return L"success (already there)";
    case QR_INVALID_ARGUMENT:
        return L"invalid argument or call out of order";
    case QR_CANCELLED:
        return L"cancelled";
    case QR_ENGINE_ERROR:
        return L"the analysis engine could not read the result";
    case QR_MISSING_PROPERTY:
        return L"the provider properties lack a target of this provider";
    case QR_NO_LINE_INFORMATION:
        return L"the target's code has no line information for its source file";
    case QR_NO_CODE:
        return L"the target has no code";
    case QR_UNKNOWN_LEVEL:
        return L"unknown level or granularity path";
    case QR_UNKNOWN_FIELD:
        return L"unknown field";
    case QR_SOURCE_UNAVAILABLE:
        return L"the source file is neither on disk nor stored in the result";
    case QR_NO_SOURCE_FILE:
        return L"the target has no source file";
    case QR_TARGET_NOT_FOUND:
        return L"the call-site path names nothing in the result";
    case QR_BAD_CALLSITE_PATH:
        return L"malformed call-site path";
    case QR_UNKNOWN_FILTER:
        return L"no selection filter of that name";
    case QR_RESULT_DAMAGED:
        return L"the result file is damaged";
    }
    // Codes the switch does not list get this generic text, never a null pointer.
    return L"unknown result code";
}

} // namespace quor4_2
