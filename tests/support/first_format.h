// Results as an older writer left them: a copy of a written result turned into the first format
// of result.db, which had no stored sums, or into the third, whose blocks of places did not end
// with their number of places, raw changes to a result's database behind the engine's back, and a
// result whose last change a writer left in its log.
// The engine and provider tests compare answers from the formats.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "tarn/packed_sums.h"

namespace brisel_test {

// Runs sql on directory/result.db; answers SQLite's error text, empty on success.
inline std::string changeResultDatabase(const std::filesystem::path& directory, const char* sql)
{
    sqlite3* db = nullptr;
    std::string error;
    if (sqlite3_open((directory / "result.db").string().c_str(), &db) != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "cannot open";
    } else {
        char* message = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK)
            error = message ? message : "failed";
        sqlite3_free(message);
    }
    sqlite3_close(db);
    return error;
}

// Copies the result in from into the folder to (which must not exist) and runs sql on the copy;
// answers the error, empty on success.
inline std::string changedCopy(const std::filesystem::path& from, const std::filesystem::path& to, const char* sql)
{
    std::error_code ec;
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive, ec);
    if (ec)
        return ec.message();
    return changeResultDatabase(to, sql);
}

// A copy of the result in write-ahead-log mode whose last change (a new display name) is still in
// result.db-wal, as a writer that was ended before its checkpoint left it: the files are copied
// while the writer holds them, and no result.db-shm comes along. Answers the error, empty on
// success.
inline std::string copyWithLogFrames(const std::filesystem::path& from, const std::filesystem::path& scratch,
                                     const std::filesystem::path& to)
{
    namespace fs = std::filesystem;
    std::string error = changedCopy(from, scratch, "PRAGMA journal_mode = WAL");
    if (!error.empty())
        return error;
    sqlite3* db = nullptr;
    if (sqlite3_open((scratch / "result.db").c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db,
                     "PRAGMA wal_autocheckpoint = 0; "
                     "UPDATE meta SET value = 'Changed in the log' WHERE key = 'display_name'",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        error = db ? sqlite3_errmsg(db) : "cannot open";
    std::error_code ec;
    if (error.empty() && !(fs::create_directory(to, ec) && fs::copy_file(scratch / "result.db", to / "result.db", ec) &&
                           fs::copy_file(scratch / "result.db-wal", to / "result.db-wal", ec)))
        error = "cannot copy: " + ec.message();
    sqlite3_close(db);
    return error;
}

// Copies the result in from into the folder to (which must not exist) in the first format.
inline std::string copyAsFirstFormat(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return changedCopy(from, to,
                       "DROP TABLE place_sums; DROP TABLE line_sums; DROP TABLE module_sums; "
                       "UPDATE meta SET value = '1' WHERE key = 'format_version'; VACUUM;");
}

// Copies the result in from into the folder to (which must not exist) in the third format.
inline std::string copyAsThirdFormat(const std::filesystem::path& from, const std::filesystem::path& to)
{
    const std::string end = std::to_string(tnb_1_18::packed::kBlockEndBytes);
    const std::string sql = "UPDATE place_sums SET places = substr(places, 1, length(places) - " + end + "); "
                            "UPDATE line_sums SET places = substr(places, 1, length(places) - " + end + "); "
                            "UPDATE meta SET value = '3' WHERE key = 'format_version'; VACUUM;";
    return changedCopy(from, to, sql.c_str());
}

} // namespace brisel_test
