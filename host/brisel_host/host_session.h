// The session storage the demo host hands to the configuration: read from the session file (the
// one given, or "session.ini" beside the first result) or made from built-in defaults, then
// completed with what the configuration needs (the target from the command line, a client name).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host_options.h"
#include "olmix/sptr.h"
#include "stavro/session_storage.h"
#include "tarn/result.h"

namespace brisel_host {

// The name the built-in session gives the pane's client ("internal" / "name").
inline constexpr const wchar_t* kHostClientName = L"brisel-host";

// Null with a message when the session file cannot be read or parsed, or when neither the
// command line nor the file names a target. source says where the settings came from (the file's
// path, or "built-in defaults").
olmix2::sptr_t<stavro::SessionStorage> makeHostSession(const HostOptions& options, std::wstring& source,
                                                       std::wstring& error);

// Settles the session's target against the opened results (see target_check.h) and keeps the
// settled form in the session; false with a message when the target cannot be shown as asked.
bool settleSessionTarget(const olmix2::sptr_t<stavro::SessionStorage>& session,
                         const std::vector<std::unique_ptr<tarn_1_18::Result>>& results, std::wstring& error);

// The target the session names ("briselPane" / "dataCallsitePath"); empty when it names none.
std::wstring getSessionCallsitePath(const olmix2::sptr_t<stavro::SessionStorage>& session);

} // namespace brisel_host
