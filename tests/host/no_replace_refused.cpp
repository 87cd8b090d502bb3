// Preloaded into brisel-make-result by its tests, to stand for a file system that refuses
// renameat2's RENAME_NOREPLACE with EINVAL, as NFS and 9p do. With BRISEL_TEST_NAME_TAKEN set, a
// file holding its text is put at the new name first, as another run's result would arrive.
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
