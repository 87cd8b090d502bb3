#include "tarn/result.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <limits>
#include <unordered_map>

#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>

#include "sova/strings.h"
#include "tarn/packed_sums.h"
#include "tarn/schema.h"
#include "tarn/sqlite_util.h"
#include "tarn/sum_arithmetic.h"

namespace tarn_1_18 {

using tnb_1_18::detail::CancelScope;
using tnb_1_18::detail::Connection;
using tnb_1_18::detail::Cursor;

namespace {

const char* const kDisplayNameSql = "SELECT value FROM meta WHERE key = 'display_name'";
const char* const kMetricsSql = "SELECT id, parent_id, name, display_name, header_type, value_type, color "
                                "FROM metrics ORDER BY position, id";
const char* const kModulesSql = "SELECT id, name, path FROM modules ORDER BY id";
// typeof() reads only the record header: "text IS NOT NULL" would walk a large text's overflow pages.
const char* const kSourceFilesSql = "SELECT id, name, path, typeof(text) <> 'null' FROM source_files ORDER BY id";
const char* const kThreadsSql = "SELECT id, os_id, name FROM threads ORDER BY id";
const char* const kSourceTextSql = "SELECT text FROM source_files WHERE id = ?1";
// The blob reader opens a row by rowid, which is the id only where id is the table's INTEGER
// PRIMARY KEY (as the writer makes it); a table made otherwise keeps its rows under other rowids.
const char* const kSourceRowidSql = "SELECT rowid FROM source_files WHERE id = ?1";
const char* const kInstanceSql =
    "SELECT fi.id, fi.module_id, f.id, f.name, f.source_file_id, f.start_line, f.line_count "
    "FROM function_instances fi JOIN functions f ON f.id = fi.function_id WHERE fi.id = ?1";
const char* const kRangesSql =
    "SELECT module_id, start_rva, end_rva FROM code_ranges WHERE function_instance_id = ?1 ORDER BY start_rva";
const char* const kInstancesByNameSql = "SELECT fi.id FROM functions f JOIN function_instances fi "
                                        "ON fi.function_id = f.id WHERE f.name = ?1 ORDER BY fi.id";
// Ranges never overlap, so the range that starts last at or below the address is the only
// candidate; its end is checked by the caller.
const char* const kInstanceAtSql = "SELECT function_instance_id, end_rva FROM code_ranges "
                                   "WHERE module_id = ?1 AND start_rva <= ?2 ORDER BY start_rva DESC LIMIT 1";
const char* const kInstructionForLineSql =
    "SELECT module_id, rva FROM instructions WHERE source_file_id = ?1 AND line = "
    "(SELECT max(line) FROM instructions WHERE source_file_id = ?1 AND line >= 1 AND line <= ?2) "
    "ORDER BY module_id, rva LIMIT 1";
const char* const kCountInstructionsSql =
    "SELECT count(*) FROM instructions WHERE module_id = ?1 AND rva >= ?2 AND rva < ?3";
const char* const kHasLineSql = "SELECT EXISTS (SELECT 1 FROM instructions WHERE module_id = ?1 AND rva >= ?2 "
                                "AND rva < ?3 AND source_file_id = ?4 AND line IS NOT NULL)";
const char* const kEncodingSql = "PRAGMA encoding";
const char* const kInstructionsSql =
    "SELECT module_id, rva, size, text, label, jump_target, source_file_id, line FROM instructions "
    "WHERE module_id = ?1 AND rva >= ?2 AND rva < ?3 ORDER BY rva";

// The grouped queries answer (group, key, metric id, sum) rows.
//
// A result with stored sums answers from them: one range read of a *_sums table in primary-key
// order, the thread (0 for every thread) always the first parameter. Instructions and lines come
// in blocks of places (group, block, places); the caller keeps the places its range asks for. The
// lines of a code range are the range's instruction sums put on their lines by the caller.
const char* const kStoredByAddressSql = "SELECT module_id, block, places FROM place_sums "
                                        "WHERE thread_id = ?1 AND module_id = ?2 AND block >= ?3 AND block <= ?4";
const char* const kStoredLineInFileSql = "SELECT source_file_id, block, places FROM line_sums "
                                         "WHERE thread_id = ?1 AND source_file_id = ?2 AND block >= ?3 AND block <= ?4";
// The first and the last stored block of a block range, with the bytes each stores (length() of a
// blob does not read the blob).
const char* const kFirstPlaceBlockSql = "SELECT block, length(places) FROM place_sums WHERE thread_id = ?1 "
                                        "AND module_id = ?2 AND block >= ?3 AND block <= ?4 ORDER BY block LIMIT 1";
const char* const kLastPlaceBlockSql = "SELECT block, length(places) FROM place_sums WHERE thread_id = ?1 "
                                       "AND module_id = ?2 AND block >= ?3 AND block <= ?4 ORDER BY block DESC LIMIT 1";
const char* const kFirstLineBlockSql = "SELECT block, length(places) FROM line_sums WHERE thread_id = ?1 "
                                       "AND source_file_id = ?2 AND block >= ?3 AND block <= ?4 ORDER BY block LIMIT 1";
const char* const kLastLineBlockSql = "SELECT block, length(places) FROM line_sums WHERE thread_id = ?1 "
                                      "AND source_file_id = ?2 AND block >= ?3 AND block <= ?4 ORDER BY block DESC "
                                      "LIMIT 1";
const char* const kStoredByModuleSql = "SELECT module_id, 0, sums FROM module_sums WHERE thread_id = ?1";
// The samples of a code range, of its instructions that have a line, and of a file's lines: asked
// only when the stored sums answer nothing, to tell a place without samples from sums whose rows
// are gone. The first sample of the samples_by_place index at or after a place (address, metric,
// thread) and below an end address: one seek of the index, past runs of samples that do not count.
const char* const kNextSampleSql = "SELECT insn_rva, metric_id, thread_id FROM samples WHERE module_id = ?1 "
                                   "AND (insn_rva, metric_id, thread_id) >= (?2, ?3, ?4) AND insn_rva < ?5 "
                                   "ORDER BY insn_rva, metric_id, thread_id LIMIT 1";
// The same question as a walk over every sample of the span, with the metrics and threads (JSON
// arrays of ids; a null thread list takes every thread) checked inside SQLite: one step of a
// statement, at the index's own pace, where the seeks of kNextSampleSql would be one per sampled
// place.
const char* const kFirstSampleInSpanSql =
    "SELECT insn_rva FROM samples WHERE module_id = ?1 AND insn_rva >= ?2 AND insn_rva < ?3 "
    "AND metric_id IN (SELECT value FROM json_each(?4)) "
    "AND (?5 IS NULL OR thread_id IN (SELECT value FROM json_each(?5))) ORDER BY insn_rva LIMIT 1";
const char* const kSampledLineOfFileSql =
    "SELECT EXISTS (SELECT 1 FROM samples s WHERE s.module_id IN (SELECT DISTINCT module_id FROM instructions "
    "WHERE source_file_id = ?1) AND s.metric_id IN (SELECT value FROM json_each(?2)) "
    "AND (?3 IS NULL OR s.thread_id IN (SELECT value FROM json_each(?3))) "
    "AND EXISTS (SELECT 1 FROM instructions i WHERE i.module_id = s.module_id AND i.rva = s.insn_rva "
    "AND i.source_file_id = ?1 AND i.line IS NOT NULL))";
const char* const kHasLineAtSql = "SELECT EXISTS (SELECT 1 FROM instructions WHERE module_id = ?1 AND rva = ?2 "
                                  "AND source_file_id IS NOT NULL AND line IS NOT NULL)";
const char* const kInstructionsOfFileSql =
    "SELECT module_id, rva FROM instructions WHERE source_file_id = ?1 AND line IS NOT NULL";
const char* const kLinesOfRangeSql = "SELECT rva, source_file_id, line FROM instructions WHERE module_id = ?1 "
                                     "AND rva >= ?2 AND rva < ?3 AND source_file_id IS NOT NULL AND line IS NOT NULL "
                                     "ORDER BY rva";

// A result without stored sums (format versions 1 and 2) is answered from its samples: each query is one
// GROUP BY over the samples_by_place index, in two forms: one for every thread, and one that takes
// the thread as its last parameter. brisel_sum is SUM without the overflow error.
const char* const kByAddressSql = "SELECT module_id, insn_rva, metric_id, brisel_sum(value) FROM samples "
                                  "WHERE module_id = ?1 AND insn_rva >= ?2 AND insn_rva < ?3 "
                                  "GROUP BY insn_rva, metric_id";
const char* const kByAddressThreadSql = "SELECT module_id, insn_rva, metric_id, brisel_sum(value) FROM samples "
                                        "WHERE module_id = ?1 AND insn_rva >= ?2 AND insn_rva < ?3 AND thread_id = ?4 "
                                        "GROUP BY insn_rva, metric_id";
const char* const kLineInRangeSql =
    "SELECT i.source_file_id, i.line, s.metric_id, brisel_sum(s.value) "
    "FROM samples s JOIN instructions i ON i.module_id = s.module_id AND i.rva = s.insn_rva "
    "WHERE s.module_id = ?1 AND s.insn_rva >= ?2 AND s.insn_rva < ?3 "
    "AND i.source_file_id IS NOT NULL AND i.line IS NOT NULL "
    "GROUP BY i.source_file_id, i.line, s.metric_id";
const char* const kLineInRangeThreadSql =
    "SELECT i.source_file_id, i.line, s.metric_id, brisel_sum(s.value) "
    "FROM samples s JOIN instructions i ON i.module_id = s.module_id AND i.rva = s.insn_rva "
    "WHERE s.module_id = ?1 AND s.insn_rva >= ?2 AND s.insn_rva < ?3 AND s.thread_id = ?4 "
    "AND i.source_file_id IS NOT NULL AND i.line IS NOT NULL "
    "GROUP BY i.source_file_id, i.line, s.metric_id";
const char* const kLineInFileSql = "SELECT i.source_file_id, i.line, s.metric_id, brisel_sum(s.value) "
                                   "FROM instructions i JOIN samples s ON s.module_id = i.module_id "
                                   "AND s.insn_rva = i.rva WHERE i.source_file_id = ?1 AND i.line IS NOT NULL "
                                   "GROUP BY i.line, s.metric_id";
const char* const kLineInFileThreadSql = "SELECT i.source_file_id, i.line, s.metric_id, brisel_sum(s.value) "
                                         "FROM instructions i JOIN samples s ON s.module_id = i.module_id "
                                         "AND s.insn_rva = i.rva WHERE i.source_file_id = ?1 AND i.line IS NOT NULL "
                                         "AND s.thread_id = ?2 GROUP BY i.line, s.metric_id";
const char* const kByModuleSql = "SELECT module_id, 0, metric_id, brisel_sum(value) FROM samples "
                                 "GROUP BY module_id, metric_id";
const char* const kByModuleThreadSql = "SELECT module_id, 0, metric_id, brisel_sum(value) FROM samples "
                                       "WHERE thread_id = ?1 GROUP BY module_id, metric_id";

template <class T> const T* findById(const std::vector<T>& items, std::int64_t id)
{
    auto it =
        std::lower_bound(items.begin(), items.end(), id, [](const T& item, std::int64_t v) { return item.id < v; });
    return it != items.end() && it->id == id ? &*it : nullptr;
}

// Sorts the ranges and joins those that overlap or touch, so no sample is counted twice.
std::vector<CodeRange> normalizedRanges(std::vector<CodeRange> ranges)
{
    std::sort(ranges.begin(), ranges.end(), [](const CodeRange& a, const CodeRange& b) {
        return a.moduleId != b.moduleId ? a.moduleId < b.moduleId : a.start < b.start;
    });
    std::vector<CodeRange> joined;
    for (const CodeRange& range : ranges) {
        if (range.start >= range.end)
            continue;
        if (!joined.empty() && joined.back().moduleId == range.moduleId && range.start <= joined.back().end)
            joined.back().end = std::max(joined.back().end, range.end);
        else
            joined.push_back(range);
    }
    return joined;
}

// Which value columns each leaf metric's samples feed, looked up once per SQL row. Metric ids are
// small in practice, so a table indexed by id answers; ids too large for one fall back to a
// binary search over the sorted leaf ids.
class MetricFeeds {
public:
    using Slots = std::pair<const std::uint32_t*, const std::uint32_t*>;

