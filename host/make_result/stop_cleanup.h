// What a run of brisel-make-result has made so far, removed again when SIGINT, SIGTERM or SIGHUP
// stops it: the folders it makes (the output folder, scratch folders), the run's note in its
// scratch folder and the program it waits for.
// main() installs the handlers; whoever makes such a folder or starts such a program records it here.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <filesystem>

namespace brisel_make_result::stop_cleanup {

// Once, at the start of main(). A signal that the run was started with ignored stays ignored.
void install();

// Holds the three signals back while it lives, so that making a thing and recording it (or
// undoing it and forgetting it) are one step for the handler; a signal that comes meanwhile
// is handled when it ends.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

    // The signal mask from before, for a child to start with.
    const sigset_t& previousMask() const { return m_previous; }

private:
    sigset_t m_previous;
};

// REMOVE_FILE: a file that goes before everything else, while the run still holds it open (the
// run's note, which it keeps locked). Then every file the run holds open is closed, and only then
// do the folders go: where the file system keeps a removed file that is still open under a
// hidden name in its folder until its last close (NFS's .nfsXXXX, FUSE's .fuse_hiddenXXXX), a
// folder could not go otherwise.
enum removal_t { REMOVE_TREE, REMOVE_IF_EMPTY, REMOVE_FILE };

// How many folders can be recorded at once: a handful are (the output folder and the parents
// made for it, a scratch folder in it, a scratch folder for a debug file); a fixed table keeps
// the handler to system calls.
constexpr int kRecords = 16;

// Records a folder to remove on a stop, with all it holds or only when empty, or a file; folders
// recorded later go first. A scratch folder (REMOVE_TREE) that cannot be removed is named in a
// warning on standard error. The path is taken as given (a ".." in it goes through the folder before it).
// Answers the record for forget(), or -1 when the path cannot be recorded (then a stop leaves
// the folder). Call with the signals held.
int remember(const std::filesystem::path& folder, removal_t removal);
void forget(int record);

// The program the run waits for, killed and waited for on a stop before any folder goes (it
// may write into one). Call with the signals held; forget it before its exit status is taken,
// so that a stop never signals another process that got the same id.
void rememberChild(pid_t child);
void forgetChild();

} // namespace brisel_make_result::stop_cleanup
