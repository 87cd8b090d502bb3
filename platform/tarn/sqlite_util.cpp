#include "tarn/sqlite_util.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "sova/strings.h"
#include "tarn/packed_sums.h"
#include "tarn/sum_arithmetic.h"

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

namespace {

// brisel_sum(value): SUM without its overflow error. Integers add up as 64-bit integers that stop
// at the largest value instead of failing the statement; once a real value comes in, the sum is a
// double, as SUM's is. NULL inputs are skipped; no input at all gives NULL.
struct SaturatingSum {
    std::int64_t integer;
    double real;
    int state; // 0: nothing yet, 1: integers only, 2: real
};

void saturatingSumStep(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto* sum = static_cast<SaturatingSum*>(sqlite3_aggregate_context(context, sizeof(SaturatingSum)));
    if (!sum) {
        sqlite3_result_error_nomem(context);
        return;
    }
    switch (sqlite3_value_numeric_type(argv[0])) {
    case SQLITE_NULL:
        return;
    case SQLITE_INTEGER:
        if (sum->state == 2) {
            sum->real += static_cast<double>(sqlite3_value_int64(argv[0]));
        } else {
            sum->integer = tarn_1_18::saturatingAdd(sum->integer, sqlite3_value_int64(argv[0]));
            sum->state = 1;
        }
        return;
    default:
        if (sum->state != 2) {
            sum->real = static_cast<double>(sum->integer);
            sum->state = 2;
        }
        sum->real += sqlite3_value_double(argv[0]);
        return;
    }
}

void saturatingSumFinal(sqlite3_context* context)
{
    const auto* sum = static_cast<SaturatingSum*>(sqlite3_aggregate_context(context, 0));
    if (!sum || sum->state == 0)
        sqlite3_result_null(context);
    else if (sum->state == 1)
        sqlite3_result_int64(context, sum->integer);
    else
        sqlite3_result_double(context, sum->real);
}

// brisel_pack(metric_id, sum): the sums of one place packed into one blob (see packed_sums.h),
// ascending by metric id. brisel_pack_places(key, metric_id, sum): the sums of a block of places
// packed into one blob, ascending by key and within a place by metric id, then the block's end
// with its number of places. A NULL sum is left out; no sum at all gives NULL.
using KeyedEntries = std::vector<std::pair<std::uint64_t, tnb_1_18::packed::Entry>>;
struct PackedEntries {
    KeyedEntries* entries;
};

// Collects one sum of either aggregate: keyed, argv starts with the place's key.
void collectEntry(sqlite3_context* context, sqlite3_value** argv, bool keyed)
{
    auto* pack = static_cast<PackedEntries*>(sqlite3_aggregate_context(context, sizeof(PackedEntries)));
    if (!pack) {
        sqlite3_result_error_nomem(context);
        return;
    }
    sqlite3_value** metric = keyed ? argv + 1 : argv;
    const int type = sqlite3_value_numeric_type(metric[1]);
    if (type == SQLITE_NULL)
        return;
    if (!pack->entries)
        pack->entries = new KeyedEntries();
    tnb_1_18::packed::Entry entry;
    entry.metricId = sqlite3_value_int64(metric[0]);
    if (type == SQLITE_INTEGER) {
        entry.kind = tnb_1_18::packed::kInteger;
        entry.integer = sqlite3_value_int64(metric[1]);
    } else {
        entry.kind = tnb_1_18::packed::kReal;
        entry.real = sqlite3_value_double(metric[1]);
    }
    pack->entries->emplace_back(keyed ? static_cast<std::uint64_t>(sqlite3_value_int64(argv[0])) : 0, entry);
}

// The collected sums, taken from the aggregate and sorted by key, then metric id; null when none.
std::unique_ptr<KeyedEntries> takeEntries(sqlite3_context* context)
{
    auto* pack = static_cast<PackedEntries*>(sqlite3_aggregate_context(context, 0));
    if (!pack || !pack->entries)
        return nullptr;
    std::unique_ptr<KeyedEntries> entries(pack->entries);
    pack->entries = nullptr;
    std::stable_sort(entries->begin(), entries->end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.metricId < b.second.metricId;
    });
    return entries;
}