    void add(std::int64_t leafId, std::uint32_t column, bool integerLeaf)
    {
        m_pairs.emplace_back(leafId, column);
        if (integerLeaf)
            m_integerIds.push_back(leafId);
    }

    // Call once after the last add.
    void finish()
    {
        std::stable_sort(m_pairs.begin(), m_pairs.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::int64_t maxId = 0;
        for (const auto& [id, column] : m_pairs) {
            if (m_ids.empty() || m_ids.back() != id) {
                m_ids.push_back(id);
                m_begin.push_back(static_cast<std::uint32_t>(m_slots.size()));
            }
            m_slots.push_back(column);
            maxId = std::max(maxId, id);
        }
        m_begin.push_back(static_cast<std::uint32_t>(m_slots.size()));
        m_pairs.clear();
        m_integerLeaf.assign(m_ids.size(), 0);
        for (std::size_t k = 0; k < m_ids.size(); ++k)
            m_integerLeaf[k] = std::find(m_integerIds.begin(), m_integerIds.end(), m_ids[k]) != m_integerIds.end();
        if (maxId < kDirectLimit) {
            m_direct.assign(static_cast<std::size_t>(maxId) + 1, kNone);
            for (std::size_t k = 0; k < m_ids.size(); ++k)
                if (m_ids[k] >= 0)
                    m_direct[static_cast<std::size_t>(m_ids[k])] = static_cast<std::uint32_t>(k);
            m_useDirect = true;
        }
    }

    // The leaf metrics that feed some column, ascending; valid after finish.
    const std::vector<std::int64_t>& leafIds() const { return m_ids; }

    // The columns the metric feeds, as [first, last); empty for a metric no column asks for.
    // integerLeaf: whether the metric's values are integers.
    Slots find(std::int64_t id, bool& integerLeaf) const
    {
        std::uint32_t k = kNone;
        if (m_useDirect) {
            if (id >= 0 && static_cast<std::uint64_t>(id) < m_direct.size())
                k = m_direct[static_cast<std::size_t>(id)];
        } else {
            auto it = std::lower_bound(m_ids.begin(), m_ids.end(), id);
            if (it != m_ids.end() && *it == id)
                k = static_cast<std::uint32_t>(it - m_ids.begin());
        }
        if (k == kNone)
            return {nullptr, nullptr};
        integerLeaf = m_integerLeaf[k] != 0;
        return {m_slots.data() + m_begin[k], m_slots.data() + m_begin[k + 1]};
    }

private:
    static constexpr std::int64_t kDirectLimit = 1 << 16;
    static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);

    std::vector<std::pair<std::int64_t, std::uint32_t>> m_pairs;
    std::vector<std::int64_t> m_ids;    // distinct leaf ids, ascending
    std::vector<std::uint32_t> m_begin; // per leaf id, its first slot; one more at the end
    std::vector<std::uint32_t> m_slots;
    std::vector<std::uint32_t> m_direct; // by id: index into m_ids, or kNone
    std::vector<std::int64_t> m_integerIds;
    std::vector<unsigned char> m_integerLeaf; // per leaf id
    bool m_useDirect = false;
};

// Which leaves feed each column: a column of a parent metric sums its leaves.
MetricFeeds metricFeeds(const std::vector<Metric>& metrics, const std::vector<const Metric*>& columns)
{
    MetricFeeds feeds;
    std::vector<const Metric*> pending;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        pending.assign(1, columns[c]);
        while (!pending.empty()) {
            const Metric* m = pending.back();
            pending.pop_back();
            if (m->isLeaf())
                feeds.add(m->id, static_cast<std::uint32_t>(c), m->valueType == VT_INTEGER);
            for (std::size_t child : m->children)
                pending.push_back(&metrics[child]);
        }
    }
    feeds.finish();
    return feeds;
}

using Place = std::pair<std::int64_t, std::uint64_t>;

// Adds one sum to a cell of an answer's column, in the column's form: integers stop at the ends of
// their range, reals add as doubles.
void addCell(GroupedMetricColumns::Column& column, std::size_t index, std::int64_t integer, double real)
{
    column.present[index] = 1;
    if (column.integer)
        column.integers[index] =
            static_cast<std::uint64_t>(saturatingAdd(static_cast<std::int64_t>(column.integers[index]), integer));
    else
        column.reals[index] += real;
}

// Empty answer columns of the query's value types.
std::vector<GroupedMetricColumns::Column> typedColumns(const std::vector<unsigned char>& integerColumn)
{
    std::vector<GroupedMetricColumns::Column> columns(integerColumn.size());
    for (std::size_t c = 0; c < columns.size(); ++c)
        columns[c].integer = integerColumn[c] != 0;
    return columns;
}

// The sums of every place, built straight into the typed columns of the answer, with a present
// flag per cell for "has a sample". Places come from the SQL in ascending order within a run, and
// the runs of several ranges mostly follow one another, so while places keep ascending a new one
// is just appended and the columns become the answer as they are; one seen before is found by a
// binary search. Only a place that would break the order switches to a hash index, built then,
// and the answer is sorted at the end.
class PlaceSums {
public:
    explicit PlaceSums(const std::vector<unsigned char>& integerColumn) : m_columns(typedColumns(integerColumn)) {}

    // The index of the place's sums, added with nothing set when new.
    std::size_t placeIndex(const Place& place)
    {
        if (m_ascending) {
            if (m_keys.empty() || placeAt(m_keys.size() - 1) < place)
                return append(place);
            std::size_t low = 0, high = m_keys.size();
            while (low < high) {
                const std::size_t middle = low + (high - low) / 2;
                if (placeAt(middle) < place)
                    low = middle + 1;
                else
                    high = middle;
            }
            if (placeAt(low) == place)
                return low;
            m_ascending = false;
            m_index.reserve(m_keys.size() * 2);
            for (std::size_t i = 0; i < m_keys.size(); ++i)
                m_index.emplace(placeAt(i), i);
        }
        const auto [it, added] = m_index.try_emplace(place, m_keys.size());
        if (added)
            append(place);
        return it->second;
    }

    void add(std::size_t index, std::uint32_t c, std::int64_t integer, double real)
    {
        addCell(m_columns[c], index, integer, real);
    }

    // Hands the sums over ascending by place; the builder is empty afterwards.
    void finish(GroupedMetricColumns& out)
    {
        out.columns = std::move(m_columns);
        if (m_ascending) {
            out.groups = std::move(m_groups);
            out.keys = std::move(m_keys);
            return;
        }
        std::vector<std::size_t> order(m_keys.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) { return placeAt(a) < placeAt(b); });
        auto permuted = [&order](auto& values) {
            std::remove_reference_t<decltype(values)> sorted;
            sorted.reserve(order.size());
            for (std::size_t i : order)
                sorted.push_back(values[i]);
            values = std::move(sorted);
        };
        permuted(m_groups);
        permuted(m_keys);
        out.groups = std::move(m_groups);
        out.keys = std::move(m_keys);
        for (GroupedMetricColumns::Column& column : out.columns) {
            permuted(column.present);
            if (column.integer)
                permuted(column.integers);
            else
                permuted(column.reals);
        }
    }

private:
    struct PlaceHash {
        std::size_t operator()(const Place& p) const noexcept
        {
            return std::hash<std::int64_t>()(p.first) * 31u ^ std::hash<std::uint64_t>()(p.second);
        }
    };

    Place placeAt(std::size_t i) const { return {m_groups[i], m_keys[i]}; }

    std::size_t append(const Place& place)
    {
        m_groups.push_back(place.first);
        m_keys.push_back(place.second);
        for (GroupedMetricColumns::Column& column : m_columns) {
            column.present.push_back(0);
            if (column.integer)
                column.integers.push_back(0);
            else
                column.reals.push_back(0.0);
        }
        return m_keys.size() - 1;
    }

    Array<std::int64_t> m_groups;
    Array<std::uint64_t> m_keys;
    std::vector<GroupedMetricColumns::Column> m_columns;
    bool m_ascending = true;
    std::unordered_map<Place, std::size_t, PlaceHash> m_index; // once not ascending
};

} // namespace

Result::~Result() = default;

status_t Result::open(const std::wstring& directory, std::unique_ptr<Result>& out)
{
    out.reset();
    std::unique_ptr<Result> result(new Result());
    status_t status = tnb_1_18::Database::open(directory, result->m_database);
    if (status != TN_OK)
        return status;
    result->m_directory = directory;
    status = result->load();
    if (status != TN_OK)
        return status;
    out = std::move(result);
    return TN_OK;
}

