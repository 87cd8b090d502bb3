// Preloaded into brisel-make-result by its tests, to stand for a second machine of the same host
// name that shares the output folder where each machine's locks are its own (sshfs; NFS mounted
// nolock or local_lock=flock): every lock is granted at once, whoever holds it elsewhere, and the
// boot id is read from the file that BRISEL_TEST_BOOT_ID_FILE names.
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>

namespace {

const char* const kBootId = "/proc/sys/kernel/random/boot_id";

const char* redirected(const char* path)
{
    const char* bootId = getenv("BRISEL_TEST_BOOT_ID_FILE");
    return bootId && path && strcmp(path, kBootId) == 0 ? bootId : path;
}

} // namespace

extern "C" {

int flock(int, int)
{
    return 0;
}

FILE* fopen(const char* path, const char* mode)
{
    static const auto real = reinterpret_cast<FILE* (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "fopen"));
    return real(redirected(path), mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    static const auto real = reinterpret_cast<FILE* (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "fopen64"));
    return real(redirected(path), mode);
}

} // extern "C"
