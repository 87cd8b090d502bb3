#include "direct_sqlite.h"

#include <sqlite3.h>

#include "tarn/packed_sums.h"

namespace brisel_bench {

const char* const kStoredByAddressSql = "SELECT module_id, insn_rva, sums FROM place_sums "
                                        "WHERE thread_id = 0 AND module_id = ?1 AND insn_rva >= ?2 AND insn_rva < ?3";
const char* const kStoredLineInRangeSql =
    "SELECT i.source_file_id, i.line, p.sums "
    "FROM place_sums p JOIN instructions i ON i.module_id = p.module_id AND i.rva = p.insn_rva "
    "WHERE p.thread_id = 0 AND p.module_id = ?1 AND p.insn_rva >= ?2 AND p.insn_rva < ?3 "
    "AND i.source_file_id IS NOT NULL AND i.line IS NOT NULL";
const char* const kStoredLineInFileSql =
    "SELECT source_file_id, line, sums FROM line_sums WHERE thread_id = 0 AND source_file_id = ?1";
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
        // As the engine reads: through a memory map.
        sqlite3_exec(m_db, "PRAGMA mmap_size = 2147418112", nullptr, nullptr, nullptr);
    }
}

DirectSqlite::~DirectSqlite()
{
    for (auto& [sql, stmt] : m_statements)
        sqlite3_finalize(stmt);
    sqlite3_close(m_db);
}

long DirectSqlite::run(const char* sql, const std::vector<std::int64_t>& parameters, std::vector<RawRow>& rows)
{
    if (!m_db)
        return -1;
    sqlite3_stmt*& stmt = m_statements[sql];
    if (!stmt && sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        return -1;
    sqlite3_reset(stmt);
    for (std::size_t i = 0; i < parameters.size(); ++i)
        sqlite3_bind_int64(stmt, static_cast<int>(i + 1), parameters[i]);
    rows.clear();
    int rc;
    if (sqlite3_column_count(stmt) == 3) {
        // Stored sums: one row per place, its metrics' sums packed in the third column.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const auto* blob = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, 2));
            const std::size_t entries =
                static_cast<std::size_t>(sqlite3_column_bytes(stmt, 2)) / tnb_1_18::packed::kEntryBytes;
            const std::int64_t group = sqlite3_column_int64(stmt, 0), key = sqlite3_column_int64(stmt, 1);
            tnb_1_18::packed::Entry entry;
            for (std::size_t e = 0; e < entries; ++e)
                if (tnb_1_18::packed::read(blob, e, entry))
                    rows.push_back({group, key, entry.metricId, entry.real});
        }
        return rc == SQLITE_DONE ? static_cast<long>(rows.size()) : -1;
    }
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        rows.push_back({sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1), sqlite3_column_int64(stmt, 2),
                        sqlite3_column_double(stmt, 3)});
    return rc == SQLITE_DONE ? static_cast<long>(rows.size()) : -1;
}

} // namespace brisel_bench
