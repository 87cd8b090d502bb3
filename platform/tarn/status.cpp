#include "tarn/status.h"

namespace tarn_1_18 {

const wchar_t* describeStatus(status_t status) noexcept
{
    switch (status) {
    case TN_OK:
        return L"success";
    case TN_NO_RESULT_DB:
        return L"the result directory holds no result.db";
    case TN_CANNOT_OPEN:
        return L"result.db cannot be opened";
    case TN_CORRUPT:
        return L"result.db is not a valid database";
    case TN_UNKNOWN_FORMAT:
        return L"result.db has an unknown format version";
    case TN_MISSING_TABLE:
        return L"result.db lacks a table or column of the result format";
    case TN_INVALID_DATA:
        return L"result.db holds inconsistent data";
    case TN_CANCELLED:
        return L"the operation was cancelled";
    case TN_NOT_FOUND:
        return L"not found in the result";
    case TN_INVALID_ARGUMENT:
        return L"invalid argument";
    case TN_ALREADY_EXISTS:
        return L"a result already exists there";
    case TN_DB_ERROR:
        return L"database error";
    case TN_UNREADABLE_LOG:
        return L"result.db-wal holds changes that cannot be read without making result.db-shm beside it";
    case TN_STRAY_LOG:
        return L"result.db-wal holds changes, but result.db is not in write-ahead-log mode";
    }
    return L"unknown error";
}

} // namespace tarn_1_18
