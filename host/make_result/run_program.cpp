/*
 * Starts a program with posix_spawnp and reads its standard output from a pipe, handing each piece
 * to a callback; the collecting overload's callback just appends every piece to one string. When
 * the caller asks for them, standard error messages go into a memory file that is read only after
 * the child ended. The child is spawned and registered with stop_cleanup while signals are held.
 * It is unregistered, again under held signals, after it has exited but before it is reaped. The
 * exit status, any read or wait failure and whether the callback took everything decide the answer
 * and the error.
 */
#include "make_result/run_program.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "make_result/stop_cleanup.h"

// posix_spawnp takes the environment explicitly, so the child is given this process's own.
extern char** environ;

namespace brisel_make_result {

namespace {

// Everything in the file from its start.
std::string readAll(int fd)
{
    std::string text;
    char buffer[65536];
    for (off_t offset = 0;;) {
        // pread from offset 0: the child wrote through a dup of this descriptor, which shares the
        // file offset, so that offset already sits at the end and a plain read would find nothing.
        const ssize_t n = pread(fd, buffer, sizeof(buffer), offset);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
            offset += n;
        } else if (n == 0 || errno != EINTR) {
            return text;
        }
    }
}

} // namespace

bool runProgram(const std::vector<std::string>& arguments, std::string& output, std::string& error, std::string* errors)
{
    // Cleared first, so output holds only this run's standard output.
    output.clear();
    return runProgram(
        arguments,
        [&](std::string_view piece) {
            output.append(piece);
            return true;
        },
        error, errors);
}

bool runProgram(const std::vector<std::string>& arguments, const std::function<bool(std::string_view)>& onOutput,
                std::string& error, std::string* errors, int* exitCode)
{
    // Set to -1 first, so every early return reports that the program did not exit by itself.
    if (exitCode)
        *exitCode = -1;
    if (errors)
        errors->clear();
    if (arguments.empty()) {
        error = "no program to run";
        return false;
    }
    // Its standard error goes to a file in memory, read once it ended: a second pipe would have
    // to be read beside the first.
    const int errorFile = errors ? memfd_create("stderr", MFD_CLOEXEC) : -1;
    if (errors && errorFile < 0) {
        error = std::string("cannot create a file for the messages of ") + arguments[0] + ": " + strerror(errno);
        return false;
    }
    int pipeEnds[2];
    // Close-on-exec on both ends, so only the copy placed on its standard output reaches the
    // child.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        error = std::string("cannot create a pipe: ") + strerror(errno);
        if (errorFile >= 0)
            close(errorFile);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without errors, standard error is left alone and the child writes to ours.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    if (errorFile >= 0)
        posix_spawn_file_actions_adddup2(&actions, errorFile, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    int spawnError = 0;
    {
        // Started and recorded in one step, so that a stop signal kills it before its folders go.
        stop_cleanup::SignalsHeld held;
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // The child starts with the mask from before the hold, not with the stop signals blocked.
        posix_spawnattr_setsigmask(&attributes, &held.previousMask());
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        spawnError = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        if (spawnError == 0)
            stop_cleanup::rememberChild(child);
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must go, or the read below never sees end of file.
    close(pipeEnds[1]);
    if (spawnError != 0) {
        close(pipeEnds[0]);
        if (errorFile >= 0)
            close(errorFile);
        error = "cannot run " + arguments[0] + ": " + strerror(spawnError);
        return false;
    }
    char buffer[65536];
    int readError = 0;
    bool taken = true;
    for (;;) {
        const ssize_t n = read(pipeEnds[0], buffer, sizeof(buffer));
        if (n > 0) {
            // Once onOutput answers false, reading stops; closing the read end below makes the
            // child's next write fail with a broken pipe.
            taken = onOutput(std::string_view(buffer, static_cast<std::size_t>(n)));
            if (!taken)
                break;
        } else if (n == 0)
            break;
        else if (errno != EINTR) {
            readError = errno;
            break;
        }
    }
    close(pipeEnds[0]);
    // Waited for without taking its exit status: until it is forgotten, its id is still its own.
    siginfo_t ended;
    // WNOWAIT leaves the ended child unreaped, so its id cannot be given to another process while
    // stop_cleanup still remembers it.
    while (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    int status = 0;
    int waitError = 0;
    {
        stop_cleanup::SignalsHeld held;
        // Forgotten before it is reaped, under held signals, so a stop signal never kills an id
        // that may already be another process's.
        stop_cleanup::forgetChild();
        while (waitpid(child, &status, 0) < 0) {
            if (errno != EINTR) {
                waitError = errno;
                break;
            }
        }
    }
    // Read only now, when the child has ended and all its messages are in the file.
    if (errorFile >= 0) {
        *errors = readAll(errorFile);
        close(errorFile);
    }
    // A failed wait leaves status unknown, so it is reported before anything is read from status.
    if (waitError != 0) {
        error = "cannot wait for " + arguments[0] + ": " + strerror(waitError);
        return false;
    }
    // Only a normal exit sets exitCode; a child ended by a signal leaves it at -1.
    if (exitCode && WIFEXITED(status))
        *exitCode = WEXITSTATUS(status);
    // A read failure makes the run fail even where the program exited with 0.
    if (readError != 0) {
        error = "cannot read the output of " + arguments[0] + ": " + strerror(readError);
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && taken)
        return true;
    // Output that was not taken ends the program by the broken pipe, or it was done already.
    if (!taken && (!WIFEXITED(status) || WEXITSTATUS(status) == 0)) {
        error.clear();
        return false;
    }
    if (WIFEXITED(status))
        error = arguments[0] + " failed with exit code " + std::to_string(WEXITSTATUS(status));
    else
        error = arguments[0] + " ended by signal " + std::to_string(WTERMSIG(status));
    return false;
}

} // namespace brisel_make_result
