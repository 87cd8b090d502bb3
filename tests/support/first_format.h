// Results as an older writer left them: a copy of a written result turned into the first format
// of result.db, which had no stored sums, and raw changes to a result's database behind the
// engine's back. The engine and provider tests compare answers from both formats.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>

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

// Copies the result in from into the folder to (which must not exist) in the first format.
inline std::string copyAsFirstFormat(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return changedCopy(from, to,
                       "DROP TABLE place_sums; DROP TABLE line_sums; DROP TABLE module_sums; "
                       "UPDATE meta SET value = '1' WHERE key = 'format_version'; VACUUM;");
}

} // namespace brisel_test
