// The yardstick of the benchmarks: the engine's GROUP BY statements prepared on a connection of our
// own and stepped to the end, keeping each row's four columns, which is what a caller pays when it
// asks SQLite directly.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace brisel_bench {

// Samples of a code range by address: ?1 module, ?2 start, ?3 end.
extern const char* const kByAddressSql;
// Samples of a code range by source line: ?1 module, ?2 start, ?3 end.
extern const char* const kLineInRangeSql;
// Samples of every line of a source file: ?1 source file.
extern const char* const kLineInFileSql;

struct RawRow {
    std::int64_t group;
    std::int64_t key;
    std::int64_t metric;
    double sum;
};

class DirectSqlite {
public:
    explicit DirectSqlite(const std::filesystem::path& dbFile);
    ~DirectSqlite();
    DirectSqlite(const DirectSqlite&) = delete;
    DirectSqlite& operator=(const DirectSqlite&) = delete;

    // Answers the number of rows (one per place and metric), or -1 on an error.
    long run(const char* sql, const std::vector<std::int64_t>& parameters, std::vector<RawRow>& rows);

private:
    sqlite3* m_db = nullptr;
    std::map<const char*, sqlite3_stmt*> m_statements;
};

} // namespace brisel_bench
