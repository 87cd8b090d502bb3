// Thin SQLite helpers shared inside the engine (not part of its interface): a connection that
// caches its prepared statements, a statement cursor that binds and reads wide text as UTF-8 and
// resets itself, the SQLite-to-engine code mapping and the scope that polls a cancel check.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "tarn/records.h"
#include "tarn/status.h"

namespace tnb_1_18::detail {

using tarn_1_18::status_t;

status_t statusFromSqlite(int code) noexcept;

// Sets SQLite up as the engine wants it, before its first use in the process (SQLite takes some
// settings only before it starts); does nothing after the first call.
void configureSqlite() noexcept;

// One SQLite connection, used by one thread at a time. Statements are cached by the address of
// their SQL text, so callers pass string constants, never texts built at run time.
class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the file and adds three functions: brisel_sum(), SUM that saturates instead of failing
    // on overflow; brisel_pack(metric_id, sum), which packs the sums of one place into one blob;
    // brisel_pack_places(key, metric_id, sum), which packs those of a block of places.
    status_t open(const std::string& utf8Path, int flags);
    sqlite3* handle() const noexcept { return m_db; }
    // The cached statement for sql, prepared on first use; null with status set on failure.
    sqlite3_stmt* statement(const char* sql, status_t& status);
    // Runs statements without parameters or results (schema, transactions).
    status_t exec(const char* sql);
    // Lets the connection keep at least kib KiB of pages between statements (SQLite's default
    // is 2 MiB); never shrinks what it keeps.
    void keepPages(int kib);
    // Lets the connection read the file's first `bytes` through a memory map instead of a read()
    // call per page; never shrinks what it maps.
    void mapFile(std::int64_t bytes);
    void close() noexcept;

private:
    sqlite3* m_db = nullptr;
    int m_keptKiB = 0;
    std::int64_t m_mappedBytes = 0;
    std::unordered_map<const char*, sqlite3_stmt*> m_statements;
};

// A cached statement in use: binds parameters, steps, reads columns, and resets on destruction so
// the next user finds it clean.
class Cursor {
public:
    explicit Cursor(sqlite3_stmt* stmt) noexcept : m_stmt(stmt) {}
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    void bind(int index, std::int64_t value) { sqlite3_bind_int64(m_stmt, index, value); }
    void bind(int index, std::uint64_t value) { sqlite3_bind_int64(m_stmt, index, static_cast<std::int64_t>(value)); }
    void bind(int index, double value) { sqlite3_bind_double(m_stmt, index, value); }
    void bind(int index, const std::wstring& text);
    void bindNull(int index) { sqlite3_bind_null(m_stmt, index); }

    // True with a row; false at the end or on failure (then status() tells which).
    bool next();
    status_t status() const noexcept { return m_status; }

    bool isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    // The column's bytes as a blob, valid until the next step or reset.
    std::string_view blobAt(int column) const
    {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
        return bytes ? std::string_view(bytes, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)))
                     : std::string_view();
    }
    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
    int typeAt(int column) const { return sqlite3_column_type(m_stmt, column); }
    std::int64_t int64At(int column) const { return sqlite3_column_int64(m_stmt, column); }
    std::uint64_t uint64At(int column) const { return static_cast<std::uint64_t>(int64At(column)); }
    double doubleAt(int column) const { return sqlite3_column_double(m_stmt, column); }
    std::wstring textAt(int column) const;
    // The column's UTF-8 bytes, valid until the next step or reset; empty for NULL.
    std::string_view utf8At(int column) const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)))
                    : std::string_view();
    }

private:
    sqlite3_stmt* m_stmt;
    status_t m_status = tarn_1_18::TN_OK;
};

// Polls the cancel check through sqlite3_progress_handler while it lives. The check runs every
// kPollInstructions virtual-machine steps: a few microseconds apart, far below the 100 ms a
// cancelled task may take to stop.
class CancelScope {
public:
    static constexpr int kPollInstructions = 1000;
    CancelScope(sqlite3* db, const tarn_1_18::cancel_check_t& cancel);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    sqlite3* m_db;
};

} // namespace tnb_1_18::detail