void packStep(sqlite3_context* context, int, sqlite3_value** argv)
{
    collectEntry(context, argv, false);
}

void packFinal(sqlite3_context* context)
{
    const std::unique_ptr<KeyedEntries> entries = takeEntries(context);
    if (!entries) {
        sqlite3_result_null(context);
        return;
    }
    std::string blob;
    blob.reserve(entries->size() * tnb_1_18::packed::kEntryBytes);
    for (const auto& keyed : *entries)
        tnb_1_18::packed::append(blob, keyed.second);
    sqlite3_result_blob64(context, blob.data(), blob.size(), SQLITE_TRANSIENT);
}

void packPlacesStep(sqlite3_context* context, int, sqlite3_value** argv)
{
    collectEntry(context, argv, true);
}

void packPlacesFinal(sqlite3_context* context)
{
    const std::unique_ptr<KeyedEntries> entries = takeEntries(context);
    if (!entries) {
        sqlite3_result_null(context);
        return;
    }
    std::string blob;
    std::size_t places = 0;
    for (std::size_t first = 0; first < entries->size(); ++places) {
        std::size_t last = first;
        while (last < entries->size() && (*entries)[last].first == (*entries)[first].first)
            ++last;
        if (last - first > tnb_1_18::packed::kMostEntriesPerPlace) {
            sqlite3_result_error(context, "brisel_pack_places: too many metrics at one place", -1);
            return;
        }
        tnb_1_18::packed::appendPlace(blob, (*entries)[first].first, last - first);
        for (std::size_t e = first; e < last; ++e)
            tnb_1_18::packed::append(blob, (*entries)[e].second);
        first = last;
    }
    tnb_1_18::packed::appendBlockEnd(blob, places);
    sqlite3_result_blob64(context, blob.data(), blob.size(), SQLITE_TRANSIENT);
}

} // namespace

Connection::~Connection()
{
    close();
}

void configureSqlite() noexcept
{
    // SQLite counts the memory it allocates under one process-wide lock, which the threads that
    // read a query's pieces side by side would take turns at; nothing here reads the count. It can
    // only be turned off before SQLite starts: where something else started it first, it stays on.
    static const bool uncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)uncounted;
}

status_t Connection::open(const std::string& utf8Path, int flags)
{
    configureSqlite();
    close();
    const int rc = sqlite3_open_v2(utf8Path.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        close();
        return rc == SQLITE_CANTOPEN ? TN_CANNOT_OPEN : statusFromSqlite(rc);
    }
    sqlite3_extended_result_codes(m_db, 0);
    const int created = sqlite3_create_function_v2(m_db, "brisel_sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                                   nullptr, &saturatingSumStep, &saturatingSumFinal, nullptr);
    const int packer = created != SQLITE_OK ? created
                                            : sqlite3_create_function_v2(m_db, "brisel_pack", 2, SQLITE_UTF8, nullptr,
                                                                         nullptr, &packStep, &packFinal, nullptr);
    const int placePacker = packer != SQLITE_OK ? packer
                                                : sqlite3_create_function_v2(m_db, "brisel_pack_places", 3, SQLITE_UTF8,
                                                                             nullptr, nullptr, &packPlacesStep,
                                                                             &packPlacesFinal, nullptr);
    if (placePacker != SQLITE_OK) {
        close();
        return statusFromSqlite(packer);
    }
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

void Connection::keepPages(int kib)
{
    if (!m_db || kib <= m_keptKiB)
        return;
    // A negative size is in KiB.
    const std::string sql = "PRAGMA cache_size = -" + std::to_string(kib);
    if (exec(sql.c_str()) == TN_OK)
        m_keptKiB = kib;
}

void Connection::mapFile(std::int64_t bytes)
{
    if (!m_db || bytes <= m_mappedBytes)
        return;
    const std::string sql = "PRAGMA mmap_size = " + std::to_string(bytes);
    if (exec(sql.c_str()) == TN_OK)
        m_mappedBytes = bytes;
}

void Connection::close() noexcept
{
    for (auto& [sql, stmt] : m_statements)
        sqlite3_finalize(stmt);
    m_statements.clear();
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_keptKiB = 0;
    m_mappedBytes = 0;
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
