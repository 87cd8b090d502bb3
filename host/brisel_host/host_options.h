// The demo host's command line: which results to open, which target to show and how to run
// (interactive, or unattended with a screenshot). main() parses it before wx starts, so a bad
// command line never needs a display; the tests parse tables of command lines directly.
#pragma once

#include <string>
#include <vector>

namespace brisel_host {

struct HostOptions {
    // One result, or two for difference mode.
    std::vector<std::wstring> resultDirs;
    // The target as the data-view provider reads it ("function:<name>", "address:<binary>:<rva>",
    // "instance:<id>", "source:<path>:<line>"); empty when the session file names it.
    std::wstring callsitePath;
    // Empty: "session.ini" beside the first result when there is one, else built-in defaults.
    std::wstring sessionFile;
    std::wstring viewpoint = L"default";
    // Folders searched for sources, binaries and symbols, for every result.
    std::vector<std::wstring> searchDirs;
    bool assembly = false;
    // Unattended runs: save a PNG of the window and/or exit once the pane has loaded.
    std::wstring screenshotFile;
    bool exitAfterLoad = false;
    // Unattended: save the loaded view to this file, CSV or HTML by its extension, then exit.
    std::wstring exportFile;
    bool help = false;

    bool isUnattended() const { return exitAfterLoad || !screenshotFile.empty() || !exportFile.empty(); }
};

enum export_format_t { EXPORT_NONE, EXPORT_CSV, EXPORT_HTML };

// The export format a file name asks for: ".csv", or ".html"/".htm", in any case.
export_format_t exportFormatOf(const std::wstring& path);

// Parses the arguments after the program name (UTF-8, as the shell gives them). False with a
// one-line message naming the offending argument; out is then unspecified.
bool parseHostArguments(const std::vector<std::string>& args, HostOptions& out, std::wstring& error);

// Whether a target as the session holds it ("source:<path>:<line>", ...) keeps the rule of the
// option that names such a target (a line from 1, a number for an instance or address); false with
// that option's message.
bool checkCallsitePath(const std::wstring& callsitePath, std::wstring& error);

// The --help text.
std::string hostUsage();

} // namespace brisel_host
