// Result codes of the data-view provider. Every provider call that can fail answers one of these:
// 0 is success everywhere, 1 is success too where a call says so (view creation, view
// initialisation, query and target creation), and every negative value is a failure.
// The layouts tell "no data for this view" apart from real failures by the codes below.
#pragma once

namespace quor4_2 {

enum result_code_t : int {
    QR_OK = 0,
    QR_OK_EXISTING = 1, // success; the object already existed (a selection filter name registered again)

    QR_INVALID_ARGUMENT = -1, // a null out-of-range or malformed argument, or a call out of order
    QR_CANCELLED = -2,        // the progress object asked to stop
    QR_ENGINE_ERROR = -3,     // the analysis engine failed to read the result
    QR_MISSING_PROPERTY = -4, // the property bag lacks the target, or holds it with the wrong type id

    // "No data for this view": the target has nothing at the asked granularity.
    QR_NO_LINE_INFORMATION = -5, // source: no instruction of the target's code has a line in its source file
    QR_NO_CODE = -6,             // assembly: the target has no function instance, code range or instruction
    QR_UNKNOWN_LEVEL = -7,       // a granularity or level path this provider does not serve
    QR_UNKNOWN_FIELD = -8,       // a key or condition field that the level does not have
    QR_SOURCE_UNAVAILABLE = -9,  // source: the file is neither readable on disk nor stored in the result
    QR_NO_SOURCE_FILE = -10,     // source: the target's function has no source file

    QR_TARGET_NOT_FOUND = -11,  // the call-site path names nothing in the result
    QR_BAD_CALLSITE_PATH = -12, // the call-site path does not follow the format
    QR_UNKNOWN_FILTER = -13,    // no selection filter of that name is registered
    QR_RESULT_DAMAGED = -14,    // the result file is damaged or is no database (the engine's TN_CORRUPT)
};

// 0 and 1 are success.
inline bool isSuccess(int code) noexcept
{
    return code == QR_OK || code == QR_OK_EXISTING;
}

// A short English description for logs and error texts.
const wchar_t* describeResultCode(int code) noexcept;

} // namespace quor4_2