Connection* Result::connection(status_t& status) const
{
    return m_database->connection(status);
}

status_t Result::prepare(const char* sql, const cancel_check_t& cancel, Connection*& db, sqlite3_stmt*& stmt) const
{
    // A check that fires already stops here: a short query may end before SQLite's first poll.
    if (cancel && cancel())
        return TN_CANCELLED;
    status_t status = TN_OK;
    db = connection(status);
    stmt = db ? db->statement(sql, status) : nullptr;
    return status;
}

status_t Result::load()
{
    status_t status = TN_OK;
    Connection* db = connection(status);
    if (!db)
        return status;

    if (sqlite3_stmt* stmt = db->statement(kDisplayNameSql, status)) {
        Cursor cursor(stmt);
        if (cursor.next())
            m_displayName = cursor.textAt(0);
        if (cursor.status() != TN_OK)
            return cursor.status();
    } else {
        return status;
    }
    if (m_displayName.empty()) {
        const std::filesystem::path dir(SOVA_2_9::strings::utf16_to_utf8(m_directory));
        const std::filesystem::path name = dir.has_filename() ? dir.filename() : dir.parent_path().filename();
        m_displayName = SOVA_2_9::strings::utf8_to_utf16(name.string());
    }

    status = loadMetrics(*db);
    if (status != TN_OK)
        return status;

    sqlite3_stmt* stmt = db->statement(kModulesSql, status);
    if (!stmt)
        return status;
    {
        Cursor cursor(stmt);
        while (cursor.next())
            m_modules.push_back({cursor.int64At(0), cursor.textAt(1), cursor.textAt(2)});
        if (cursor.status() != TN_OK)
            return cursor.status();
    }
    if (!(stmt = db->statement(kSourceFilesSql, status)))
        return status;
    {
        Cursor cursor(stmt);
        while (cursor.next())
            m_sourceFiles.push_back({cursor.int64At(0), cursor.textAt(1), cursor.textAt(2), cursor.int64At(3) != 0});
        if (cursor.status() != TN_OK)
            return cursor.status();
    }
    if (!(stmt = db->statement(kThreadsSql, status)))
        return status;
    Cursor cursor(stmt);
    while (cursor.next())
        m_threads.push_back({cursor.int64At(0), cursor.int64At(1), cursor.textAt(2)});
    return cursor.status();
}

status_t Result::loadMetrics(Connection& db)
{
    status_t status = TN_OK;
    sqlite3_stmt* stmt = db.statement(kMetricsSql, status);
    if (!stmt)
        return status;
    std::vector<Metric> loaded; // in sibling order
    {
        Cursor cursor(stmt);
        while (cursor.next()) {
            Metric m;
            m.id = cursor.int64At(0);
            m.parentId = cursor.isNull(1) ? 0 : cursor.int64At(1);
            m.name = cursor.textAt(2);
            m.displayName = cursor.textAt(3);
            const std::int64_t header = cursor.int64At(4);
            const std::int64_t value = cursor.int64At(5);
            if (header < HT_COUNT || header > HT_REAL || value < VT_INTEGER || value > VT_REAL || m.name.empty() ||
                m.name.find(L':') != std::wstring::npos || m.id <= 0)
                return TN_INVALID_DATA;
            m.headerType = static_cast<header_type_t>(header);
            m.valueType = static_cast<value_type_t>(value);
            if (!cursor.isNull(6)) {
                const std::int64_t rgb = cursor.int64At(6);
                m.colour = Rgb{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                               static_cast<std::uint8_t>(rgb)};
            }
            loaded.push_back(std::move(m));
        }
        if (cursor.status() != TN_OK)
            return cursor.status();
    }

    // Depth-first from the top: a parent id that names no metric, or a cycle, leaves metrics
    // unvisited, which the count check below catches.
    std::multimap<std::int64_t, std::size_t> byParent;
    for (std::size_t i = 0; i < loaded.size(); ++i)
        byParent.emplace(loaded[i].parentId, i);
    struct Pending {
        std::size_t loadedIndex;
        std::size_t parentIndex; // into m_metrics; npos at the top
    };
    constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::vector<Pending> stack;
    auto pushChildren = [&](std::int64_t parentId, std::size_t parentIndex) {
        auto [first, last] = byParent.equal_range(parentId);
        std::vector<Pending> children;
        for (auto it = first; it != last; ++it)
            children.push_back({it->second, parentIndex});
        stack.insert(stack.end(), children.rbegin(), children.rend());
    };
    pushChildren(0, npos);
    while (!stack.empty()) {
        const Pending next = stack.back();
        stack.pop_back();
        Metric m = loaded[next.loadedIndex];
        const std::size_t index = m_metrics.size();
        if (next.parentIndex != npos) {
            const Metric& parent = m_metrics[next.parentIndex];
            m.path = parent.path + L":" + m.name;
            m.depth = parent.depth + 1;
            m_metrics[next.parentIndex].children.push_back(index);
        } else {
            m.path = m.name;
        }
        m_metrics.push_back(std::move(m));
        pushChildren(m_metrics.back().id, index);
    }
    return m_metrics.size() == loaded.size() ? TN_OK : TN_INVALID_DATA;
}

const Metric* Result::findMetric(const std::wstring& nameOrPath) const
{
    const bool isPath = nameOrPath.find(L':') != std::wstring::npos;
    for (const Metric& m : m_metrics)
        if ((isPath ? m.path : m.name) == nameOrPath)
            return &m;
    return nullptr;
}

const Metric* Result::findMetricById(std::int64_t id) const
{
    for (const Metric& m : m_metrics)
        if (m.id == id)
            return &m;
    return nullptr;
}

tnb_1_18::string Result::get_escaped_tarn_display_name(const tnb_1_18::string& internalName) const
{
    const Metric* metric = findMetric(internalName);
    if (!metric)
        return {};
    tnb_1_18::string escaped;
    for (wchar_t c : metric->displayName) {
        if (c == L'\\' || c == L':')
            escaped += L'\\';
        escaped += c;
    }
    return escaped;
}

const Module* Result::findModule(std::int64_t id) const
{
    return findById(m_modules, id);
}

const SourceFile* Result::findSourceFile(std::int64_t id) const
{
    return findById(m_sourceFiles, id);
}

const SourceFile* Result::findSourceFileByPath(const std::wstring& path) const
{
    for (const SourceFile& file : m_sourceFiles)
        if (file.path == path)
            return &file;
    return nullptr;
}

status_t Result::getSourceText(std::int64_t sourceFileId, std::wstring& text) const
{
    Array<char> utf8;
    const status_t status = getSourceText(sourceFileId, utf8);
    text = SOVA_2_9::strings::utf8_to_utf16(std::string_view(utf8.data(), utf8.size()));
    return status;
}

status_t Result::getSourceText(std::int64_t sourceFileId, Array<char>& utf8) const
{
    utf8.clear();
    const SourceFile* file = findSourceFile(sourceFileId);
    if (!file || !file->hasText)
        return TN_NOT_FOUND;
    Connection* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    status_t status = prepare(kEncodingSql, {}, db, stmt);
    if (status != TN_OK)
        return status;
    bool storedAsUtf8 = false;
    {
        Cursor cursor(stmt);
        storedAsUtf8 = cursor.next() && cursor.utf8At(0) == "UTF-8";
        if (cursor.status() != TN_OK)
            return cursor.status();
    }
    // A text of megabytes is read straight into the array: a statement would have SQLite copy it
    // into a buffer of its own first. The bytes are the text only where the file stores UTF-8.
    std::optional<std::int64_t> rowid;
    if (storedAsUtf8 && prepare(kSourceRowidSql, {}, db, stmt) == TN_OK) {
        Cursor cursor(stmt);
        cursor.bind(1, sourceFileId);
        if (cursor.next())
            rowid = cursor.int64At(0);
        if (cursor.status() != TN_OK)
            return cursor.status();
    }
    // A table without rowids cannot be read by the blob reader: the statement below reads it.
    sqlite3_blob* blob = nullptr;
    if (rowid && sqlite3_blob_open(db->handle(), "main", "source_files", "text", *rowid, 0, &blob) == SQLITE_OK) {
        utf8.resize(static_cast<std::size_t>(sqlite3_blob_bytes(blob)));
        const int code = sqlite3_blob_read(blob, utf8.data(), static_cast<int>(utf8.size()), 0);
        sqlite3_blob_close(blob);
        if (code == SQLITE_OK)
            return TN_OK;
        utf8.clear();
        return tnb_1_18::detail::statusFromSqlite(code);
    }
    // Not stored as UTF-8, or not as text (the blob reader takes neither NULL nor a number).
    sqlite3_blob_close(blob);
    if ((status = prepare(kSourceTextSql, {}, db, stmt)) != TN_OK)
        return status;
    Cursor cursor(stmt);
    cursor.bind(1, sourceFileId);
    if (cursor.next()) {
        const std::string_view text = cursor.utf8At(0);
        utf8.assign(text.begin(), text.end());
    }
    return cursor.status();
}

status_t Result::loadFunctionInstance(Connection& db, std::int64_t id, FunctionInstance& out) const
{
    status_t status = TN_OK;
    sqlite3_stmt* stmt = db.statement(kInstanceSql, status);
    if (!stmt)
        return status;
    out = FunctionInstance{};
    {
        Cursor cursor(stmt);
        cursor.bind(1, id);
        if (!cursor.next())
            return cursor.status() != TN_OK ? cursor.status() : TN_NOT_FOUND;
        out.id = cursor.int64At(0);
        out.moduleId = cursor.int64At(1);
        out.function.id = cursor.int64At(2);
        out.function.name = cursor.textAt(3);
        out.function.sourceFileId = cursor.isNull(4) ? 0 : cursor.int64At(4);
        out.function.startLine = cursor.isNull(5) ? 0 : cursor.uint64At(5);
        out.function.lineCount = cursor.isNull(6) ? 0 : cursor.uint64At(6);
    }
    if (!(stmt = db.statement(kRangesSql, status)))
        return status;
    Cursor cursor(stmt);
    cursor.bind(1, id);
    while (cursor.next())
        out.ranges.push_back({cursor.int64At(0), cursor.uint64At(1), cursor.uint64At(2)});
    return cursor.status();
}

