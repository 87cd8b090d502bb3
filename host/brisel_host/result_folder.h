// Looks at a result folder the user named before the engine opens it, so that a folder that cannot
// be used is refused with what is wrong with it (missing, not entered, no or an empty result.db)
// rather than with the engine's short status. HostFrame::open calls it for every result.
#pragma once

#include <string>

#include "tarn/status.h"

namespace brisel_host {

// True when the folder holds a result.db worth handing to the engine; else false with why.
bool checkResultFolder(const std::wstring& directory, std::wstring& why);

// The user's text for an engine status from opening the result in directory, which passed
// checkResultFolder.
std::wstring describeResultOpenFailure(const std::wstring& directory, tarn_1_18::status_t status);

} // namespace brisel_host
