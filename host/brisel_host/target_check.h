// Settles the target a session names before the pane is made: the form the command line asks for,
// a source path matched against the source files the results record, and lines that lie inside the
// file a result stores. HostFrame::open calls it once the results are open; a target it refuses
// ends the run with its message.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tarn/result.h"

namespace brisel_host {

// callsitePath is the session's target; it may come back rewritten so that a source path names a
// recorded file. False with a message when the target cannot be shown as asked.
bool settleTarget(const std::vector<std::unique_ptr<tarn_1_18::Result>>& results, std::wstring& callsitePath,
                  std::wstring& error);

// The path and the line text of a source target ("source:<path>:<line>"); false for any other.
bool splitSourceTarget(const std::wstring& callsitePath, std::wstring& path, std::wstring& line);

} // namespace brisel_host