status_t Result::getFunctionInstance(std::int64_t id, FunctionInstance& out) const
{
    status_t status = TN_OK;
    Connection* db = connection(status);
    return db ? loadFunctionInstance(*db, id, out) : status;
}

status_t Result::findFunctionInstances(const std::wstring& functionName, std::vector<FunctionInstance>& out,
                                       const cancel_check_t& cancel) const
{
    out.clear();
    Connection* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    status_t status = prepare(kInstancesByNameSql, cancel, db, stmt);
    if (status != TN_OK)
        return status;
    CancelScope scope(db->handle(), cancel);
    std::vector<std::int64_t> ids;
    {
        Cursor cursor(stmt);
        cursor.bind(1, functionName);
        while (cursor.next())
            ids.push_back(cursor.int64At(0));
        if (cursor.status() != TN_OK)
            return cursor.status();
    }
    for (std::int64_t id : ids) {
        FunctionInstance instance;
        if ((status = loadFunctionInstance(*db, id, instance)) != TN_OK) {
            out.clear();
            return status;
        }
        out.push_back(std::move(instance));
    }
    return TN_OK;
}

status_t Result::findFunctionInstanceAt(std::int64_t moduleId, std::uint64_t rva, FunctionInstance& out) const
{
    Connection* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    const status_t status = prepare(kInstanceAtSql, {}, db, stmt);
    if (status != TN_OK)
        return status;
    std::int64_t id = 0;
    {
        Cursor cursor(stmt);
        cursor.bind(1, moduleId);
        cursor.bind(2, rva);
        if (!cursor.next())
            return cursor.status() != TN_OK ? cursor.status() : TN_NOT_FOUND;
        if (rva >= cursor.uint64At(1))
            return TN_NOT_FOUND;
        id = cursor.int64At(0);
    }
    return loadFunctionInstance(*db, id, out);
}

status_t Result::findInstructionForLine(std::int64_t sourceFileId, std::uint64_t line, std::int64_t& moduleId,
                                        std::uint64_t& rva, const cancel_check_t& cancel) const
{
    Connection* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    const status_t status = prepare(kInstructionForLineSql, cancel, db, stmt);
    if (status != TN_OK)
        return status;
    CancelScope scope(db->handle(), cancel);
    Cursor cursor(stmt);
    cursor.bind(1, sourceFileId);
    // Lines are stored as SQLite integers: a larger one asks for the last line there is.
    cursor.bind(2, std::min<std::uint64_t>(line, std::uint64_t(std::numeric_limits<std::int64_t>::max())));
    if (!cursor.next())
        return cursor.status() == TN_OK ? TN_NOT_FOUND : cursor.status();
    moduleId = cursor.int64At(0);
    rva = cursor.uint64At(1);
    return TN_OK;
}

status_t Result::getInstructions(const CodeRange& range, std::vector<Instruction>& out,
                                 const cancel_check_t& cancel) const
{
    out.clear();
    const status_t status = visitInstructions(
        range,
        [&](const InstructionRow& row) {
            Instruction insn;
            insn.moduleId = range.moduleId;
            insn.rva = row.rva;
            insn.size = row.size;
            insn.text = SOVA_2_9::strings::utf8_to_utf16(row.text);
            insn.label = SOVA_2_9::strings::utf8_to_utf16(row.label);
            insn.jumpTarget = row.jumpTarget;
            insn.sourceFileId = row.sourceFileId;
            insn.line = row.line;
            out.push_back(std::move(insn));
        },
        cancel);
    if (status != TN_OK)
        out.clear();
    return status;
}

status_t Result::countInstructions(const CodeRange& range, std::size_t& count) const
{
    count = 0;
    Connection* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    const status_t status = prepare(kCountInstructionsSql, {}, db, stmt);
    if (status != TN_OK)
        return status;
    Cursor cursor(stmt);
    cursor.bind(1, range.moduleId);
    cursor.bind(2, range.start);
    cursor.bind(3, range.end);
    if (cursor.next())
        count = static_cast<std::size_t>(cursor.int64At(0));
    return cursor.status();
}

status_t Result::visitInstructions(const CodeRange& range, const std::function<void(const InstructionRow&)>& visit,
                                   const cancel_check_t& cancel) const
{
    Connection* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    const status_t status = prepare(kInstructionsSql, cancel, db, stmt);
    if (status != TN_OK)
        return status;
    CancelScope scope(db->handle(), cancel);
    Cursor cursor(stmt);
    cursor.bind(1, range.moduleId);
    cursor.bind(2, range.start);
    cursor.bind(3, range.end);
    InstructionRow row;
    while (cursor.next()) {
        row.rva = cursor.uint64At(1);
        row.size = static_cast<std::uint32_t>(cursor.int64At(2));
        row.text = cursor.utf8At(3);
        row.label = cursor.utf8At(4);
        row.jumpTarget = cursor.isNull(5) ? std::nullopt : std::optional<std::uint64_t>(cursor.uint64At(5));
        row.sourceFileId = cursor.isNull(6) ? 0 : cursor.int64At(6);
        row.line = cursor.isNull(7) ? 0 : cursor.uint64At(7);
        visit(row);
    }
    return cursor.status();
}

status_t Result::hasLineOf(const CodeRange& range, std::int64_t sourceFileId, bool& out) const
{
    out = false;
    Connection* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    const status_t status = prepare(kHasLineSql, {}, db, stmt);
    if (status != TN_OK)
        return status;
    Cursor cursor(stmt);
    cursor.bind(1, range.moduleId);
    cursor.bind(2, range.start);
    cursor.bind(3, range.end);
    cursor.bind(4, sourceFileId);
    if (cursor.next())
        out = cursor.int64At(0) != 0;
    return cursor.status();
}

namespace {

// How much of the file a worker's connection maps: all of it, as far as SQLite lets (it cuts a
// larger size to the limit it was built with, 2 GiB by default).
constexpr std::int64_t kWorkerMapBytes = std::int64_t(1) << 40;

// A code range of this many bytes or more is read in pieces side by side, none shorter than
// kLeastInstructionPieceBytes: about 250,000 instructions of x86-64 code, whose one read takes
// 60 ms or more. A shorter range is read in one go, which costs the least CPU time in all.
constexpr std::uint64_t kInstructionPiecesFromBytes = std::uint64_t(1) << 20;
constexpr std::uint64_t kLeastInstructionPieceBytes = std::uint64_t(128) << 10;

} // namespace

// Each read runs on a worker whose connection reads through a memory map: each piece is touched
// once per read, a copy of every page would cost more than mapping it, and once mapped the pages
// are there for the next read that hands the worker a piece. The pieces are dealt out to the
// workers in a fixed way, without stealing, so that the pieces of a function and both passes
// over each land on the workers that read them last time: every worker's connection maps the
// file on its own, and the first touch of a page through a mapping costs a fault, so pieces that
// wandered from worker to worker faulted the same pages in once per worker before the queries of
// a function got fast (measured on functions of 1M instructions: the first queries took up to
// twice as long, and the later ones swayed by as much until every worker had mapped every page).
status_t Result::readSideBySide(std::size_t count, const std::function<status_t(std::size_t)>& read) const
{
    std::vector<status_t> statuses(count, TN_OK);
    tbb::parallel_for(
        std::size_t(0), count,
        [&](std::size_t i) {
            status_t status = TN_OK;
            if (Connection* db = connection(status))
                db->mapFile(kWorkerMapBytes);
            statuses[i] = read(i);
        },
        tbb::static_partitioner());
    for (const status_t status : statuses)
        if (status != TN_OK)
            return status;
    return TN_OK;
}

status_t Result::splitInstructions(const CodeRange& range, std::vector<InstructionPiece>& out,
                                   const cancel_check_t& cancel) const
{
    out.clear();
    const std::uint64_t span = range.end > range.start ? range.end - range.start : 0;
    std::uint64_t count = 1;
    if (span >= kInstructionPiecesFromBytes)
        count = std::clamp<std::uint64_t>(span / kLeastInstructionPieceBytes, 1,
                                          std::uint64_t(std::max(1, tbb::this_task_arena::max_concurrency())));
    // Pieces of equal span, the last one up to the range's end.
    for (std::uint64_t i = 0; i < count; ++i) {
        InstructionPiece piece;
        piece.range = range;
        piece.range.start = range.start + span / count * i;
        if (i + 1 < count)
            piece.range.end = range.start + span / count * (i + 1);
        out.push_back(piece);
    }
    if (cancel && cancel())
        return TN_CANCELLED;
    if (count == 1)
        return countInstructions(range, out.front().count);
    const status_t status =
        readSideBySide(out.size(), [&](std::size_t i) { return countInstructions(out[i].range, out[i].count); });
    if (status != TN_OK)
        return status;
    return cancel && cancel() ? TN_CANCELLED : TN_OK;
}

status_t Result::visitInstructionPieces(std::span<const InstructionPiece> pieces,
                                        const std::function<void(std::size_t, const InstructionRow&)>& visit,
                                        const cancel_check_t& cancel) const
{
    const auto read = [&](std::size_t i) {
        return visitInstructions(pieces[i].range, [&](const InstructionRow& row) { visit(i, row); }, cancel);
    };
    if (pieces.size() <= 1)
        return pieces.empty() ? TN_OK : read(0);
    return readSideBySide(pieces.size(), read);
}

// The readers of one grouped query, through the feeds of the query's columns: into a PlaceSums
// where places may come more than once or out of order, else straight into the answer's arrays.
struct Result::SumsReader {
    // The fewest blocks, and stored bytes, of a piece read side by side: less is not worth
    // handing to a worker. A query is read side by side from kParallelFromBytes on: below that,
    // waking the workers costs more than it saves. A span of kCountFirstFromBlocks or more is
    // counted first (see countAndReadBlocksInParallel), in pieces of kLeastCountedBlocks or more.
    static constexpr std::int64_t kLeastBlocks = 16;
    static constexpr double kLeastPieceBytes = 64 * 1024;
    static constexpr double kParallelFromBytes = 512 * 1024;
    static constexpr std::int64_t kCountFirstFromBlocks = 512;
    static constexpr std::int64_t kLeastCountedBlocks = 256;
    // The pages a connection that reads blocks on the querying thread keeps between queries: the
    // blocks of a function of 100k instructions, so asking for it again (another view, mode or
    // filter) reads them from memory instead of the file. The workers that read the pieces of a
    // longer span keep SQLite's default: each would fill a cache of its own with fresh memory,
    // and a span that long would not stay in one anyway.
    static constexpr int kQueryingThreadCacheKiB = 16 * 1024;

