// Settles the target a session names before the pane is made (the form the command line asks for,
// a source path matched against the source files the results record), and checks once the source
// view has loaded that the lines the target stands for lie inside the file the view shows.
// HostFrame::open settles the target once the results are open; a target it refuses ends the run
// with its message. HostFrame checks the lines when the pane is ready.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarn/result.h"

namespace brisel_host {

// callsitePath is the session's target; it may come back rewritten so that a source path names a
// recorded file. False with a message when the target cannot be shown as asked.
bool settleTarget(const std::vector<std::unique_ptr<tarn_1_18::Result>>& results, std::wstring& callsitePath,
                  std::wstring& error);

// The file the source view shows once it has loaded: the file on disk, or the text the result
// stores when none was found.
struct ShownSource {
    std::wstring path;
    std::uint64_t lineCount = 0;
};

struct ShownLines {
    // Each: a line of the target, of its function or with samples that lies past the end of the
    // shown file, and why where that is known. The view shows no row for such a line.
    std::vector<std::wstring> pastTheEnd;
    // Not empty when the file on disk differs from the text a result stores: the numbers may stand
    // beside other lines than those they were measured on.
    std::wstring changed;
};

// The lines the target stands for in every result, against the file the source view shows.
ShownLines checkShownLines(const std::vector<std::unique_ptr<tarn_1_18::Result>>& results,
                           const std::wstring& callsitePath, const ShownSource& shown);

// The path and the line text of a source target ("source:<path>:<line>"); false for any other.
bool splitSourceTarget(const std::wstring& callsitePath, std::wstring& path, std::wstring& line);

} // namespace brisel_host
