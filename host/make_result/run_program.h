// Runs a program with an argument vector (no shell) and collects what it writes to its standard
// output, or takes it as it comes; brisel-make-result runs objdump this way. Its standard error
// goes to ours, or is collected where the caller asks.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brisel_make_result {

// arguments[0] is the program, looked up on PATH when it holds no "/". Answers false when the
// program cannot be started or does not exit with 0; error says which. With errors, what it
// writes to its standard error is collected there (also when it fails) instead.
bool runProgram(const std::vector<std::string>& arguments, std::string& output, std::string& error,
                std::string* errors = nullptr);

// The same, with the output handed to onOutput a piece at a time as it comes. When onOutput
// answers false, the rest is not read (the program ends at its next write) and the answer is
// false, with error empty unless the program failed by itself. With exitCode, the code the
// program exited with; -1 where it did not exit by itself (a signal ended it, or it could not be
// started or waited for).
bool runProgram(const std::vector<std::string>& arguments, const std::function<bool(std::string_view)>& onOutput,
                std::string& error, std::string* errors = nullptr, int* exitCode = nullptr);

} // namespace brisel_make_result