    const Result& result;
    const MetricFeeds& feeds;
    const cancel_check_t& cancel;

    // Instructions or lines of one block range, of which the places from firstKey to lastKey count.
    struct Piece {
        std::int64_t group = 0;
        std::uint64_t firstKey = 0, lastKey = 0;
        std::int64_t firstBlock = 0, lastBlock = 0;
    };

    // Whether a sum may count, stored or summed from the samples alike: an integer of at least 0
    // for an integer metric, a finite number for any other. Anything else is damaged data.
    static bool sumFits(bool integerLeaf, bool integer, std::int64_t integerSum, double realSum)
    {
        return integerLeaf ? integer && integerSum >= 0 : integer || std::isfinite(realSum);
    }

    // Hands each entry of a place that feeds a column to each(first, last, entry), with the columns
    // it feeds as [first, last). A stored entry is checked before it counts: a known kind and a
    // sum that fits its metric.
    template <class Each>
    static status_t fedEntries(const MetricFeeds& feeds, const unsigned char* entries, std::size_t count, Each&& each)
    {
        tnb_1_18::packed::Entry entry;
        for (std::size_t e = 0; e < count; ++e) {
            if (!tnb_1_18::packed::read(entries, e, entry))
                return TN_INVALID_DATA;
            bool integerLeaf = false;
            const auto [first, last] = feeds.find(entry.metricId, integerLeaf);
            if (first == last)
                continue;
            if (!sumFits(integerLeaf, entry.kind == tnb_1_18::packed::kInteger, entry.integer, entry.real))
                return TN_INVALID_DATA;
            each(first, last, entry);
        }
        return TN_OK;
    }

    // Whether any entry of a place feeds a column: the place is in the answer then.
    static bool fedAtAll(const MetricFeeds& feeds, const unsigned char* entries, std::size_t count)
    {
        for (std::size_t e = 0; e < count; ++e) {
            bool integerLeaf = false;
            const auto [first, last] = feeds.find(tnb_1_18::packed::metricIdAt(entries, e), integerLeaf);
            if (first != last)
                return true;
        }
        return false;
    }

    // Places whose sums are being added, one at a time: the index of the current one is kept while
    // its metrics come.
    class Adder {
    public:
        Adder(const MetricFeeds& feeds, PlaceSums& sums) : m_feeds(feeds), m_sums(sums) {}

        // One metric's sum at the place, added to every column it feeds, once checked as a stored
        // sum is. The sum comes in both forms, so a column of the other type takes it as SQLite
        // would convert it; isInteger tells which form it had.
        status_t add(const Place& place, std::int64_t metricId, bool isInteger, std::int64_t integer, double real)
        {
            bool integerLeaf = false;
            const auto [first, last] = m_feeds.find(metricId, integerLeaf);
            if (first == last)
                return TN_OK;
            if (!sumFits(integerLeaf, isInteger, integer, real))
                return TN_INVALID_DATA;
            addTo(place, first, last, integer, real);
            return TN_OK;
        }

        // The packed entries of one place.
        status_t addPacked(const Place& place, const unsigned char* entries, std::size_t count)
        {
            return fedEntries(m_feeds, entries, count,
                              [&](const std::uint32_t* first, const std::uint32_t* last,
                                  const tnb_1_18::packed::Entry& entry) {
                                  addTo(place, first, last, entry.integer, entry.real);
                              });
        }

    private:
        void addTo(const Place& place, const std::uint32_t* first, const std::uint32_t* last, std::int64_t integer,
                   double real)
        {
            if (!m_haveCurrent || place != m_currentPlace) {
                m_current = m_sums.placeIndex(place);
                m_currentPlace = place;
                m_haveCurrent = true;
            }
            for (const std::uint32_t* c = first; c != last; ++c)
                m_sums.add(m_current, *c, integer, real);
        }

        const MetricFeeds& m_feeds;
        PlaceSums& m_sums;
        std::size_t m_current = 0;
        Place m_currentPlace{};
        bool m_haveCurrent = false;
    };

    // The calling thread's cached statement for sql, with the cancel check polled while it lives.
    struct Statement {
        Statement(const SumsReader& reader, const char* sql)
        {
            Connection* db = nullptr;
            status = reader.result.prepare(sql, reader.cancel, db, stmt);
            if (status == TN_OK)
                scope.emplace(db->handle(), reader.cancel);
        }
        status_t status = TN_OK;
        sqlite3_stmt* stmt = nullptr;
        std::optional<CancelScope> scope;
    };

    // A result without stored sums: one GROUP BY over the samples per thread and range.
    status_t scanSamples(const MetricQuery& query, const std::vector<CodeRange>& ranges,
                         const std::vector<std::optional<std::int64_t>>& threads, PlaceSums& sums) const
    {
        const bool byThread = !query.threadIds.empty();
        const bool byFile = query.groupBy == GB_LINE && query.ranges.empty();
        const char* sql = query.groupBy == GB_ADDRESS  ? (byThread ? kByAddressThreadSql : kByAddressSql)
                          : query.groupBy == GB_MODULE ? (byThread ? kByModuleThreadSql : kByModuleSql)
                          : byFile                     ? (byThread ? kLineInFileThreadSql : kLineInFileSql)
                                                       : (byThread ? kLineInRangeThreadSql : kLineInRangeSql);
        const Statement statement(*this, sql);
        if (statement.status != TN_OK)
            return statement.status;
        status_t status = TN_OK;
        sqlite3_stmt* const stmt = statement.stmt;
        Adder adder(feeds, sums);
        auto run = [&](const std::optional<std::int64_t>& thread, const CodeRange* range) {
            Cursor cursor(stmt);
            int next = 1;
            if (range) {
                cursor.bind(next++, range->moduleId);
                cursor.bind(next++, range->start);
                cursor.bind(next++, range->end);
            } else if (byFile) {
                cursor.bind(next++, query.sourceFileId);
            }
            if (thread)
                cursor.bind(next, *thread);
            while (cursor.next()) {
                const status_t added =
                    adder.add({cursor.int64At(0), cursor.uint64At(1)}, cursor.int64At(2),
                              cursor.typeAt(3) == SQLITE_INTEGER, cursor.int64At(3), cursor.doubleAt(3));
                if (added != TN_OK)
                    return added;
            }
            return cursor.status();
        };
        for (const auto& thread : threads) {
            if (query.groupBy == GB_MODULE || byFile) {
                status = run(thread, nullptr);
            } else {
                for (const CodeRange& range : ranges)
                    if ((status = run(thread, &range)) != TN_OK)
                        break;
            }
            if (status != TN_OK)
                return status;
        }
        return TN_OK;
    }

    // The stored sums of every binary.
    status_t readModuleSums(std::int64_t thread, PlaceSums& sums) const
    {
        const Statement statement(*this, kStoredByModuleSql);
        if (statement.status != TN_OK)
            return statement.status;
        status_t status = TN_OK;
        sqlite3_stmt* const stmt = statement.stmt;
        Adder adder(feeds, sums);
        Cursor cursor(stmt);
        cursor.bind(1, thread);
        while (cursor.next()) {
            const std::string_view blob = cursor.blobAt(2);
            // The writer stores a binary's sums only where it has some: an empty blob is damage.
            if (cursor.typeAt(2) != SQLITE_BLOB || blob.empty() || blob.size() % tnb_1_18::packed::kEntryBytes != 0)
                return TN_INVALID_DATA;
            if ((status = adder.addPacked({cursor.int64At(0), 0}, reinterpret_cast<const unsigned char*>(blob.data()),
                                          blob.size() / tnb_1_18::packed::kEntryBytes)) != TN_OK)
                return status;
        }
        return cursor.status();
    }

    // The parameters of every statement over a block range: the thread, the group (binary or
    // source file), the first and the last block.
    static void bindBlocks(Cursor& cursor, std::int64_t thread, const Piece& piece)
    {
        cursor.bind(1, thread);
        cursor.bind(2, piece.group);
        cursor.bind(3, piece.firstBlock);
        cursor.bind(4, piece.lastBlock);
    }

    // Whether a key can give the block: addresses and line numbers are SQLite integers from 0, so
    // blocks run from 0 to the largest such integer shifted right by the block bits.
    static bool blockFits(std::int64_t block, bool lines)
    {
        const int bits = lines ? tnb_1_18::schema::kLineBlockBits : tnb_1_18::schema::kPlaceBlockBits;
        return block >= 0 && block <= (std::numeric_limits<std::int64_t>::max() >> bits);
    }

    // Narrows the piece's blocks to those that hold stored places; empty when none does. edgeBytes:
    // what its first and its last stored block store, together.
    status_t narrow(std::int64_t thread, bool lines, Piece& piece, bool& empty, double& edgeBytes) const
    {
        empty = true;
        edgeBytes = 0;
        for (const bool last : {false, true}) {
            const Statement statement(*this, lines ? (last ? kLastLineBlockSql : kFirstLineBlockSql)
                                                   : (last ? kLastPlaceBlockSql : kFirstPlaceBlockSql));
            if (statement.status != TN_OK)
                return statement.status;
            Cursor cursor(statement.stmt);
            bindBlocks(cursor, thread, piece);
            if (!cursor.next())
                return cursor.status();
            const std::int64_t block = cursor.int64At(0);
            if (!blockFits(block, lines))
                return TN_INVALID_DATA;
            (last ? piece.lastBlock : piece.firstBlock) = block;
            edgeBytes += cursor.doubleAt(1);
        }
        empty = false;
        return TN_OK;
    }

