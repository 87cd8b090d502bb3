// A write for the text-file saving's write seam (setSaveWriteFunction) that stores the first few
// bytes of a save and then fails as a full disk does. Used by the saving and export tests.
#pragma once

#include <unistd.h>

#include <cerrno>

namespace brisel_test {

inline long failAfterFirstBytes(int fd, const void* data, unsigned long size)
{
    static thread_local bool wrote = false;
    if (wrote) {
        wrote = false;
        errno = ENOSPC;
        return -1;
    }
    wrote = true;
    return static_cast<long>(::write(fd, data, size < 3 ? size : 3));
}

} // namespace brisel_test
