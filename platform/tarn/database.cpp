#include "tarn/database.h"

#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "sova/strings.h"
#include "tarn/schema.h"
#include "tarn/side_files.h"
#include "tarn/sqlite_util.h"

namespace tnb_1_18 {

using namespace tarn_1_18;
using detail::Connection;
using detail::Cursor;

namespace {

// The columns of the tables that some format requires (the newest requires them all), in one
// statement; other tables are not looked at.
const char* tableColumnsSql()
{
    static const std::string sql = [] {
        std::string names;
        for (const schema::TableColumns& table : schema::requiredTables(schema::kFormatVersion))
            names += std::string(names.empty() ? "'" : ", '") + table.table + "'";
        return "SELECT t.name, c.name FROM sqlite_schema AS t JOIN pragma_table_info(t.name) AS c "
               "WHERE t.type = 'table' AND t.name IN (" + names + ")";
    }();
    return sql.c_str();
}
const char* const kFormatVersionSql = "SELECT value FROM meta WHERE key = 'format_version'";

// file:///... with every byte but the unreserved ones and '/' written as %XX, so that no '?',
// '#' or '%' of a folder name is read as a part of the URI. Three slashes (an empty authority)
// keep a path that starts with "//" a path.
std::string fileUri(const std::filesystem::path& file)
{
    static const char* const hex = "0123456789ABCDEF";
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    std::string uri = "file://";
    for (const unsigned char c : (ec ? file : absolute).string()) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

} // namespace

Database::Database(std::wstring directory, std::string filePath)
    : m_directory(std::move(directory)), m_filePath(std::move(filePath))
{
}

Database::~Database() = default;

status_t Database::open(const std::wstring& directory, std::unique_ptr<Database>& out)
{
    out.reset();
    namespace fs = std::filesystem;
    const std::string dirUtf8 = SOVA_2_9::strings::utf16_to_utf8(directory);
    const fs::path file = fs::path(dirUtf8) / schema::kDatabaseFileName;
    std::error_code ec;
    if (directory.empty() || !fs::exists(file, ec))
        return TN_NO_RESULT_DB;
    if (!fs::is_regular_file(file, ec))
        return TN_CANNOT_OPEN;

    std::unique_ptr<Database> db(new Database(directory, file.string()));
    // SQLite reads a file through its log whenever result.db-wal is there, whatever the header
    // says, and a reader of a log shares its index in result.db-shm with the other connections,
    // which lets each statement read one committed state while another program changes the file.
    namespace side = tnb_1_18::side_files;
    const bool headerSaysLog = side::headerSaysWriteAheadLog(file);
    const bool frames = side::logHoldsFrames(file);
    // The frames of a log beside a file that is not in that mode are no change of this file that
    // SQLite left (it checkpoints and removes the log before it leaves the mode): most likely
    // another result's, left in the folder. Reading them into this file could mix the two.
    if (frames && !headerSaysLog)
        return TN_STRAY_LOG;
    db->m_openName = db->m_filePath;
    // NOMUTEX: each connection serves a single thread, so SQLite's own per-connection lock
    // would only cost time.
    db->m_openFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
    db->m_writeAheadLog = headerSaysLog || side::logIsThere(file);
    status_t status = db->openAndCheck();
    // SQLite cannot make or open the index where the folder is not the reader's to write (shared,
    // or the last writer's after a checkpoint) or a side file is not the reader's to read and
    // write. A log without frames then adds nothing to the file, which is read as it stands, as
    // immutable, without locks: only while no other program has the file open (it could change
    // the file unseen) and never past a hot journal. Frames cannot be read without the index.
    const std::string log = db->m_filePath + "-wal", index = db->m_filePath + "-shm";
    auto outOfReach = [](const std::string& sideFile) {
        return ::access(sideFile.c_str(), F_OK) == 0 && ::access(sideFile.c_str(), R_OK | W_OK) != 0;
    };
    if (db->m_writeAheadLog && (status == TN_CANNOT_OPEN || status == TN_DB_ERROR) &&
        (::access(dirUtf8.c_str(), W_OK) != 0 || outOfReach(log) || outOfReach(index))) {
        db->m_connections.clear();
        if (frames || side::heldByAnotherProcess(file))
            return TN_UNREADABLE_LOG;
        if (!side::hasHotJournal(file)) {
            db->m_openName = fileUri(file) + "?immutable=1";
            db->m_openFlags |= SQLITE_OPEN_URI;
            db->m_writeAheadLog = false;
            status = db->openAndCheck();
        }
    }
    if (status != TN_OK)
        return status;
    out = std::move(db);
    return TN_OK;
}

status_t Database::openAndCheck()
{
    status_t status = TN_OK;
    Connection* opened = connection(status);
    return opened ? checkFormat(*opened) : status;
}

status_t Database::checkFormat(Connection& connection)
{
    // Every table's columns in one statement: a statement per column was most of the time an
    // open took.
    status_t status = TN_OK;
    std::map<std::string, std::set<std::string>, std::less<>> columnsOf;
    {
        sqlite3_stmt* stmt = connection.statement(tableColumnsSql(), status);
        if (!stmt)
            return status;
        Cursor cursor(stmt);
        while (cursor.next()) {
            const std::string_view table = cursor.utf8At(0);
            const std::string_view column = cursor.utf8At(1);
            columnsOf[std::string(table)].emplace(column);
        }
        if (cursor.status() != TN_OK)
            return cursor.status();
    }
    // The version comes before the other tables: another format may well have other tables.
    if (!columnsOf.count("meta"))
        return TN_MISSING_TABLE;
    {
        sqlite3_stmt* stmt = connection.statement(kFormatVersionSql, status);
        if (!stmt)
            return status;
        Cursor cursor(stmt);
        if (!cursor.next())
            return cursor.status() == TN_OK ? TN_UNKNOWN_FORMAT : cursor.status();
        const std::wstring version = cursor.textAt(0);
        m_formatVersion = 0;
        for (int v = schema::kOldestFormatVersion; v <= schema::kFormatVersion; ++v)
            if (version == std::to_wstring(v))
                m_formatVersion = v;
        if (m_formatVersion == 0)
            return TN_UNKNOWN_FORMAT;
    }
    for (const auto& table : schema::requiredTables(m_formatVersion)) {
        const auto found = columnsOf.find(std::string_view(table.table));
        if (found == columnsOf.end())
            return TN_MISSING_TABLE;
        for (const char* column : table.columns)
            if (!found->second.count(column))
                return TN_MISSING_TABLE;
    }
    return TN_OK;
}

Connection* Database::connection(status_t& status)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto& slot = m_connections[std::this_thread::get_id()];
    if (!slot) {
        auto connection = std::make_unique<Connection>();
        status = connection->open(m_openName, m_openFlags);
        // Pages are read with a read() call each into the connection's page cache, not through a
        // memory map: the first touch of a mapped page costs a page fault, dearer than reading it,
        // and a connection is new with every opened result and with every worker thread, so most
        // pages a view needs are touched once per connection. (The workers that read the pieces of
        // a long span ask for a map themselves, see Connection::mapFile.)
        // The shared lock is taken at the first read and kept, instead of taken and given back with
        // a file-lock call (and a look for a hot journal) around every statement: a result is
        // written once, under another name, and only read after. A writer of the file in place
        // would be told it is busy. A file read through its log keeps SQLite's usual locks:
        // a read-only connection cannot read a log in exclusive mode.
        if (status == TN_OK && !m_writeAheadLog)
            status = connection->exec("PRAGMA locking_mode = EXCLUSIVE");
        if (status != TN_OK) {
            m_connections.erase(std::this_thread::get_id());
            return nullptr;
        }
        slot = std::move(connection);
    }
    status = TN_OK;
    return slot.get();
}

} // namespace tnb_1_18
