#include "tarn/sqlite_util.h"

#include "sova/strings.h"

namespace tnb_1_18::detail {

using namespace tarn_1_18;
using SOVA_2_9::strings::utf16_to_utf8;
using SOVA_2_9::strings::utf8_to_utf16;

status_t statusFromSqlite(int code) noexcept
{
    switch (code & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return TN_OK;
    case SQLITE_INTERRUPT:
        return TN_CANCELLED;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return TN_CORRUPT;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return TN_CANNOT_OPEN;
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
        return TN_INVALID_ARGUMENT;
    default:
        return TN_DB_ERROR;
    }
}

Connection::~Connection()
{
    close();
}

status_t Connection::open(const std::string& utf8Path, int flags)
{
    close();
    const int rc = sqlite3_open_v2(utf8Path.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        close();
        return rc == SQLITE_CANTOPEN ? TN_CANNOT_OPEN : statusFromSqlite(rc);
    }
    sqlite3_extended_result_codes(m_db, 0);
    return TN_OK;
}

sqlite3_stmt* Connection::statement(const char* sql, status_t& status)
{
    auto it = m_statements.find(sql);
    if (it != m_statements.end())
        return it->second;
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        status = statusFromSqlite(rc);
        // A statement that names a missing table or column fails with a plain SQLITE_ERROR;
        // the schema check at open time reports those cases, so this is another failure.
        if (status == TN_OK)
            status = TN_DB_ERROR;
        return nullptr;
    }
    m_statements.emplace(sql, stmt);
    status = TN_OK;
    return stmt;
}

status_t Connection::exec(const char* sql)
{
    return statusFromSqlite(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr));
}

void Connection::close() noexcept
{
    for (auto& [sql, stmt] : m_statements)
        sqlite3_finalize(stmt);
    m_statements.clear();
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

Cursor::~Cursor()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

void Cursor::bind(int index, const std::wstring& text)
{
    const std::string utf8 = utf16_to_utf8(text);
    sqlite3_bind_text(m_stmt, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

bool Cursor::next()
{
    if (m_status != TN_OK)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        m_status = statusFromSqlite(rc);
    return false;
}

std::wstring Cursor::textAt(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!text)
        return {};
    return utf8_to_utf16(std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column))));
}

namespace {

int pollCancel(void* context)
{
    const auto& cancel = *static_cast<const cancel_check_t*>(context);
    return cancel() ? 1 : 0;
}

} // namespace

CancelScope::CancelScope(sqlite3* db, const cancel_check_t& cancel) : m_db(db)
{
    if (cancel)
        sqlite3_progress_handler(m_db, kPollInstructions, &pollCancel, const_cast<cancel_check_t*>(&cancel));
}

CancelScope::~CancelScope()
{
    sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
}

} // namespace tnb_1_18::detail
