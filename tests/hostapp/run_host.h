// Runs the brisel-host program as a child process through the shell, with its output collected,
// so that the tests see its exit code and texts as a user would.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace brisel_test {

struct HostRun {
    int exitCode = -1;  // -1: the shell could not run it, or a signal ended it
    std::string output; // standard output and standard error together
};

inline std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// envPrefix goes before the program as it stands (e.g. "env -u DISPLAY").
inline HostRun runHost(const std::vector<std::string>& arguments, const std::filesystem::path& scratch,
                       const std::string& envPrefix = std::string())
{
    const std::filesystem::path outputFile = scratch / "host-output.txt";
    std::string command = envPrefix.empty() ? std::string() : envPrefix + " ";
    command += shellQuoted(BRISEL_HOST_PROGRAM);
    for (const std::string& argument : arguments)
        command += " " + shellQuoted(argument);
    command += " >" + shellQuoted(outputFile.string()) + " 2>&1 </dev/null";
    HostRun run;
    const int status = std::system(command.c_str());
    if (status != -1 && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    std::error_code ec;
    if (std::filesystem::exists(outputFile, ec))
        run.output = readBytes(outputFile);
    return run;
}

} // namespace brisel_test