    // Walks the stored blocks of the piece and hands each place in its key range, with its packed
    // entries, to each(place, entries, count). A block is checked before it counts: a block a key
    // can give, and a blob of one or more whole places in ascending order, each in the block the
    // row names (the writer stores no block without places), that ends with the number of places
    // walked where the format counts them. A block of an older format cut exactly where a place
    // ends cannot be told from a shorter one without asking the samples of every block, which
    // would cost more than reading the block.
    template <class Each> status_t walkBlocks(std::int64_t thread, bool lines, const Piece& piece, Each&& each) const
    {
        const Statement statement(*this, lines ? kStoredLineInFileSql : kStoredByAddressSql);
        if (statement.status != TN_OK)
            return statement.status;
        status_t status = TN_OK;
        sqlite3_stmt* const stmt = statement.stmt;
        const int bits = lines ? tnb_1_18::schema::kLineBlockBits : tnb_1_18::schema::kPlaceBlockBits;
        const bool counted = result.m_database->formatVersion() >= tnb_1_18::schema::kFirstCountedBlocksVersion;
        const std::size_t emptySize = counted ? tnb_1_18::packed::kBlockEndBytes : 0;
        Cursor cursor(stmt);
        bindBlocks(cursor, thread, piece);
        while (cursor.next()) {
            // A block is work enough to poll between two: SQLite steps little for a whole block.
            if (cancel && cancel())
                return TN_CANCELLED;
            const std::string_view blob = cursor.blobAt(2);
            const std::int64_t group = cursor.int64At(0);
            const std::int64_t block = cursor.int64At(1);
            if (cursor.typeAt(2) != SQLITE_BLOB || blob.size() <= emptySize || !blockFits(block, lines))
                return TN_INVALID_DATA;
            tnb_1_18::packed::PlaceReader places(reinterpret_cast<const unsigned char*>(blob.data()), blob.size(),
                                                 counted);
            std::uint64_t key = 0;
            const unsigned char* entries = nullptr;
            std::size_t count = 0;
            while (places.next(key, entries, count)) {
                if (static_cast<std::int64_t>(key >> bits) != block)
                    return TN_INVALID_DATA;
                if (key < piece.firstKey || key > piece.lastKey)
                    continue;
                if ((status = each(Place{group, key}, entries, count)) != TN_OK)
                    return status;
            }
            if (places.damaged())
                return TN_INVALID_DATA;
        }
        return cursor.status();
    }

    // The querying thread's connection keeps more pages than SQLite's default.
    void keepBlockPages() const
    {
        status_t status = TN_OK;
        if (Connection* db = result.connection(status))
            db->keepPages(kQueryingThreadCacheKiB);
    }

    status_t readBlocks(std::int64_t thread, bool lines, const Piece& piece, PlaceSums& sums) const
    {
        Adder adder(feeds, sums);
        return walkBlocks(thread, lines, piece,
                          [&](const Place& place, const unsigned char* entries, std::size_t count) {
                              return adder.addPacked(place, entries, count);
                          });
    }

    // Writes one place's fed entries into the answer at the index take(cell) gives it, when it has
    // any and take answers true: every cell of the place is written, as the arrays may hold
    // anything there, unless cleared says that take gives cells cleared already.
    template <class Take>
    status_t writePlace(GroupedMetricColumns& out, const Place& place, const unsigned char* entries, std::size_t count,
                        Take&& take, bool cleared = false) const
    {
        std::size_t cell = SIZE_MAX;
        return fedEntries(
            feeds, entries, count,
            [&](const std::uint32_t* first, const std::uint32_t* last, const tnb_1_18::packed::Entry& entry) {
                if (cell == SIZE_MAX) {
                    if (!take(cell))
                        return;
                    out.groups[cell] = place.first;
                    out.keys[cell] = place.second;
                    if (!cleared)
                        clearCells(out, cell, cell + 1);
                }
                for (const std::uint32_t* c = first; c != last; ++c)
                    addCell(out.columns[*c], cell, entry.integer, entry.real);
            });
    }

    // The first key of a piece that a place can have, and how many keys it spans: its key range
    // cut to its blocks.
    static std::pair<std::uint64_t, double> keySpan(const Piece& piece, int bits)
    {
        const std::uint64_t first = std::max(piece.firstKey, static_cast<std::uint64_t>(piece.firstBlock) << bits);
        std::uint64_t last = piece.lastKey;
        if (piece.lastBlock < (std::numeric_limits<std::int64_t>::max() >> bits))
            last = std::min(last, (static_cast<std::uint64_t>(piece.lastBlock + 1) << bits) - 1);
        return {first, last >= first ? static_cast<double>(last - first) + 1 : 0.0};
    }

    static constexpr std::size_t kFirstAnswerSize = 1024;

    // Clears the value cells of places [from, to): no sum, and 0.
    static void clearCells(GroupedMetricColumns& out, std::size_t from, std::size_t to)
    {
        for (GroupedMetricColumns::Column& column : out.columns) {
            std::fill(column.present.begin() + std::ptrdiff_t(from), column.present.begin() + std::ptrdiff_t(to), 0);
            if (column.integer)
                std::fill(column.integers.begin() + std::ptrdiff_t(from), column.integers.begin() + std::ptrdiff_t(to),
                          0);
            else
                std::fill(column.reals.begin() + std::ptrdiff_t(from), column.reals.begin() + std::ptrdiff_t(to), 0.0);
        }
    }

    // How many places' cells the in-order read clears ahead of its writes, in one go per column:
    // cheaper than a place's cells one by one, and few enough to still be in the cache when the
    // places come, and to leave the pages of cells never reached untouched.
    static constexpr std::size_t kClearedAhead = 1024;

    // Sizes every array of the answer to count places, leaving new cells as they are.
    static void resizeAnswer(GroupedMetricColumns& out, std::size_t count)
    {
        out.groups.resize(count);
        out.keys.resize(count);
        for (GroupedMetricColumns::Column& column : out.columns) {
            column.present.resize(count);
            if (column.integer)
                column.integers.resize(count);
            else
                column.reals.resize(count);
        }
    }

    // One thread's pieces read one after the other straight into the answer: each place follows
    // the one before, so it is appended as it comes.
    status_t readBlocksInOrder(std::int64_t thread, bool lines, std::span<const Piece> pieces,
                               const std::vector<unsigned char>& integerColumn, GroupedMetricColumns& out) const
    {
        out.columns = typedColumns(integerColumn);
        // The arrays grow to what the places so far foretell for the whole span of keys, so a
        // long answer is copied once or twice instead of at every doubling.
        const int bits = lines ? tnb_1_18::schema::kLineBlockBits : tnb_1_18::schema::kPlaceBlockBits;
        double span = 0, walkedBefore = 0;
        for (const Piece& piece : pieces)
            span += keySpan(piece, bits).second;
        std::uint64_t pieceFirst = 0, key = 0;
        std::size_t size = 0, clearedTo = 0;
        auto take = [&](std::size_t& cell) {
            if (size == out.keys.size()) {
                std::size_t grown = std::max<std::size_t>(kFirstAnswerSize, 2 * size);
                const double walked = walkedBefore + static_cast<double>(key - pieceFirst) + 1;
                if (size >= kFirstAnswerSize && walked > 0 && span > walked) {
                    const double foretold = static_cast<double>(size) * span / walked * 1.125;
                    grown = static_cast<std::size_t>(std::clamp(foretold, static_cast<double>(size + size / 4 + 1),
                                                                static_cast<double>(16 * size)));
                }
                resizeAnswer(out, grown);
            }
            if (size == clearedTo) {
                clearedTo = std::min(out.keys.size(), size + kClearedAhead);
                clearCells(out, size, clearedTo);
            }
            cell = size++;
            return true;
        };
        for (const Piece& piece : pieces) {
            const auto [first, pieceSpan] = keySpan(piece, bits);
            pieceFirst = first;
            const status_t status =
                walkBlocks(thread, lines, piece, [&](const Place& place, const unsigned char* entries, std::size_t count) {
                    key = place.second;
                    return writePlace(out, place, entries, count, take, true);
                });
            walkedBefore += pieceSpan;
            if (status != TN_OK)
                return status;
        }
        resizeAnswer(out, size);
        return TN_OK;
    }

    // The pieces read side by side straight into the answer's arrays: pieces follow one another in
    // key order and never share a place, so a first pass counts each piece's places and a second
    // writes them at the piece's offset, every array sized once and filled by the threads. For a
    // span that stores much: it reads every block twice, but needs no memory besides the answer.
    status_t countAndReadBlocksInParallel(std::int64_t thread, bool lines, const std::vector<Piece>& pieces,
                                  const std::vector<unsigned char>& integerColumn, GroupedMetricColumns& out) const
    {
        // The pieces are of equal blocks (Result::readSideBySide deals them out).
        std::vector<std::size_t> counts(pieces.size(), 0);
        const status_t status = result.readSideBySide(pieces.size(), [&](std::size_t i) {
            return walkBlocks(thread, lines, pieces[i],
                              [&](const Place&, const unsigned char* entries, std::size_t count) {
                                  counts[i] += fedAtAll(feeds, entries, count);
                                  return TN_OK;
                              });
        });
        if (status != TN_OK)
            return status;
        std::vector<std::size_t> offsets(pieces.size() + 1, 0);
        for (std::size_t i = 0; i < pieces.size(); ++i)
            offsets[i + 1] = offsets[i] + counts[i];
        out.columns = typedColumns(integerColumn);
        resizeAnswer(out, offsets.back());
        return result.readSideBySide(pieces.size(), [&](std::size_t i) {
            std::size_t at = offsets[i];
            bool overflow = false;
            auto take = [&](std::size_t& cell) {
                if (at == offsets[i + 1]) {
                    overflow = true;
                    return false;
                }
                cell = at++;
                return true;
            };
            const status_t written =
                walkBlocks(thread, lines, pieces[i], [&](const Place& place, const unsigned char* entries,
                                                         std::size_t count) {
                    return writePlace(out, place, entries, count, take);
                });
            // The file is read-only, so both passes see the same places; anything else is damage.
            return written == TN_OK && (overflow || at != offsets[i + 1]) ? TN_INVALID_DATA : written;
        });
    }

