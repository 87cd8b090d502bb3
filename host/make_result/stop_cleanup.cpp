#include "make_result/stop_cleanup.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brisel_make_result::stop_cleanup {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Deeper than any folder the run makes; a limit keeps the handler's stack use bounded.
constexpr int kMaxDepth = 8;

// Written only with the signals held, read only by the handler: plain static storage, no
// allocation, nothing the handler could find half-written.
char s_paths[kRecords][PATH_MAX];
volatile sig_atomic_t s_removal[kRecords];
volatile sig_atomic_t s_order[kRecords]; // 0: the record is free
sig_atomic_t s_lastOrder = 0;
volatile sig_atomic_t s_child = 0;

sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kStopSignals)
        sigaddset(&set, signal);
    return set;
}

// Removes name inside the folder dirFd with everything in it; answers 0, or why it is still there
// (an errno value). Only system calls: it runs in the signal handler, where the library's
// directory functions (which allocate) may not be called.
int removeTree(int dirFd, const char* name, int depth)
{
    // Linux answers EISDIR for a folder, POSIX allows EPERM.
    if (unlinkat(dirFd, name, 0) == 0)
        return 0;
    if ((errno != EISDIR && errno != EPERM) || depth >= kMaxDepth)
        return errno == ENOENT ? 0 : errno;
    const int fd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        // A folder whose entries go while it is read may hide some from that reading: read it
        // again until nothing is left (or a few times, should something refuse to go).
        for (int pass = 0; pass < 3; ++pass) {
            bool seen = false;
            lseek(fd, 0, SEEK_SET);
            alignas(struct dirent64) char buffer[2048];
            for (ssize_t n; (n = getdents64(fd, buffer, sizeof buffer)) > 0;) {
                for (ssize_t at = 0; at < n;) {
                    const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
                    at += entry->d_reclen;
                    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
                        continue;
                    seen = true;
                    removeTree(fd, entry->d_name, depth + 1);
                }
            }
            if (!seen)
                break;
        }
        close(fd);
    }
    return unlinkat(dirFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT ? 0 : errno;
}

void writeText(const char* text)
{
    for (std::size_t left = strlen(text); left > 0;) {
        const ssize_t n = write(STDERR_FILENO, text, left);
        if (n <= 0 && errno != EINTR)
            return;
        if (n > 0) {
            text += n;
            left -= static_cast<std::size_t>(n);
        }
    }
}

// Closes every file the run holds open but the standard ones: the run's scratch files and its
// note, which would otherwise stay in their folder under a hidden name where the file system
// keeps a removed file while it is open.
void closeOpenFiles()
{
    if (close_range(STDERR_FILENO + 1, ~0U, 0) == 0)
        return;
    for (int fd = STDERR_FILENO + 1; fd < 65536; ++fd)
        close(fd);
}

void onStop(int signal)
{
    // Whatever thread the signal found, the clean-up runs on the main thread, which makes the
    // folders: stopped there, it cannot make a file in a folder that is being removed.
    const pid_t process = getpid();
    if (syscall(SYS_gettid) != process) {
        syscall(SYS_tgkill, process, process, signal);
        return;
    }
    // The child's output is of no use any more, and it has to end before its folder goes.
    if (const pid_t child = s_child; child > 0) {
        kill(child, SIGKILL);
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    // The note first, while the run still holds it locked: without it no other run takes the
    // folder for the leftover of a run that has ended. Then the open files, then the folders.
    for (int i = 0; i < kRecords; ++i) {
        if (s_order[i] != 0 && s_removal[i] == REMOVE_FILE) {
            unlinkat(AT_FDCWD, s_paths[i], 0);
            s_order[i] = 0;
        }
    }
    closeOpenFiles();
    for (;;) {
        int last = -1;
        for (int i = 0; i < kRecords; ++i)
            if (s_order[i] != 0 && (last < 0 || s_order[i] > s_order[last]))
                last = i;
        if (last < 0)
            break;
        if (s_removal[last] == REMOVE_TREE) {
            if (const int why = removeTree(AT_FDCWD, s_paths[last], 0); why != 0) {
                writeText("brisel-make-result: warning: cannot remove the scratch folder ");
                writeText(s_paths[last]);
                writeText(": ");
                writeText(strerrordesc_np(why) ? strerrordesc_np(why) : "unknown error");
                writeText("\n");
            }
        } else {
            unlinkat(AT_FDCWD, s_paths[last], AT_REMOVEDIR);
        }
        s_order[last] = 0;
    }
    // End as the signal asks, so that whoever started the run sees it in the exit status.
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(signal, &byDefault, nullptr);
    raise(signal);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

} // namespace

void install()
{
    struct sigaction action = {};
    action.sa_handler = onStop;
    action.sa_mask = stopSignals();
    for (int signal : kStopSignals) {
        struct sigaction before = {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
}

SignalsHeld::SignalsHeld()
{
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, &m_previous);
}

SignalsHeld::~SignalsHeld()
{
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

int remember(const std::filesystem::path& folder, removal_t removal)
{
    std::error_code ec;
    // The handler may not ask where the working folder is.
    const std::string path = std::filesystem::absolute(folder, ec).string();
    if (ec || path.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < kRecords; ++i) {
        if (s_order[i] != 0)
            continue;
        memcpy(s_paths[i], path.c_str(), path.size() + 1);
        s_removal[i] = removal;
        s_order[i] = ++s_lastOrder;
        return i;
    }
    return -1;
}

void forget(int record)
{
    if (record >= 0 && record < kRecords)
        s_order[record] = 0;
}

void rememberChild(pid_t child)
{
    s_child = child;
}

void forgetChild()
{
    s_child = 0;
}

} // namespace brisel_make_result::stop_cleanup
