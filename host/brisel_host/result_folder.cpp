#include "result_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sova/strings.h"
#include "tarn/side_files.h"

namespace brisel_host {
namespace {

using SOVA_2_9::strings::utf16_to_utf8;
using SOVA_2_9::strings::utf8_to_utf16;

const std::wstring kRemake = L"make it again with brisel-make-result";

std::wstring systemReason(int error)
{
    if (error == EACCES || error == EPERM)
        return L"permission denied";
    return utf8_to_utf16(std::strerror(error));
}

} // namespace

bool checkResultFolder(const std::wstring& directory, std::wstring& why)
{
    // POSIX calls on the UTF-8 form: nothing here converts by the locale or throws.
    const std::string folder = utf16_to_utf8(directory);
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        why = errno == ENOENT ? std::wstring(L"no such folder") : systemReason(errno) + L" on the folder";
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        why = L"not a folder (give the folder that holds result.db)";
        return false;
    }
    if (::access(folder.c_str(), X_OK) != 0) {
        why = systemReason(errno) + L": you may not enter the folder";
        return false;
    }
    const std::string file = folder + "/result.db";
    if (::stat(file.c_str(), &info) != 0) {
        why = errno == ENOENT ? std::wstring(L"the folder holds no result.db") : systemReason(errno) + L" on result.db";
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        why = L"result.db is not a regular file";
        return false;
    }
    if (::access(file.c_str(), R_OK) != 0) {
        why = systemReason(errno) + L": you may not read result.db";
        return false;
    }
    if (info.st_size == 0) {
        why = L"result.db is empty (0 bytes), so it holds no result; " + kRemake;
        return false;
    }
    return true;
}

std::wstring describeResultOpenFailure(const std::wstring& directory, tarn_1_18::status_t status)
{
    // A journal SQLite would roll back is a write that never finished: a reader may not roll it
    // back (and the user's files are not ours to change), so the open fails for it. Any other
    // journal (one kept for reuse, with its header zeroed) tells nothing about the failure.
    const std::string file = utf16_to_utf8(directory) + "/result.db";
    if (status != tarn_1_18::TN_OK && tnb_1_18::side_files::hasHotJournal(file))
        return L"result.db-journal beside result.db is left from a write that did not finish, so the result may "
               L"be incomplete; if a program is still writing it, wait until it ends, else " +
               kRemake + L" (the files were left as they are)";
    switch (status) {
    case tarn_1_18::TN_CORRUPT:
        return L"result.db is damaged or is not a database; " + kRemake;
    case tarn_1_18::TN_UNKNOWN_FORMAT:
    case tarn_1_18::TN_MISSING_TABLE:
        return std::wstring(tarn_1_18::describeStatus(status)) + L" (not a result of this version); " + kRemake;
    case tarn_1_18::TN_UNREADABLE_LOG:
        return L"result.db-wal beside result.db holds changes that can only be read by making result.db-shm beside "
               L"them, and you may not write in the folder (or may not read result.db-wal); open a copy of the folder "
               L"made where you can write (the files were left as they are)";
    case tarn_1_18::TN_STRAY_LOG:
        return L"result.db-wal beside result.db holds changes, but result.db is not in write-ahead-log mode, so "
               L"the log is most likely left from an earlier result in the folder and reading it could mix the "
               L"two; if so, remove result.db-wal and result.db-shm, else " +
               kRemake + L" (the files were left as they are)";
    default:
        return tarn_1_18::describeStatus(status);
    }
}

} // namespace brisel_host