    // The pieces read side by side, each into an answer of its own, then copied into the
    // answer's arrays side by side at their offsets: pieces follow one another in key order and
    // never share a place. For a span of moderate size: every block is read once, and the
    // pieces' answers are small enough to come from memory already in use.
    status_t readBlocksInParallel(std::int64_t thread, bool lines, const std::vector<Piece>& pieces,
                                  const std::vector<unsigned char>& integerColumn, GroupedMetricColumns& out) const
    {
        std::vector<GroupedMetricColumns> parts(pieces.size());
        const status_t status = result.readSideBySide(pieces.size(), [&](std::size_t i) {
            return readBlocksInOrder(thread, lines, std::span<const Piece>(&pieces[i], 1), integerColumn, parts[i]);
        });
        if (status != TN_OK)
            return status;
        std::vector<std::size_t> offsets(pieces.size() + 1, 0);
        for (std::size_t i = 0; i < pieces.size(); ++i)
            offsets[i + 1] = offsets[i] + parts[i].keys.size();
        out.columns = typedColumns(integerColumn);
        resizeAnswer(out, offsets.back());
        tbb::parallel_for(std::size_t(0), pieces.size(), [&](std::size_t i) {
            GroupedMetricColumns& part = parts[i];
            const std::size_t at = offsets[i];
            std::copy(part.groups.begin(), part.groups.end(), out.groups.begin() + std::ptrdiff_t(at));
            std::copy(part.keys.begin(), part.keys.end(), out.keys.begin() + std::ptrdiff_t(at));
            for (std::size_t c = 0; c < out.columns.size(); ++c) {
                GroupedMetricColumns::Column& to = out.columns[c];
                const GroupedMetricColumns::Column& from = part.columns[c];
                std::copy(from.present.begin(), from.present.end(), to.present.begin() + std::ptrdiff_t(at));
                if (to.integer)
                    std::copy(from.integers.begin(), from.integers.end(), to.integers.begin() + std::ptrdiff_t(at));
                else
                    std::copy(from.reals.begin(), from.reals.end(), to.reals.begin() + std::ptrdiff_t(at));
            }
            part = GroupedMetricColumns{};
        });
        return TN_OK;
    }

    // The lines of code ranges: each range's stored instruction sums put on the lines of their
    // instructions, both read in address order.
    status_t readLinesOfRanges(std::int64_t thread, const std::vector<CodeRange>& ranges, PlaceSums& sums) const
    {
        Adder adder(feeds, sums);
        for (const CodeRange& range : ranges) {
            struct Line {
                std::uint64_t rva;
                Place line;
            };
            std::vector<Line> lines;
            {
                const Statement statement(*this, kLinesOfRangeSql);
                if (statement.status != TN_OK)
                    return statement.status;
                Cursor cursor(statement.stmt);
                cursor.bind(1, range.moduleId);
                cursor.bind(2, range.start);
                cursor.bind(3, range.end);
                while (cursor.next())
                    lines.push_back({cursor.uint64At(0), {cursor.int64At(1), cursor.uint64At(2)}});
                if (cursor.status() != TN_OK)
                    return cursor.status();
            }
            std::size_t at = 0;
            const status_t status = walkBlocks(
                thread, false, addressPiece(range),
                [&](const Place& place, const unsigned char* entries, std::size_t count) {
                    while (at < lines.size() && lines[at].rva < place.second)
                        ++at;
                    if (at == lines.size() || lines[at].rva != place.second)
                        return TN_OK; // an instruction without a line
                    return adder.addPacked(lines[at].line, entries, count);
                });
            if (status != TN_OK)
                return status;
        }
        return TN_OK;
    }

    static Piece addressPiece(const CodeRange& range)
    {
        return {range.moduleId, range.start, range.end - 1,
                static_cast<std::int64_t>(range.start >> tnb_1_18::schema::kPlaceBlockBits),
                static_cast<std::int64_t>((range.end - 1) >> tnb_1_18::schema::kPlaceBlockBits)};
    }

    // Whether a sample that the query would add up lies where it looks: in its code ranges (at an
    // instruction with a line, for lines), or at the lines of its file. Asked when the stored sums
    // answer nothing: the writer stores the sums of every sampled place, so samples there mean the
    // rows of their sums are gone. The query's metrics and threads are sought in the index, so a
    // filter that matches none of the samples costs seeks per sampled place, not a read of every
    // sample.
    status_t sampledBehind(const MetricQuery& query, const std::vector<CodeRange>& ranges, bool& found) const
    {
        found = false;
        std::vector<std::int64_t> threads = query.threadIds;
        std::sort(threads.begin(), threads.end());
        threads.erase(std::unique(threads.begin(), threads.end()), threads.end());
        const Statement next(*this, kNextSampleSql);
        if (next.status != TN_OK)
            return next.status;
        const bool byFile = query.groupBy == GB_LINE && query.ranges.empty();
        const bool lines = query.groupBy == GB_LINE;
        const Statement places(*this, byFile ? kInstructionsOfFileSql : kHasLineAtSql);
        if (places.status != TN_OK)
            return places.status;
        // Seeks cost a sampled place each; where they would be many (a span sampled at nearly
        // every instruction) one walk over the samples is cheaper, so past a budget the rest of
        // the question is asked that way.
        SeekBudget budget;
        if (byFile) {
            Cursor instruction(places.stmt);
            instruction.bind(1, query.sourceFileId);
            while (!found && instruction.next()) {
                if (budget.spent())
                    return sampledLineOfFile(query.sourceFileId, threads, found);
                const std::uint64_t rva = instruction.uint64At(1);
                std::optional<std::uint64_t> at;
                const status_t status =
                    firstSample(next.stmt, instruction.int64At(0), rva, rva + 1, threads, budget, at);
                if (status != TN_OK)
                    return status;
                found = at.has_value();
            }
            return instruction.status();
        }
        for (const CodeRange& range : ranges) {
            for (std::uint64_t from = range.start; !found && from < range.end;) {
                std::optional<std::uint64_t> at;
                status_t status = firstSample(next.stmt, range.moduleId, from, range.end, threads, budget, at);
                if (status != TN_OK || !at)
                    return status;
                if (!lines) {
                    found = true;
                    break;
                }
                Cursor hasLine(places.stmt);
                hasLine.bind(1, range.moduleId);
                hasLine.bind(2, *at);
                found = hasLine.next() && hasLine.int64At(0) != 0;
                if ((status = hasLine.status()) != TN_OK)
                    return status;
                from = *at + 1;
            }
            if (found)
                break;
        }
        return TN_OK;
    }

    // The seeks one empty-answer check may take before it walks the samples instead: a few
    // milliseconds' worth, far more than a function sampled at a few hundred places needs.
    struct SeekBudget {
        static constexpr std::size_t kSeeks = 4096;
        std::size_t used = 0;
        bool spent() { return ++used > kSeeks; }
    };

    // The ids as a JSON array, as the walking statements take their lists.
    static std::wstring jsonIds(const std::vector<std::int64_t>& ids)
    {
        std::wstring json = L"[";
        for (std::int64_t id : ids)
            json += (json.size() > 1 ? L"," : L"") + std::to_wstring(id);
        return json + L"]";
    }

    void bindFilters(Cursor& cursor, int metricsAt, const std::vector<std::int64_t>& threads) const
    {
        cursor.bind(metricsAt, jsonIds(feeds.leafIds()));
        if (threads.empty())
            cursor.bindNull(metricsAt + 1);
        else
            cursor.bind(metricsAt + 1, jsonIds(threads));
    }

    // Whether a sample of the query's metrics and threads lies at an instruction of the file
    // that has a line, by one walk over the samples of the file's modules.
    status_t sampledLineOfFile(std::int64_t sourceFileId, const std::vector<std::int64_t>& threads,
                               bool& found) const
    {
        found = false;
        const Statement walk(*this, kSampledLineOfFileSql);
        if (walk.status != TN_OK)
            return walk.status;
        Cursor cursor(walk.stmt);
        cursor.bind(1, sourceFileId);
        bindFilters(cursor, 2, threads);
        found = cursor.next() && cursor.int64At(0) != 0;
        return cursor.status();
    }

    // The first address in [start, end) of the module that holds a sample of a metric the query
    // adds up and, unless threads (ascending) is empty, of one of its threads; none in at when no
    // address does. Walks the samples_by_place index (address, metric, thread) by seeks: from a
    // sample that does not count, on to the next metric or thread that could, or the next address;
    // once the budget is spent, the rest of the span in one walk over its samples.
    status_t firstSample(sqlite3_stmt* next, std::int64_t module, std::uint64_t start, std::uint64_t end,
                         const std::vector<std::int64_t>& threads, SeekBudget& budget,
                         std::optional<std::uint64_t>& at) const
    {
        at.reset();
        const std::vector<std::int64_t>& metrics = feeds.leafIds();
        if (metrics.empty() || start >= end)
            return TN_OK;
        const std::int64_t firstThread = threads.empty() ? std::numeric_limits<std::int64_t>::min() : threads.front();
        std::uint64_t rva = start;
        std::int64_t metric = metrics.front(), thread = firstThread;
        for (;;) {
            if (budget.spent())
                return firstSampleByWalk(module, rva, end, threads, at);
            Cursor cursor(next);
            cursor.bind(1, module);
            cursor.bind(2, rva);
            cursor.bind(3, metric);
            cursor.bind(4, thread);
            cursor.bind(5, end);
            if (!cursor.next())
                return cursor.status();
            const std::uint64_t sampleRva = cursor.uint64At(0);
            const std::int64_t sampleMetric = cursor.int64At(1), sampleThread = cursor.int64At(2);
            auto m = std::lower_bound(metrics.begin(), metrics.end(), sampleMetric);
            if (m != metrics.end() && *m == sampleMetric) {
                const auto t = std::lower_bound(threads.begin(), threads.end(), sampleThread);
                if (threads.empty() || (t != threads.end() && *t == sampleThread)) {
                    at = sampleRva;
                    return TN_OK;
                }
                if (t != threads.end()) {
                    rva = sampleRva;
                    metric = sampleMetric;
                    thread = *t;
                    continue;
                }
                ++m;
            }
            // Addresses lie below 2^63 (their column is a signed integer), so the next one fits.
            rva = m != metrics.end() ? sampleRva : sampleRva + 1;
            metric = m != metrics.end() ? *m : metrics.front();
            thread = firstThread;
        }
    }

    status_t firstSampleByWalk(std::int64_t module, std::uint64_t start, std::uint64_t end,
                               const std::vector<std::int64_t>& threads, std::optional<std::uint64_t>& at) const
    {
        const Statement walk(*this, kFirstSampleInSpanSql);
        if (walk.status != TN_OK)
            return walk.status;
        Cursor cursor(walk.stmt);
        cursor.bind(1, module);
        cursor.bind(2, start);
        cursor.bind(3, end);
        bindFilters(cursor, 4, threads);
        if (cursor.next())
            at = cursor.uint64At(0);
        return cursor.status();
    }

    // How the pieces of a query are read, and what decides it.
    struct Plan {
        double bytes = 0;     // what the spans of more than a few blocks are reckoned to store
        bool counted = false; // some span is long enough to be counted first
    };

