// The yardsticks of the benchmarks, run on a connection of our own and stepped to the end, keeping
// each row's four columns in one flat array: the best plain reader of the stored sums (what a
// caller pays when it reads them straight through SQLite's C API, unpacking each place's sums),
// and the GROUP BY over the samples that results without stored sums need.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace brisel_bench {

// Stored sums of every thread: a code range by address (?1 module, ?2 start, ?3 end), a code range
// by source line (the same parameters), every line of a source file (?1 source file), every binary.
extern const char* const kStoredByAddressSql;
extern const char* const kStoredLineInRangeSql;
extern const char* const kStoredLineInFileSql;
extern const char* const kStoredByModuleSql;
// The samples grouped by SQLite, with the same parameters.
extern const char* const kByAddressSql;
extern const char* const kLineInRangeSql;
extern const char* const kLineInFileSql;
extern const char* const kByModuleSql;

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

    // Answers the number of rows (one per place and metric), or -1 on an error. The stored-sums
    // statements above unpack each place's sums.
    long run(const char* sql, const std::vector<std::int64_t>& parameters, std::vector<RawRow>& rows);

private:
    // The cached statement for sql, reset; null when it cannot be prepared.
    sqlite3_stmt* statement(const char* sql);

    sqlite3* m_db = nullptr;
    std::map<const char*, sqlite3_stmt*> m_statements;
};

} // namespace brisel_bench
