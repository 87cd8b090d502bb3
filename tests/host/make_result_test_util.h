// Helpers of the brisel-make-result tests: where the saved inputs are, running the tool (or a
// compiler) as a subprocess (an argument vector, no shell) with its output collected, and reading
// the result it wrote.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/tiny_result_test.h"
#include "support/test_files.h"
#include "tarn/result.h"

extern char** environ;

namespace brisel_test {

inline std::filesystem::path makeResultData(const std::string& name)
{
    return std::filesystem::path(BRISEL_TEST_DATA_DIR) / name;
}

struct ToolRun {
    int exitCode = -1;  // -1: not started or ended by a signal
    std::string output; // standard output and standard error together
};

// Runs program with arguments; its output goes through a file in scratch.
inline ToolRun runTool(const std::string& program, const std::vector<std::string>& arguments,
                       const std::filesystem::path& scratch)
{
    ToolRun run;
    const std::string outputFile = (scratch / "tool-output.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int error = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        run.output = "cannot start " + program;
        return run;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return run;
    }
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.output = readBytes(outputFile);
    return run;
}

inline std::unique_ptr<tarn_1_18::Result> openResult(const std::filesystem::path& directory)
{
    std::unique_ptr<tarn_1_18::Result> result;
    EXPECT_EQ(tarn_1_18::Result::open(SOVA_2_9::strings::utf8_to_utf16(directory.string()), result), tarn_1_18::TN_OK)
        << directory;
    return result;
}

inline tarn_1_18::FunctionInstance onlyInstance(const tarn_1_18::Result& result, const std::wstring& name)
{
    std::vector<tarn_1_18::FunctionInstance> instances;
    EXPECT_EQ(result.findFunctionInstances(name, instances), tarn_1_18::TN_OK);
    EXPECT_EQ(instances.size(), 1u) << utf8(name);
    return instances.empty() ? tarn_1_18::FunctionInstance{} : instances.front();
}

inline ToolRun runMakeResult(const std::vector<std::string>& arguments, const std::filesystem::path& scratch)
{
    return runTool(BRISEL_MAKE_RESULT_TOOL, arguments, scratch);
}

} // namespace brisel_test