    // The piece's stored blocks cut into pieces that can be read side by side, a few per worker
    // thread for an even load. A span of kCountFirstFromBlocks or more (a whole binary, say) is
    // cut into pieces of kLeastCountedBlocks or more and counted first; a shorter one of more
    // than a few blocks is cut by what it is reckoned to store, none smaller than kLeastBlocks and
    // kLeastPieceBytes; a span of a few blocks is read as it is. Long spans are first narrowed
    // to the blocks that hold anything.
    status_t split(std::int64_t thread, bool lines, Piece whole, std::vector<Piece>& out, Plan& plan) const
    {
        std::int64_t count = 1;
        if (whole.lastBlock - whole.firstBlock >= 2 * kLeastBlocks - 1) {
            bool empty = true;
            double edgeBytes = 0;
            const status_t status = narrow(thread, lines, whole, empty, edgeBytes);
            if (status != TN_OK || empty)
                return status;
            const std::int64_t blocks = whole.lastBlock - whole.firstBlock + 1;
            const std::int64_t most = std::max<std::int64_t>(1, 4 * tbb::this_task_arena::max_concurrency());
            if (blocks >= kCountFirstFromBlocks) {
                // Asking what so long a span stores would read a page per block.
                plan.counted = true;
                count = std::clamp<std::int64_t>(blocks / kLeastCountedBlocks, 1, most);
            } else if (blocks >= 2 * kLeastBlocks) {
                // Reckoned from the span's ends: asking what every block stores would cost a
                // statement that steps through them all.
                const double stored = edgeBytes / 2 * static_cast<double>(blocks);
                plan.bytes += stored;
                count = std::clamp<std::int64_t>(
                    std::min(blocks / kLeastBlocks, static_cast<std::int64_t>(stored / kLeastPieceBytes)), 1, most);
            }
        }
        // Blocks lie in [0, 2^63) (see blockFits), so their span fits, and each piece's start is
        // reckoned without a product that could pass it.
        const std::int64_t blocks = whole.lastBlock - whole.firstBlock + 1;
        const auto startOf = [&](std::int64_t i) {
            return whole.firstBlock + blocks / count * i + blocks % count * i / count;
        };
        for (std::int64_t i = 0; i < count; ++i) {
            Piece piece = whole;
            piece.firstBlock = startOf(i);
            piece.lastBlock = startOf(i + 1) - 1;
            out.push_back(piece);
        }
        return TN_OK;
    }
};

status_t Result::queryMetrics(const MetricQuery& query, GroupedMetricColumns& out, const cancel_check_t& cancel) const
{
    out = GroupedMetricColumns{};
    out.groupBy = query.groupBy;
    // The value columns, in their order.
    std::vector<const Metric*> columns;
    if (query.metricIds.empty()) {
        for (const Metric& m : m_metrics)
            if (m.isLeaf())
                columns.push_back(&m);
    } else {
        for (std::int64_t id : query.metricIds) {
            const Metric* m = findMetricById(id);
            if (!m)
                return TN_NOT_FOUND;
            columns.push_back(m);
        }
    }
    const std::size_t width = columns.size();
    const MetricFeeds feeds = metricFeeds(m_metrics, columns);
    std::vector<unsigned char> integerColumn(width);
    for (std::size_t c = 0; c < width; ++c)
        integerColumn[c] = columns[c]->valueType == VT_INTEGER;

    const std::vector<CodeRange> ranges = normalizedRanges(query.ranges);
    const bool byFile = query.groupBy == GB_LINE && query.ranges.empty();
    if ((query.groupBy == GB_ADDRESS && ranges.empty()) || (byFile && query.sourceFileId == 0) ||
        (query.groupBy != GB_ADDRESS && query.groupBy != GB_LINE && query.groupBy != GB_MODULE))
        return TN_INVALID_ARGUMENT;
    out.metricIds.reserve(width);
    for (const Metric* m : columns)
        out.metricIds.push_back(m->id);
    // A check that fires already stops here: a short query may end before SQLite's first poll.
    if (cancel && cancel())
        return TN_CANCELLED;

    std::vector<std::optional<std::int64_t>> threads;
    for (std::int64_t id : query.threadIds)
        threads.emplace_back(id);
    if (threads.empty())
        threads.emplace_back();
    const SumsReader reader{*this, feeds, cancel};
    PlaceSums sums(integerColumn);
    status_t status = TN_OK;
    if (m_database->formatVersion() < tnb_1_18::schema::kFirstStoredSumsVersion) {
        if ((status = reader.scanSamples(query, ranges, threads, sums)) != TN_OK)
            return status;
        sums.finish(out);
        return TN_OK;
    }

    // Everything but the pieces read side by side is read on this thread, whose connection keeps
    // more pages than SQLite's default.
    reader.keepBlockPages();

    // Stored sums hold every thread under thread 0 and each thread under its id (from 1).
    std::vector<std::int64_t> storedThreads;
    for (const auto& thread : threads)
        if (!thread || *thread > 0)
            storedThreads.push_back(thread ? *thread : 0);

    // Instructions of code ranges and lines of a file are read by block; one thread's large query
    // is split into pieces read side by side.
    std::vector<SumsReader::Piece> pieces;
    SumsReader::Plan plan;
    const SumsReader::Piece wholeFile{query.sourceFileId, 0, std::numeric_limits<std::uint64_t>::max(), 0,
                                      std::numeric_limits<std::int64_t>::max()};
    if (storedThreads.size() == 1 && (query.groupBy == GB_ADDRESS || byFile)) {
        if (byFile)
            status = reader.split(storedThreads.front(), true, wholeFile, pieces, plan);
        for (std::size_t r = 0; r < ranges.size() && status == TN_OK && !byFile; ++r)
            status = reader.split(storedThreads.front(), false, SumsReader::addressPiece(ranges[r]), pieces, plan);
        if (status != TN_OK)
            return status;
    } else if (query.groupBy == GB_ADDRESS) {
        for (const CodeRange& range : ranges)
            pieces.push_back(SumsReader::addressPiece(range));
    } else if (byFile) {
        pieces.push_back(wholeFile);
    }
    if (storedThreads.size() == 1 && !pieces.empty()) {
        // Several short ranges (a function with a few cold parts, say) are not worth the hand-over.
        if (pieces.size() > 1 && plan.counted)
            status = reader.countAndReadBlocksInParallel(storedThreads.front(), byFile, pieces, integerColumn, out);
        else if (pieces.size() > 1 && plan.bytes >= SumsReader::kParallelFromBytes)
            status = reader.readBlocksInParallel(storedThreads.front(), byFile, pieces, integerColumn, out);
        else
            status = reader.readBlocksInOrder(storedThreads.front(), byFile, pieces, integerColumn, out);
    } else {
        // The rest add into sums that find each place again: several threads add into the same
        // places, and the lines of code ranges do not come in line order.
        for (std::size_t t = 0; t < storedThreads.size() && status == TN_OK; ++t) {
            if (query.groupBy == GB_MODULE)
                status = reader.readModuleSums(storedThreads[t], sums);
            else if (query.groupBy == GB_LINE && !byFile)
                status = reader.readLinesOfRanges(storedThreads[t], ranges, sums);
            else
                for (const SumsReader::Piece& piece : pieces)
                    if ((status = reader.readBlocks(storedThreads[t], byFile, piece, sums)) != TN_OK)
                        break;
        }
        if (status == TN_OK)
            sums.finish(out);
    }
    // Nothing stored where samples lie is damage, not a place without samples. (The sums of
    // binaries are left out: their samples are not kept by place, so asking would read them all.)
    if (status == TN_OK && out.keys.empty() && query.groupBy != GB_MODULE) {
        bool sampled = false;
        status = reader.sampledBehind(query, ranges, sampled);
        if (status == TN_OK && sampled)
            status = TN_INVALID_DATA;
    }
    // A failed read leaves no part of an answer behind.
    if (status != TN_OK) {
        out = GroupedMetricColumns{};
        out.groupBy = query.groupBy;
    }
    return status;
}

status_t Result::queryMetrics(const MetricQuery& query, GroupedMetrics& out, const cancel_check_t& cancel) const
{
    out = GroupedMetrics{};
    out.groupBy = query.groupBy;
    GroupedMetricTable table;
    const status_t status = queryMetrics(query, table, cancel);
    if (status != TN_OK)
        return status;
    const std::size_t width = table.metricIds.size();
    out.metricIds = std::move(table.metricIds);
    out.rows.resize(table.places.size());
    for (std::size_t i = 0; i < table.places.size(); ++i) {
        MetricRow& row = out.rows[i];
        row.group = table.places[i].group;
        row.key = table.places[i].key;
        const auto first = table.values.begin() + static_cast<std::ptrdiff_t>(i * width);
        row.values.assign(std::make_move_iterator(first),
                          std::make_move_iterator(first + static_cast<std::ptrdiff_t>(width)));
    }
    return TN_OK;
}

status_t Result::queryMetrics(const MetricQuery& query, GroupedMetricTable& out, const cancel_check_t& cancel) const
{
    out = GroupedMetricTable{};
    out.groupBy = query.groupBy;
    GroupedMetricColumns sums;
    const status_t status = queryMetrics(query, sums, cancel);
    if (status != TN_OK)
        return status;
    const std::size_t width = sums.columns.size();
    const std::size_t count = sums.keys.size();
    out.metricIds = std::move(sums.metricIds);
    out.places.resize(count);
    out.values.resize(count * width);
    for (std::size_t i = 0; i < count; ++i) {
        out.places[i] = {sums.groups[i], sums.keys[i]};
        for (std::size_t c = 0; c < width; ++c) {
            const GroupedMetricColumns::Column& column = sums.columns[c];
            if (!column.present[i])
                continue;
            out.values[i * width + c] = column.integer
                                            ? olmix2::variant_t(static_cast<unsigned long long>(column.integers[i]))
                                            : olmix2::variant_t(column.reals[i]);
        }
    }
    return TN_OK;
}

const MetricRow* GroupedMetrics::find(std::int64_t group, std::uint64_t key) const
{
    auto it = std::lower_bound(rows.begin(), rows.end(), std::make_pair(group, key),
                               [](const MetricRow& row, const std::pair<std::int64_t, std::uint64_t>& place) {
                                   return std::make_pair(row.group, row.key) < place;
                               });
    return it != rows.end() && it->group == group && it->key == key ? &*it : nullptr;
}

} // namespace tarn_1_18
