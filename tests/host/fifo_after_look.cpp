// Preloaded into brisel-make-result by its tests, to put a FIFO at a path between a look at it and
// what follows: the first stat() of the path that BRISEL_TEST_FIFO_AFTER_LOOK names sees the file
// that is there, and then the FIFO at that path with ".fifo" after it takes its place, as another
// process could do at that moment.
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

namespace {

void swapAfterLook(const char* path)
{
    static bool swapped = false;
    const char* watched = getenv("BRISEL_TEST_FIFO_AFTER_LOOK");
    if (swapped || !watched || !path || strcmp(path, watched) != 0)
        return;
    swapped = true;
    rename((std::string(watched) + ".fifo").c_str(), watched);
}

} // namespace

extern "C" {

int stat(const char* path, struct stat* status)
{
    static const auto real = reinterpret_cast<int (*)(const char*, struct stat*)>(dlsym(RTLD_NEXT, "stat"));
    const int result = real(path, status);
    swapAfterLook(path);
    return result;
}

int stat64(const char* path, struct stat64* status)
{
    static const auto real = reinterpret_cast<int (*)(const char*, struct stat64*)>(dlsym(RTLD_NEXT, "stat64"));
    const int result = real(path, status);
    swapAfterLook(path);
    return result;
}

} // extern "C"
