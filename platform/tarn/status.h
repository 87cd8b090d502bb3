// Result codes of the analysis engine. Every engine operation that can fail answers one of these;
// the data-view provider turns them into its own codes and the host shows describeStatus().
#pragma once

namespace tarn_1_18 {

enum status_t : int {
    TN_OK = 0,
    TN_NO_RESULT_DB = 1,     // the result directory is missing or holds no result.db
    TN_CANNOT_OPEN = 2,      // result.db exists but SQLite cannot open it (permissions, not a file)
    TN_CORRUPT = 3,          // result.db is not an SQLite database or is damaged
    TN_UNKNOWN_FORMAT = 4,   // the meta table names no format version, or one this engine cannot read
    TN_MISSING_TABLE = 5,    // a table of the schema, or a column of one, is missing
    TN_INVALID_DATA = 6,     // the tables break a rule of the format (metric tree cycle, unknown type)
    TN_CANCELLED = 7,        // the caller's cancel check asked to stop
    TN_NOT_FOUND = 8,        // no function instance, file or metric of that id or name
    TN_INVALID_ARGUMENT = 9, // a query or a writer call that cannot be answered as asked
    TN_ALREADY_EXISTS = 10,  // the writer's target directory already holds a result
    TN_DB_ERROR = 11,        // any other SQLite failure (I/O, out of memory, busy)
    TN_UNREADABLE_LOG = 12,  // result.db-wal holds changes (or another program has the file open to make
                             // them), and result.db-shm cannot be made to read them
    TN_STRAY_LOG = 13,       // result.db-wal holds changes, but result.db is not in write-ahead-log mode
};

// A short English description for logs and error messages.
const wchar_t* describeStatus(status_t status) noexcept;

} // namespace tarn_1_18
