// Damages one table of a result file the way a bad disk does: the first page of the table's tree
// is overwritten with bytes no page starts with. The file still opens (its header and the other
// tables are whole); reading that table fails with SQLite's "corrupt" code. Tests that include it
// link SQLite::SQLite3.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace brisel_test {

inline void damageTable(const std::filesystem::path& database, const char* table)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT rootpage, (SELECT page_size FROM pragma_page_size()) FROM sqlite_schema "
                                 "WHERE name = ?1",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(stmt, 1, table, -1, SQLITE_STATIC);
    const bool found = sqlite3_step(stmt) == SQLITE_ROW;
    const std::int64_t page = found ? sqlite3_column_int64(stmt, 0) : 0;
    const std::int64_t pageSize = found ? sqlite3_column_int64(stmt, 1) : 0;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    ASSERT_TRUE(found && page > 0) << "no table " << table << " in " << database;
    std::fstream file(database, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp((page - 1) * pageSize);
    file << std::string(static_cast<std::size_t>(pageSize), '\xff');
    ASSERT_TRUE(file.good());
}

} // namespace brisel_test
