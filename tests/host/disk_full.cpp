// Preloaded into brisel-make-result by its tests, to stand for a full disk under the files the
// tool keeps without a name (its scratch files, made with O_TMPFILE or unlinked at once): every
// write to such a file fails with ENOSPC. Files with a name, pipes and terminals write as usual.
#include <dlfcn.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 0) {
        errno = ENOSPC;
        return -1;
    }
    using Write = ssize_t (*)(int, const void*, size_t);
    static const auto real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    return real(fd, data, size);
}
