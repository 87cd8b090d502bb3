// Preloaded into brisel-make-result by its tests, to stand for a file system that keeps a removed
// file while it is open, as an NFS client and FUSE file systems (sshfs, bindfs, ...) do: a file
// that is removed while this process holds it open is renamed to a hidden name in its folder
// (".fuse_hidden" and a number) and goes only at its last close, so that its folder cannot be
// removed meanwhile. Such file systems refuse O_TMPFILE too, which is refused here with
// EOPNOTSUPP. Only the process's own open files count; the kernel's closing of them at its end
// leaves the hidden file, which a later remove then takes.
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// System calls only below: the tool's stop handler removes and closes files too.
struct Hidden {
    dev_t device;
    ino_t inode;
    char path[PATH_MAX]; // absolute
};
constexpr int kMaxHidden = 64;
Hidden s_hidden[kMaxHidden];
bool s_used[kMaxHidden];
unsigned s_count = 0;

template <class F> F realFunction(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int realClose(int fd)
{
    static const auto real = realFunction<int (*)(int)>("close");
    return real(fd);
}

int realUnlinkat(int folder, const char* path, int flags)
{
    static const auto real = realFunction<int (*)(int, const char*, int)>("unlinkat");
    return real(folder, path, flags);
}

// Calls onFd for every file descriptor this process has open, read from /proc/self/fd.
template <class OnFd> void forEachOpenFile(OnFd onFd)
{
    const int folder =
        static_cast<int>(syscall(SYS_openat, AT_FDCWD, "/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder < 0)
        return;
    alignas(struct dirent64) char buffer[4096];
    for (long n; (n = syscall(SYS_getdents64, folder, buffer, sizeof buffer)) > 0;) {
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += entry->d_reclen;
            const int fd = atoi(entry->d_name);
            if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9' && fd != folder)
                onFd(fd);
        }
    }
    realClose(folder);
}

// Whether a file descriptor of this process refers to the file.
bool isOpen(dev_t device, ino_t inode)
{
    bool open = false;
    forEachOpenFile([&](int fd) {
        struct stat status;
        open = open || (fstat(fd, &status) == 0 && status.st_dev == device && status.st_ino == inode);
    });
    return open;
}

// The absolute path of name in folder (AT_FDCWD or an open folder).
bool absolutePath(int folder, const char* name, char* out)
{
    char base[PATH_MAX];
    if (name[0] == '/') {
        base[0] = '\0';
    } else if (folder == AT_FDCWD) {
        if (!getcwd(base, sizeof base))
            return false;
    } else {
        char link[64];
        snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
        const ssize_t n = readlink(link, base, sizeof base - 1);
        if (n < 0)
            return false;
        base[n] = '\0';
    }
    return snprintf(out, PATH_MAX, "%s%s%s", base, base[0] ? "/" : "", name) < PATH_MAX;
}

// Removes name in folder as such a file system does: hidden while it is open.
int removeFile(int folder, const char* name, int flags)
{
    struct stat status;
    if ((flags & AT_REMOVEDIR) || fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode) || !isOpen(status.st_dev, status.st_ino))
        return realUnlinkat(folder, name, flags);
    int slot = 0;
    while (slot < kMaxHidden && s_used[slot])
        ++slot;
    char path[PATH_MAX];
    if (slot == kMaxHidden || !absolutePath(folder, name, path))
        return realUnlinkat(folder, name, flags);
    char* slash = strrchr(path, '/');
    snprintf(s_hidden[slot].path, PATH_MAX, "%.*s/.fuse_hidden%08x", static_cast<int>(slash - path), path, ++s_count);
    if (renameat(AT_FDCWD, path, AT_FDCWD, s_hidden[slot].path) != 0)
        return -1;
    s_hidden[slot].device = status.st_dev;
    s_hidden[slot].inode = status.st_ino;
    s_used[slot] = true;
    return 0;
}

// Closes fd; a hidden file goes with its last close.
int closeFile(int fd)
{
    struct stat status;
    int slot = -1;
    if (fstat(fd, &status) == 0)
        for (int i = 0; i < kMaxHidden && slot < 0; ++i)
            if (s_used[i] && s_hidden[i].device == status.st_dev && s_hidden[i].inode == status.st_ino)
                slot = i;
    const int closed = realClose(fd);
    const int error = errno;
    if (slot >= 0 && !isOpen(status.st_dev, status.st_ino)) {
        realUnlinkat(AT_FDCWD, s_hidden[slot].path, 0);
        s_used[slot] = false;
    }
    errno = error;
    return closed;
}

bool isTmpFile(int flags)
{
    return (flags & O_TMPFILE) == O_TMPFILE;
}

// Opens with the real function of that name, but where the flags ask for O_TMPFILE.
template <class... Leading> int openUnlessTmpFile(const char* name, int flags, mode_t mode, Leading... leading)
{
    if (isTmpFile(flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return realFunction<int (*)(Leading..., int, ...)>(name)(leading..., flags, mode);
}

// The mode argument of an open call, where its flags say that one is given.
#define OPEN_MODE(flags)                                                                                               \
    mode_t mode = 0;                                                                                                   \
    if (((flags)&O_CREAT) || isTmpFile(flags)) {                                                                       \
        va_list arguments;                                                                                             \
        va_start(arguments, flags);                                                                                    \
        mode = static_cast<mode_t>(va_arg(arguments, int));                                                            \
        va_end(arguments);                                                                                             \
    }

} // namespace

extern "C" {

int unlinkat(int folder, const char* path, int flags)
{
    return removeFile(folder, path, flags);
}

int unlink(const char* path)
{
    return removeFile(AT_FDCWD, path, 0);
}

// glibc's remove() reaches unlink inside the library, where a preload does not.
int remove(const char* path)
{
    if (removeFile(AT_FDCWD, path, 0) == 0)
        return 0;
    if (errno != EISDIR)
        return -1;
    return realUnlinkat(AT_FDCWD, path, AT_REMOVEDIR);
}

int close(int fd)
{
    return closeFile(fd);
}

int close_range(unsigned int first, unsigned int last, int flags)
{
    if (flags != 0) {
        errno = EINVAL;
        return -1;
    }
    // One at a time, each as close() would; the folder is read again after a pass that closed one.
    for (bool closedOne = true; closedOne;) {
        closedOne = false;
        forEachOpenFile([&](int fd) {
            if (static_cast<unsigned>(fd) >= first && static_cast<unsigned>(fd) <= last) {
                closeFile(fd);
                closedOne = true;
            }
        });
    }
    return 0;
}

int open(const char* path, int flags, ...)
{
    OPEN_MODE(flags);
    return openUnlessTmpFile("open", flags, mode, path);
}

int open64(const char* path, int flags, ...)
{
    OPEN_MODE(flags);
    return openUnlessTmpFile("open64", flags, mode, path);
}

int openat(int folder, const char* path, int flags, ...)
{
    OPEN_MODE(flags);
    return openUnlessTmpFile("openat", flags, mode, folder, path);
}

int openat64(int folder, const char* path, int flags, ...)
{
    OPEN_MODE(flags);
    return openUnlessTmpFile("openat64", flags, mode, folder, path);
}

} // extern "C"
