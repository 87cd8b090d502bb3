// Preloaded into brisel-make-result by its tests, to stand for a file system that refuses
// renameat2's RENAME_NOREPLACE with EINVAL, as NFS and 9p do. With BRISEL_TEST_NAME_TAKEN set, a
// file holding its text is put at the new name first, as another run's result would arrive.
// With BRISEL_TEST_LINK_REFUSED set, hard links are refused too, with EPERM, as on VirtualBox's
// shared folders and FUSE file systems that know neither; with BRISEL_TEST_RENAME_REFUSED, a
// rename over a file that is there fails with EIO, as a disk may at any moment.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern "C" int renameat2(int oldFolder, const char* oldPath, int newFolder, const char* newPath,
                         unsigned int flags) noexcept
{
    if (flags & RENAME_NOREPLACE) {
        if (const char* text = getenv("BRISEL_TEST_NAME_TAKEN")) {
            const int fd = openat(newFolder, newPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd >= 0) {
                if (write(fd, text, strlen(text)) < 0) {
                }
                close(fd);
            }
        }
        errno = EINVAL;
        return -1;
    }
    using Rename = int (*)(int, const char*, int, const char*, unsigned int);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "renameat2"));
    return real(oldFolder, oldPath, newFolder, newPath, flags);
}

extern "C" int linkat(int oldFolder, const char* oldPath, int newFolder, const char* newPath, int flags) noexcept
{
    if (getenv("BRISEL_TEST_LINK_REFUSED")) {
        errno = EPERM;
        return -1;
    }
    using Link = int (*)(int, const char*, int, const char*, int);
    static const auto real = reinterpret_cast<Link>(dlsym(RTLD_NEXT, "linkat"));
    return real(oldFolder, oldPath, newFolder, newPath, flags);
}

extern "C" int link(const char* oldPath, const char* newPath) noexcept
{
    return linkat(AT_FDCWD, oldPath, AT_FDCWD, newPath, 0);
}

extern "C" int rename(const char* oldPath, const char* newPath) noexcept
{
    if (getenv("BRISEL_TEST_RENAME_REFUSED") && faccessat(AT_FDCWD, newPath, F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EIO;
        return -1;
    }
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    return real(oldPath, newPath);
}
