#include "tarn/result_writer.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "sova/strings.h"
#include "tarn/schema.h"
#include "tarn/sqlite_util.h"

namespace tarn_1_18 {

using SOVA_2_9::strings::utf16_to_utf8;
using SOVA_2_9::strings::utf8_to_utf16;
using tnb_1_18::detail::Connection;
using tnb_1_18::detail::Cursor;

namespace {

// Key/value rows written by commit(): the format version and the display name.
const char* const kInsertMetaSql = "INSERT INTO meta (key, value) VALUES (?1, ?2)";
const char* const kInsertMetricSql = "INSERT INTO metrics (parent_id, position, name, display_name, header_type, "
                                     "value_type, color) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
const char* const kInsertModuleSql = "INSERT INTO modules (name, path) VALUES (?1, ?2)";
const char* const kInsertSourceFileSql = "INSERT INTO source_files (name, path, text) VALUES (?1, ?2, ?3)";
const char* const kInsertFunctionSql =
    "INSERT INTO functions (name, source_file_id, start_line, line_count) VALUES (?1, ?2, ?3, ?4)";
const char* const kInsertInstanceSql = "INSERT INTO function_instances (function_id, module_id) VALUES (?1, ?2)";
const char* const kInsertRangeSql =
    "INSERT INTO code_ranges (function_instance_id, module_id, start_rva, end_rva) VALUES (?1, ?2, ?3, ?4)";
const char* const kInsertInstructionSql = "INSERT INTO instructions (module_id, rva, size, text, label, jump_target, "
                                          "source_file_id, line) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
const char* const kInsertThreadSql = "INSERT INTO threads (os_id, name) VALUES (?1, ?2)";
const char* const kInsertSampleSql =
    "INSERT INTO samples (thread_id, module_id, rva, metric_id, value) VALUES (?1, ?2, ?3, ?4, ?5)";
// The journal is kept in memory and writes are not synced; the file only gets its final name after
// COMMIT and close succeed.
const char* const kSetupSql = "PRAGMA foreign_keys = ON; PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF;";
// First the instruction that starts last at or below the address, then drop the ones whose bytes
// end before it (an address in a gap between instructions belongs to none).
const char* const kResolveSamplesSql =
    "UPDATE samples SET insn_rva = (SELECT i.rva FROM instructions i WHERE i.module_id = samples.module_id "
    "AND i.rva <= samples.rva ORDER BY i.rva DESC LIMIT 1);"
    "UPDATE samples SET insn_rva = NULL WHERE insn_rva IS NOT NULL AND NOT EXISTS (SELECT 1 FROM instructions i "
    "WHERE i.module_id = samples.module_id AND i.rva = samples.insn_rva AND samples.rva < i.rva + i.size);";
// A metric with sub-metrics takes its value from their sum, so any sample recorded on it makes
// commit() fail.
const char* const kSamplesOnParentsSql =
    "SELECT count(*) FROM samples WHERE metric_id IN (SELECT parent_id FROM metrics WHERE parent_id IS NOT NULL)";

// The largest signed 64-bit value, SQLite's integer limit; addresses and range ends are checked
// against it before they are bound.
constexpr std::uint64_t kMaxAddress = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// Any id at or below 0 is stored as NULL, matching the header's use of 0 for "unknown".
void bindOptionalId(Cursor& cursor, int index, std::int64_t id)
{
    if (id > 0)
        cursor.bind(index, id);
    else
        cursor.bindNull(index);
}

// A line number or line count of 0 is stored as NULL; real lines start at 1.
void bindOptionalCount(Cursor& cursor, int index, std::uint64_t value)
{
    if (value > 0)
        cursor.bind(index, value);
    else
        cursor.bindNull(index);
}

} // namespace

ResultWriter::ResultWriter() = default;

ResultWriter::~ResultWriter()
{
    abandon();
}

// Does nothing once m_db is gone, so after a successful commit the renamed file is never removed;
// filesystem errors are ignored.
void ResultWriter::abandon() noexcept
{
    if (m_db) {
        m_db->close();
        m_db.reset();
        std::error_code ec;
        std::filesystem::remove(m_partialPath, ec);
    }
}

// Later errors, often caused by the first one, never replace it; it answers false so callers can
// return its result.
bool ResultWriter::fail(status_t status, const std::wstring& what)
{
    if (m_status == TN_OK) {
        m_status = status;
        m_errorText = what;
    }
    return false;
}

bool ResultWriter::failFromDatabase(status_t status, const std::wstring& what)
{
    // Appends SQLite's last error message for the connection, or nothing when there is no handle.
    const char* message = m_db && m_db->handle() ? sqlite3_errmsg(m_db->handle()) : "";
    return fail(status, what + L": " + utf8_to_utf16(message));
}

bool ResultWriter::usable()
{
    // m_status starts as TN_INVALID_ARGUMENT until create() resets it, so every call made before
    // create() does nothing.
    return m_status == TN_OK && m_db;
}

status_t ResultWriter::create(const std::wstring& directory, const std::wstring& displayName)
{
    namespace fs = std::filesystem;
    // A call on a writer that already holds an uncommitted result drops that result first.
    abandon();
    m_status = TN_OK;
    m_errorText.clear();
    m_metricTypes.clear();
    m_nextPosition.clear();
    m_displayName = displayName;
    if (directory.empty()) {
        fail(TN_INVALID_ARGUMENT, L"no result directory given");
        return m_status;
    }
    const fs::path dir(utf16_to_utf8(directory));
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Checks the outcome rather than the error code, so a directory that already exists passes.
    if (!fs::is_directory(dir, ec)) {
        fail(TN_CANNOT_OPEN, L"cannot create the result directory " + directory);
        return m_status;
    }
    const fs::path finalPath = dir / tnb_1_18::schema::kDatabaseFileName;
    // commit() repeats this check, because another writer may create result.db in the meantime.
    if (fs::exists(finalPath, ec)) {
        fail(TN_ALREADY_EXISTS, L"the directory already holds a result");
        return m_status;
    }
    m_finalPath = finalPath.string();
    m_partialPath = m_finalPath + ".partial";
    // Removes any .partial file left by an earlier run that was never committed.
    fs::remove(m_partialPath, ec);

    m_db = std::make_unique<Connection>();
    status_t status = m_db->open(m_partialPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (status != TN_OK) {
        m_db.reset();
        fail(status, L"cannot create " + utf8_to_utf16(m_partialPath));
        return m_status;
    }
    // Every insert until commit() runs inside this one transaction.
    if ((status = m_db->exec(kSetupSql)) != TN_OK || (status = m_db->exec("BEGIN")) != TN_OK ||
        (status = m_db->exec(tnb_1_18::schema::tablesSql())) != TN_OK) {
        failFromDatabase(status, L"cannot create the tables");
        // Runs after failFromDatabase because that call reads the error message from the
        // still-open connection.
        abandon();
    }
    return m_status;
}

template <class Binder> std::int64_t ResultWriter::insert(const char* sql, const wchar_t* what, Binder bind)
{
    if (!usable())
        return 0;
    status_t status = TN_OK;
    sqlite3_stmt* stmt = m_db->statement(sql, status);
    if (!stmt) {
        failFromDatabase(status, what);
        return 0;
    }
    Cursor cursor(stmt);
    bind(cursor);
    cursor.next();
    if (cursor.status() != TN_OK) {
        failFromDatabase(cursor.status(), what);
        return 0;
    }
    // The rowid of this connection's latest insert, which is the row just stepped.
    return sqlite3_last_insert_rowid(m_db->handle());
}

std::int64_t ResultWriter::addMetric(const MetricDefinition& metric)
{
    if (!usable())
        return 0;
    // ":" joins metric names into the paths that name record-set fields and columns.
    if (metric.name.empty() || metric.name.find(L':') != std::wstring::npos) {
        fail(TN_INVALID_ARGUMENT, L"a metric's internal name must be non-empty and hold no ':'");
        return 0;
    }
    // A parent must already have been added by this writer, so parents always come before their
    // children.
    if (metric.parentId != 0 && !m_metricTypes.count(metric.parentId)) {
        fail(TN_INVALID_ARGUMENT, L"unknown parent metric");
        return 0;
    }
    // Each parent id has its own counter, and top-level metrics share key 0. For example, the
    // first two children of parent 3 get positions 0 and 1.
    const int position = m_nextPosition[metric.parentId]++;
    const std::int64_t id = insert(kInsertMetricSql, L"cannot add metric", [&](Cursor& c) {
        bindOptionalId(c, 1, metric.parentId);
        c.bind(2, static_cast<std::int64_t>(position));
        c.bind(3, metric.name);
        c.bind(4, metric.displayName);
        c.bind(5, static_cast<std::int64_t>(metric.headerType));
        c.bind(6, static_cast<std::int64_t>(metric.valueType));
        // Packs the colour as 0xRRGGBB: red 0x12, green 0x34 and blue 0x56 give 0x123456.
        if (metric.colour)
            c.bind(7, static_cast<std::int64_t>(metric.colour->red << 16 | metric.colour->green << 8 |
                                                metric.colour->blue));
        else
            c.bindNull(7);
    });
    // The value type is recorded only for a metric that was actually inserted, so addSample can
    // check values against it.
    if (id)
        m_metricTypes[id] = metric.valueType;
    return id;
}

std::int64_t ResultWriter::addModule(const std::wstring& name, const std::wstring& path)
{
    return insert(kInsertModuleSql, L"cannot add module", [&](Cursor& c) {
        c.bind(1, name);
        c.bind(2, path);
    });
}

std::int64_t ResultWriter::addSourceFile(const std::wstring& name, const std::wstring& path,
                                         const std::optional<std::wstring>& text)
{
    return insert(kInsertSourceFileSql, L"cannot add source file", [&](Cursor& c) {
        c.bind(1, name);
        c.bind(2, path);
        if (text)
            c.bind(3, *text);
        else
            c.bindNull(3);
    });
}

std::int64_t ResultWriter::addFunction(const std::wstring& name, std::int64_t sourceFileId, std::uint64_t startLine,
                                       std::uint64_t lineCount)
{
    return insert(kInsertFunctionSql, L"cannot add function", [&](Cursor& c) {
        c.bind(1, name);
        bindOptionalId(c, 2, sourceFileId);
        bindOptionalCount(c, 3, startLine);
        bindOptionalCount(c, 4, lineCount);
    });
}

std::int64_t ResultWriter::addFunctionInstance(std::int64_t functionId, std::int64_t moduleId)
{
    return insert(kInsertInstanceSql, L"cannot add function instance", [&](Cursor& c) {
        c.bind(1, functionId);
        c.bind(2, moduleId);
    });
}

void ResultWriter::addCodeRange(std::int64_t functionInstanceId, const CodeRange& range)
{
    // Ranges are half-open, so start must lie below end, and end may be at most 2^63−1.
    if (usable() && (range.start >= range.end || range.end > kMaxAddress)) {
        fail(TN_INVALID_ARGUMENT, L"a code range must be non-empty and below 2^63");
        return;
    }
    insert(kInsertRangeSql, L"cannot add code range", [&](Cursor& c) {
        c.bind(1, functionInstanceId);
        c.bind(2, range.moduleId);
        c.bind(3, range.start);
        c.bind(4, range.end);
    });
}

void ResultWriter::addInstruction(const Instruction& insn)
{
    // Written as rva >= max − size so the check cannot overflow. For example, with size 4 the rva
    // must be below 2^63−5, so the instruction's end stays in range.
    if (usable() && (insn.size == 0 || insn.rva >= kMaxAddress - insn.size)) {
        fail(TN_INVALID_ARGUMENT, L"an instruction needs a size and an address below 2^63");
        return;
    }
    insert(kInsertInstructionSql, L"cannot add instruction", [&](Cursor& c) {
        c.bind(1, insn.moduleId);
        c.bind(2, insn.rva);
        c.bind(3, static_cast<std::int64_t>(insn.size));
        c.bind(4, insn.text);
        // An empty label is stored as NULL, which readers report as "no label".
        if (insn.label.empty())
            c.bindNull(5);
        else
            c.bind(5, insn.label);
        if (insn.jumpTarget)
            c.bind(6, *insn.jumpTarget);
        else
            c.bindNull(6);
        bindOptionalId(c, 7, insn.sourceFileId);
        bindOptionalCount(c, 8, insn.line);
    });
}

std::int64_t ResultWriter::addThread(std::int64_t osId, const std::wstring& name)
{
    return insert(kInsertThreadSql, L"cannot add thread", [&](Cursor& c) {
        c.bind(1, osId);
        c.bind(2, name);
    });
}

void ResultWriter::addSample(std::int64_t threadId, std::int64_t moduleId, std::uint64_t rva, std::int64_t metricId,
                             double value)
{
    if (!usable())
        return;
    // Only metrics added through this writer are known here.
    auto type = m_metricTypes.find(metricId);
    if (type == m_metricTypes.end()) {
        fail(TN_INVALID_ARGUMENT, L"a sample names an unknown metric");
        return;
    }
    const bool integer = type->second == VT_INTEGER;
    // NaN and infinities are rejected for both types. An integer value must be whole, not negative
    // and below 9.2e18 so the int64 cast stays in range: 3.0 passes, while 2.5 and −1 fail.
    if (!std::isfinite(value) || rva > kMaxAddress ||
        (integer && (value < 0 || value >= 9.2e18 || std::floor(value) != value))) {
        fail(TN_INVALID_ARGUMENT, L"a sample value does not fit its metric, or its address is past 2^63");
        return;
    }
    insert(kInsertSampleSql, L"cannot add sample", [&](Cursor& c) {
        c.bind(1, threadId);
        c.bind(2, moduleId);
        c.bind(3, rva);
        c.bind(4, metricId);
        // Integer metrics are stored as SQLite integers, real metrics as doubles.
        if (integer)
            c.bind(5, static_cast<std::int64_t>(value));
        else
            c.bind(5, value);
    });
}

// Each step runs only while usable(), so the first failure skips the rest and ends in abandon().
status_t ResultWriter::commit()
{
    if (!usable()) {
        abandon();
        return m_status;
    }
    insert(kInsertMetaSql, L"cannot write the format version", [&](Cursor& c) {
        c.bind(1, std::wstring(L"format_version"));
        c.bind(2, std::to_wstring(tnb_1_18::schema::kFormatVersion));
    });
    insert(kInsertMetaSql, L"cannot write the display name", [&](Cursor& c) {
        c.bind(1, std::wstring(L"display_name"));
        c.bind(2, m_displayName);
    });
    status_t status = TN_OK;
    // Example: with instructions at 0x10 (size 4) and 0x20, a sample at 0x12 resolves to 0x10. A
    // sample at 0x16 first picks 0x10, then loses it because 0x16 lies past 0x14. A sample at 0x08
    // has no instruction at or below it and stays NULL.
    if (usable() && (status = m_db->exec(kResolveSamplesSql)) != TN_OK)
        failFromDatabase(status, L"cannot resolve the samples' instructions");
    if (usable()) {
        sqlite3_stmt* stmt = m_db->statement(kSamplesOnParentsSql, status);
        if (!stmt) {
            failFromDatabase(status, L"cannot check the samples");
        } else {
            Cursor cursor(stmt);
            // A count query always yields one row, so getting none counts as a database error.
            if (!cursor.next())
                failFromDatabase(cursor.status(), L"cannot check the samples");
            else if (cursor.int64At(0) != 0)
                fail(TN_INVALID_ARGUMENT, L"samples recorded for a metric that has sub-metrics");
        }
    }
    if (usable() && (status = m_db->exec(tnb_1_18::schema::indexesSql())) != TN_OK)
        failFromDatabase(status, L"cannot build the indexes");
    if (usable() && (status = m_db->exec(tnb_1_18::schema::storedSumsSql())) != TN_OK)
        failFromDatabase(status, L"cannot store the sums");
    if (usable() && (status = m_db->exec("COMMIT")) != TN_OK)
        failFromDatabase(status, L"cannot commit");
    if (!usable()) {
        abandon();
        return m_status;
    }
    // Closes the connection before the rename so that no handle is left open on the file being
    // moved.
    m_db->close();
    m_db.reset();
    std::error_code ec;
    // Another writer's result.db is left in place, and only this writer's partial file is removed.
    if (std::filesystem::exists(m_finalPath, ec)) {
        std::filesystem::remove(m_partialPath, ec);
        fail(TN_ALREADY_EXISTS, L"another writer created the result first");
        return m_status;
    }
    std::filesystem::rename(m_partialPath, m_finalPath, ec);
    // If the rename fails, the partial file is removed, so the directory keeps no result.
    if (ec) {
        std::filesystem::remove(m_partialPath, ec);
        fail(TN_DB_ERROR, L"cannot move the result into place");
    }
    return m_status;
}

} // namespace tarn_1_18
