#include "direct_sqlite.h"

#include <sqlite3.h>

#include "tarn/packed_sums.h"
#include "tarn/schema.h"

namespace brisel_bench {

// The stored sums of instructions and lines are read by block; run() turns the callers' address
// and line parameters into block bounds and keeps the places inside them.
const char* const kStoredByAddressSql = "SELECT module_id, block, places FROM place_sums "
                                        "WHERE thread_id = 0 AND module_id = ?1 AND block >= ?2 AND block <= ?3";
// Not run as it stands: the lines of a code range are its instructions' lines (this query) merged
// with the range's instruction sums.
const char* const kStoredLineInRangeSql = "SELECT rva, source_file_id, line FROM instructions WHERE module_id = ?1 "
                                          "AND rva >= ?2 AND rva < ?3 AND source_file_id IS NOT NULL "
                                          "AND line IS NOT NULL ORDER BY rva";
const char* const kStoredLineInFileSql =
    "SELECT source_file_id, block, places FROM line_sums WHERE thread_id = 0 AND source_file_id = ?1";
const char* const kStoredByModuleSql = "SELECT module_id, 0, sums FROM module_sums WHERE thread_id = 0";

const char* const kByAddressSql = "SELECT module_id, insn_rva, metric_id, SUM(value) FROM samples "
                                  "WHERE module_id = ?1 AND insn_rva >= ?2 AND insn_rva < ?3 "
                                  "GROUP BY insn_rva, metric_id";
const char* const kLineInRangeSql =
    "SELECT i.source_file_id, i.line, s.metric_id, SUM(s.value) "
    "FROM samples s JOIN instructions i ON i.module_id = s.module_id AND i.rva = s.insn_rva "
    "WHERE s.module_id = ?1 AND s.insn_rva >= ?2 AND s.insn_rva < ?3 "
    "AND i.source_file_id IS NOT NULL AND i.line IS NOT NULL "
    "GROUP BY i.source_file_id, i.line, s.metric_id";
const char* const kLineInFileSql = "SELECT i.source_file_id, i.line, s.metric_id, SUM(s.value) "
                                   "FROM instructions i JOIN samples s ON s.module_id = i.module_id "
                                   "AND s.insn_rva = i.rva WHERE i.source_file_id = ?1 AND i.line IS NOT NULL "
                                   "GROUP BY i.line, s.metric_id";
const char* const kByModuleSql =
    "SELECT module_id, 0, metric_id, SUM(value) FROM samples GROUP BY module_id, metric_id";

DirectSqlite::DirectSqlite(const std::filesystem::path& dbFile)
{
    if (sqlite3_open_v2(dbFile.string().c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        // A handle comes back even when the open fails; without one, run answers errors.
        sqlite3_close(m_db);
        m_db = nullptr;
    } else {
        // Through a memory map: the reader keeps its one connection, so once its pages are mapped
        // each round reads them without a copy, the fastest way to read the same data again. The
        // shared lock is kept from the first read, as the engine keeps it: otherwise every
        // statement takes and gives back a file lock and looks for a hot journal, which costs a
        // small query more than its reading.
        sqlite3_exec(m_db, "PRAGMA mmap_size = 2147418112", nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
    }
}

DirectSqlite::~DirectSqlite()
{
    for (auto& [sql, stmt] : m_statements)
        sqlite3_finalize(stmt);
    sqlite3_close(m_db);
}

sqlite3_stmt* DirectSqlite::statement(const char* sql)
{
    if (!m_db)
        return nullptr;
    sqlite3_stmt*& stmt = m_statements[sql];
    if (!stmt && sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        return nullptr;
    sqlite3_reset(stmt);
    return stmt;
}

namespace {

using tnb_1_18::packed::Entry;

// Appends one place's entries as rows.
void appendEntries(std::int64_t group, std::int64_t key, const unsigned char* entries, std::size_t count,
                   std::vector<RawRow>& rows)
{
    Entry entry;
    for (std::size_t e = 0; e < count; ++e)
        if (tnb_1_18::packed::read(entries, e, entry))
            rows.push_back({group, key, entry.metricId, entry.real});
}

} // namespace

long DirectSqlite::run(const char* sql, const std::vector<std::int64_t>& parameters, std::vector<RawRow>& rows)
{
    rows.clear();
    int rc = SQLITE_DONE;
    if (sql == kStoredByModuleSql) {
        sqlite3_stmt* stmt = statement(sql);
        if (!stmt)
            return -1;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            appendEntries(sqlite3_column_int64(stmt, 0), 0,
                          static_cast<const unsigned char*>(sqlite3_column_blob(stmt, 2)),
                          static_cast<std::size_t>(sqlite3_column_bytes(stmt, 2)) / tnb_1_18::packed::kEntryBytes,
                          rows);
        return rc == SQLITE_DONE ? static_cast<long>(rows.size()) : -1;
    }
    if (sql == kStoredByAddressSql || sql == kStoredLineInFileSql || sql == kStoredLineInRangeSql) {
        // Instructions: ?1 module, ?2 start, ?3 end; lines of a file: ?1 file.
        const bool lines = sql == kStoredLineInFileSql;
        std::vector<std::pair<std::uint64_t, std::pair<std::int64_t, std::int64_t>>> lineOf; // rva -> (file, line)
        if (sql == kStoredLineInRangeSql) {
            sqlite3_stmt* stmt = statement(sql);
            if (!stmt)
                return -1;
            for (std::size_t i = 0; i < 3; ++i)
                sqlite3_bind_int64(stmt, static_cast<int>(i + 1), parameters[i]);
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
                lineOf.push_back({static_cast<std::uint64_t>(sqlite3_column_int64(stmt, 0)),
                                  {sqlite3_column_int64(stmt, 1), sqlite3_column_int64(stmt, 2)}});
            if (rc != SQLITE_DONE)
                return -1;
        }
        sqlite3_stmt* stmt = statement(lines ? kStoredLineInFileSql : kStoredByAddressSql);
        if (!stmt)
            return -1;
        std::uint64_t first = 0, last = UINT64_MAX;
        sqlite3_bind_int64(stmt, 1, parameters[0]);
        if (!lines) {
            first = static_cast<std::uint64_t>(parameters[1]);
            last = static_cast<std::uint64_t>(parameters[2]) - 1;
            sqlite3_bind_int64(stmt, 2, static_cast<std::int64_t>(first >> tnb_1_18::schema::kPlaceBlockBits));
            sqlite3_bind_int64(stmt, 3, static_cast<std::int64_t>(last >> tnb_1_18::schema::kPlaceBlockBits));
        }
        std::size_t at = 0;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const std::int64_t group = sqlite3_column_int64(stmt, 0);
            tnb_1_18::packed::PlaceReader places(static_cast<const unsigned char*>(sqlite3_column_blob(stmt, 2)),
                                                 static_cast<std::size_t>(sqlite3_column_bytes(stmt, 2)));
            std::uint64_t key = 0;
            const unsigned char* entries = nullptr;
            std::size_t count = 0;
            while (places.next(key, entries, count)) {
                if (key < first || key > last)
                    continue;
                if (sql != kStoredLineInRangeSql) {
                    appendEntries(group, static_cast<std::int64_t>(key), entries, count, rows);
                    continue;
                }
                while (at < lineOf.size() && lineOf[at].first < key)
                    ++at;
                if (at < lineOf.size() && lineOf[at].first == key)
                    appendEntries(lineOf[at].second.first, lineOf[at].second.second, entries, count, rows);
            }
        }
        return rc == SQLITE_DONE ? static_cast<long>(rows.size()) : -1;
    }
    sqlite3_stmt* stmt = statement(sql);
    if (!stmt)
        return -1;
    for (std::size_t i = 0; i < parameters.size(); ++i)
        sqlite3_bind_int64(stmt, static_cast<int>(i + 1), parameters[i]);
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        rows.push_back({sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1), sqlite3_column_int64(stmt, 2),
                        sqlite3_column_double(stmt, 3)});
    return rc == SQLITE_DONE ? static_cast<long>(rows.size()) : -1;
}

} // namespace brisel_bench
