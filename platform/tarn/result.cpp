#include "tarn/result.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <unordered_map>

#include "sova/strings.h"
#include "tarn/sqlite_util.h"

namespace tarn_1_18 {

using tnb_1_18::detail::CancelScope;
using tnb_1_18::detail::Connection;
using tnb_1_18::detail::Cursor;

namespace {

const char* const kDisplayNameSql = "SELECT value FROM meta WHERE key = 'display_name'";
const char* const kMetricsSql = "SELECT id, parent_id, name, display_name, header_type, value_type, color "
                                "FROM metrics ORDER BY position, id";
const char* const kModulesSql = "SELECT id, name, path FROM modules ORDER BY id";
const char* const kSourceFilesSql = "SELECT id, name, path, text IS NOT NULL FROM source_files ORDER BY id";
const char* const kThreadsSql = "SELECT id, os_id, name FROM threads ORDER BY id";
const char* const kSourceTextSql = "SELECT text FROM source_files WHERE id = ?1";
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
const char* const kInstructionsSql =
    "SELECT module_id, rva, size, text, label, jump_target, source_file_id, line FROM instructions "
    "WHERE module_id = ?1 AND rva >= ?2 AND rva < ?3 ORDER BY rva";

// The grouped queries answer (group, key, metric id, sum) rows; a NULL thread parameter means all
// threads. Each is one GROUP BY over the samples_by_place index.
const char* const kByAddressSql =
    "SELECT module_id, insn_rva, metric_id, SUM(value) FROM samples "
    "WHERE module_id = ?1 AND insn_rva >= ?2 AND insn_rva < ?3 AND (?4 IS NULL OR thread_id = ?4) "
    "GROUP BY insn_rva, metric_id";
const char* const kLineInRangeSql =
    "SELECT i.source_file_id, i.line, s.metric_id, SUM(s.value) "
    "FROM samples s JOIN instructions i ON i.module_id = s.module_id AND i.rva = s.insn_rva "
    "WHERE s.module_id = ?1 AND s.insn_rva >= ?2 AND s.insn_rva < ?3 AND (?4 IS NULL OR s.thread_id = ?4) "
    "AND i.source_file_id IS NOT NULL AND i.line IS NOT NULL "
    "GROUP BY i.source_file_id, i.line, s.metric_id";
const char* const kLineInFileSql =
    "SELECT i.source_file_id, i.line, s.metric_id, SUM(s.value) "
    "FROM instructions i JOIN samples s ON s.module_id = i.module_id AND s.insn_rva = i.rva "
    "WHERE i.source_file_id = ?1 AND i.line IS NOT NULL AND (?2 IS NULL OR s.thread_id = ?2) "
    "GROUP BY i.line, s.metric_id";
const char* const kByModuleSql = "SELECT module_id, 0, metric_id, SUM(value) FROM samples "
                                 "WHERE (?1 IS NULL OR thread_id = ?1) GROUP BY module_id, metric_id";

template <class T> const T* findById(const std::vector<T>& items, std::int64_t id)
{
    auto it =
        std::lower_bound(items.begin(), items.end(), id, [](const T& item, std::int64_t v) { return item.id < v; });
    return it != items.end() && it->id == id ? &*it : nullptr;
}

void bindThread(Cursor& cursor, int index, const std::optional<std::int64_t>& thread)
{
    if (thread)
        cursor.bind(index, *thread);
    else
        cursor.bindNull(index);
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

struct Sum {
    bool set = false;
    std::int64_t integer = 0;
    double real = 0;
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
    text.clear();
    const SourceFile* file = findSourceFile(sourceFileId);
    if (!file || !file->hasText)
        return TN_NOT_FOUND;
    Connection* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    const status_t status = prepare(kSourceTextSql, {}, db, stmt);
    if (status != TN_OK)
        return status;
    Cursor cursor(stmt);
    cursor.bind(1, sourceFileId);
    if (cursor.next())
        text = cursor.textAt(0);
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

status_t Result::getInstructions(const CodeRange& range, std::vector<Instruction>& out,
                                 const cancel_check_t& cancel) const
{
    out.clear();
    Connection* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    status_t status = prepare(kInstructionsSql, cancel, db, stmt);
    if (status != TN_OK)
        return status;
    CancelScope scope(db->handle(), cancel);
    Cursor cursor(stmt);
    cursor.bind(1, range.moduleId);
    cursor.bind(2, range.start);
    cursor.bind(3, range.end);
    while (cursor.next()) {
        Instruction insn;
        insn.moduleId = cursor.int64At(0);
        insn.rva = cursor.uint64At(1);
        insn.size = static_cast<std::uint32_t>(cursor.int64At(2));
        insn.text = cursor.textAt(3);
        insn.label = cursor.textAt(4);
        if (!cursor.isNull(5))
            insn.jumpTarget = cursor.uint64At(5);
        insn.sourceFileId = cursor.isNull(6) ? 0 : cursor.int64At(6);
        insn.line = cursor.isNull(7) ? 0 : cursor.uint64At(7);
        out.push_back(std::move(insn));
    }
    if (cursor.status() != TN_OK)
        out.clear();
    return cursor.status();
}

status_t Result::queryMetrics(const MetricQuery& query, GroupedMetrics& out, const cancel_check_t& cancel) const
{
    out = GroupedMetrics{};
    out.groupBy = query.groupBy;

    // Which columns each leaf metric's samples feed: a column of a parent metric sums its leaves.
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
    std::unordered_map<std::int64_t, std::vector<std::size_t>> feeds;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        std::vector<const Metric*> pending{columns[c]};
        while (!pending.empty()) {
            const Metric* m = pending.back();
            pending.pop_back();
            if (m->isLeaf())
                feeds[m->id].push_back(c);
            for (std::size_t child : m->children)
                pending.push_back(&m_metrics[child]);
        }
    }

    const std::vector<CodeRange> ranges = normalizedRanges(query.ranges);
    const bool byFile = query.groupBy == GB_LINE && query.ranges.empty();
    if ((query.groupBy == GB_ADDRESS && ranges.empty()) || (byFile && query.sourceFileId == 0) ||
        (query.groupBy != GB_ADDRESS && query.groupBy != GB_LINE && query.groupBy != GB_MODULE))
        return TN_INVALID_ARGUMENT;

    const char* sql = query.groupBy == GB_ADDRESS  ? kByAddressSql
                      : query.groupBy == GB_MODULE ? kByModuleSql
                      : byFile                     ? kLineInFileSql
                                                   : kLineInRangeSql;
    Connection* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    status_t status = prepare(sql, cancel, db, stmt);
    if (status != TN_OK)
        return status;
    CancelScope scope(db->handle(), cancel);

    std::vector<std::optional<std::int64_t>> threads;
    for (std::int64_t id : query.threadIds)
        threads.emplace_back(id);
    if (threads.empty())
        threads.emplace_back();
    // Several ranges or threads can meet in one row (lines, modules): sum them by key. The SQL rows
    // of one run come ordered by place, one per metric, so consecutive rows mostly share their
    // place: only a change of place looks the place up.
    using Place = std::pair<std::int64_t, std::uint64_t>;
    struct PlaceHash {
        std::size_t operator()(const Place& p) const noexcept
        {
            return std::hash<std::int64_t>()(p.first) * 31u ^ std::hash<std::uint64_t>()(p.second);
        }
    };
    std::vector<std::pair<Place, std::vector<Sum>>> sums;
    std::unordered_map<Place, std::size_t, PlaceHash> placeIndex;
    std::size_t current = 0;
    Place currentPlace{};
    bool haveCurrent = false;
    auto run = [&](const std::optional<std::int64_t>& thread, const CodeRange* range) {
        Cursor cursor(stmt);
        int threadParam = 1;
        if (range) {
            cursor.bind(1, range->moduleId);
            cursor.bind(2, range->start);
            cursor.bind(3, range->end);
            threadParam = 4;
        } else if (byFile) {
            cursor.bind(1, query.sourceFileId);
            threadParam = 2;
        }
        bindThread(cursor, threadParam, thread);
        while (cursor.next()) {
            auto fed = feeds.find(cursor.int64At(2));
            if (fed == feeds.end())
                continue;
            const Place place{cursor.int64At(0), cursor.uint64At(1)};
            if (!haveCurrent || place != currentPlace) {
                const auto [it, added] = placeIndex.try_emplace(place, sums.size());
                if (added)
                    sums.emplace_back(place, std::vector<Sum>(columns.size()));
                current = it->second;
                currentPlace = place;
                haveCurrent = true;
            }
            auto& row = sums[current].second;
            for (std::size_t c : fed->second) {
                row[c].set = true;
                if (columns[c]->valueType == VT_INTEGER)
                    row[c].integer += cursor.int64At(3);
                else
                    row[c].real += cursor.doubleAt(3);
            }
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

    for (const Metric* m : columns)
        out.metricIds.push_back(m->id);
    // Rows ascend by place; runs over several ranges or threads may have added places out of order.
    if (!std::is_sorted(sums.begin(), sums.end(), [](const auto& a, const auto& b) { return a.first < b.first; }))
        std::sort(sums.begin(), sums.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out.rows.reserve(sums.size());
    for (auto& [place, values] : sums) {
        MetricRow row{place.first, place.second, {}};
        row.values.resize(columns.size());
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (!values[c].set)
                continue;
            if (columns[c]->valueType == VT_INTEGER)
                row.values[c] = olmix2::variant_t(static_cast<unsigned long long>(values[c].integer));
            else
                row.values[c] = olmix2::variant_t(values[c].real);
        }
        out.rows.push_back(std::move(row));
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
