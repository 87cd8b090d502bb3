// The record-set provider: metric queries over one result, or over two merged by key.
#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include "quor/factory.h"
#include "quor/table.h"
#include "quor/targets_impl.h"
#include "tarn/result.h"
#include "tarn/sum_arithmetic.h"

namespace quor4_2 {

using namespace tarn_1_18;

namespace {

struct MetricColumn {
    std::wstring path;
    field_type_t type = FT_UNKNOWN;
    std::int64_t ids[2] = {0, 0}; // per result; 0 when that result lacks the metric
};

struct Condition {
    std::wstring field;
    olmix2::variant_t value;
};

const wchar_t* defaultKey(const std::wstring& level)
{
    if (level == kInstructionLevel)
        return L"rva";
    if (level == kSourceLineLevel)
        return L"line";
    if (level == kModuleLevel)
        return L"bin_name";
    return nullptr;
}

const std::wstring kModuleId = kModuleLevel;
const std::wstring kModuleName = std::wstring(kModuleLevel) + L".bin_name";
const std::wstring kSourceId = kSourceFileLevel;
const std::wstring kSourcePath = std::wstring(kSourceFileLevel) + L".path";
const std::wstring kSourceName = std::wstring(kSourceFileLevel) + L".name";

class RecordSetProvider;

class Query : public olmix2::ref_counter_t<IRecordSetQuery> {
public:
    explicit Query(olmix2::sptr_t<const RecordSetProvider> provider) : m_provider(std::move(provider)) {}

    int setDataPath(const wchar_t* path) override
    {
        m_dataPath = path ? path : L"";
        if (m_dataPath.empty())
            return QR_OK;
        detail::CallsitePath parsed;
        return detail::parseCallsitePath(m_dataPath, parsed);
    }

    int addLevel(olmix2::sptr_t<IQueryLevel>& level, const wchar_t* path, int flags) override;
    int createFilter(olmix2::sptr_t<IQueryFilter>& filter, const wchar_t* name) override;
    int execute(olmix2::sptr_t<IRecordSet>& out, olmix2::sptr_t<IProgress> progress, bool flag) override;

    // Written through the level and filter objects while the query is being put together, on the
    // thread that builds it.
    std::wstring m_level;
    std::wstring m_keyField;
    std::vector<Condition> m_conditions;
    std::wstring m_filterName;

private:
    struct Selection {
        bool impossible = false; // a condition names nothing in this result
        std::optional<std::int64_t> moduleId;
        std::optional<std::int64_t> sourceFileId;
    };
    int select(std::size_t resultIndex, Selection& out) const;
    int runOne(std::size_t resultIndex, const cancel_check_t& cancel, GroupedMetricColumns& out, bool& empty,
               std::optional<std::int64_t>& keepFile, std::optional<std::int64_t>& keepModule) const;

    olmix2::sptr_t<const RecordSetProvider> m_provider;
    std::wstring m_dataPath;
};

class RecordSetProvider : public olmix2::ref_counter_t<IRecordSetProvider> {
public:
    RecordSetProvider(const tn_profile_query& query, const Result* first, const Result* second)
    {
        m_results[0] = first;
        m_results[1] = second;
        auto add = [this](const Metric& metric, std::size_t r) {
            for (MetricColumn& column : m_metrics) {
                if (column.path == metric.path) {
                    column.ids[r] = metric.id;
                    return;
                }
            }
            MetricColumn column{metric.path, fieldTypeOfHeader(metric.headerType), {0, 0}};
            column.ids[r] = metric.id;
            m_metrics.push_back(column);
        };
        if (query.getMetricPaths().empty()) {
            for (std::size_t r = 0; r < resultCount(); ++r)
                for (const Metric& metric : m_results[r]->getMetrics())
                    add(metric, r);
        } else {
            // A viewpoint may name metrics a result lacks: those give no field, or an empty one
            // for the result that lacks it.
            for (const std::wstring& path : query.getMetricPaths())
                for (std::size_t r = 0; r < resultCount(); ++r)
                    if (const Metric* metric = m_results[r]->findMetric(path))
                        add(*metric, r);
        }
    }

    int createQuery(olmix2::sptr_t<IRecordSetQuery>& query, const wchar_t* /*name*/) override
    {
        query = new Query(olmix2::sptr_t<const RecordSetProvider>(this));
        return QR_OK;
    }

    std::size_t resultCount() const { return m_results[1] ? 2 : 1; }
    const Result* result(std::size_t index) const { return m_results[index]; }
    const std::vector<MetricColumn>& metrics() const { return m_metrics; }

    // The scope of a data path in one result, none where the path names nothing there. Resolved
    // once per path: a result does not change, and every query of a view asks the same path.
    int scopeOfPath(std::size_t resultIndex, const std::wstring& path, const cancel_check_t& cancel,
                    std::optional<detail::Scope>& out) const
    {
        out.reset();
        {
            std::lock_guard<std::mutex> lock(m_scopeLock);
            const auto it = m_scopes.find({resultIndex, path});
            if (it != m_scopes.end()) {
                out = it->second;
                return QR_OK;
            }
        }
        detail::CallsitePath parsed;
        detail::TargetInfo info;
        if (detail::parseCallsitePath(path, parsed) == QR_OK) {
            const int code = detail::resolveTarget(*m_results[resultIndex], parsed, info, cancel);
            // An interrupted or failed look-up says nothing about the path: it is asked again.
            if (code == QR_CANCELLED || code == QR_ENGINE_ERROR || code == QR_RESULT_DAMAGED)
                return code;
            if (code == QR_OK)
                out = detail::scopeOf(info);
        }
        std::lock_guard<std::mutex> lock(m_scopeLock);
        m_scopes.emplace(std::make_pair(resultIndex, path), out);
        return QR_OK;
    }

private:
    const Result* m_results[2] = {nullptr, nullptr};
    std::vector<MetricColumn> m_metrics;
    mutable std::mutex m_scopeLock; // guards m_scopes
    mutable std::map<std::pair<std::size_t, std::wstring>, std::optional<detail::Scope>> m_scopes;
};

class Level : public olmix2::ref_counter_t<IQueryLevel> {
public:
    explicit Level(olmix2::sptr_t<Query> query) : m_query(std::move(query)) {}
    int addField(const wchar_t* name, const wchar_t* /*value*/, bool /*flag*/) override
    {
        const wchar_t* key = defaultKey(m_query->m_level);
        if (!name || !key || std::wstring(name) != key)
            return QR_UNKNOWN_FIELD;
        m_query->m_keyField = name;
        return QR_OK;
    }

private:
    olmix2::sptr_t<Query> m_query;
};

class Filter : public olmix2::ref_counter_t<IQueryFilter> {
public:
    explicit Filter(olmix2::sptr_t<Query> query) : m_query(std::move(query)) {}
    int addCondition(const wchar_t* field, const olmix2::variant_t& value, bool /*flag*/) override
    {
        const std::wstring name = field ? field : L"";
        const bool byId = name == kModuleId || name == kSourceId;
        const bool byText = name == kModuleName || name == kSourcePath || name == kSourceName;
        if (!byId && !byText)
            return QR_UNKNOWN_FIELD;
        if ((byId && !value.isInteger()) || (byText && !value.wide()))
            return QR_INVALID_ARGUMENT;
        m_query->m_conditions.push_back({name, value});
        return QR_OK;
    }

private:
    olmix2::sptr_t<Query> m_query;
};

int Query::addLevel(olmix2::sptr_t<IQueryLevel>& level, const wchar_t* path, int flags)
{
    level = nullptr;
    const std::wstring levelPath = path ? path : L"";
    if (!defaultKey(levelPath))
        return QR_UNKNOWN_LEVEL;
    if (flags != 0 || !m_level.empty())
        return QR_INVALID_ARGUMENT;
    m_level = levelPath;
    m_keyField = defaultKey(levelPath);
    level = new Level(olmix2::sptr_t<Query>(this));
    return QR_OK;
}

int Query::createFilter(olmix2::sptr_t<IQueryFilter>& filter, const wchar_t* name)
{
    filter = nullptr;
    const std::wstring filterName = name ? name : L"";
    if (!filterName.empty()) {
        if (!detail::selectionExists(filterName))
            return QR_UNKNOWN_FILTER;
        m_filterName = filterName;
    }
    filter = new Filter(olmix2::sptr_t<Query>(this));
    return QR_OK;
}

// Turns the conditions into this result's ids. Ids and names come from the first result; the
// second result is matched by the name and path they stand for.
int Query::select(std::size_t resultIndex, Selection& out) const
{
    const Result& result = *m_provider->result(resultIndex);
    const Result& first = *m_provider->result(0);
    std::optional<std::wstring> moduleName, sourcePath, sourceName;
    for (const Condition& c : m_conditions) {
        if (c.field == kModuleId) {
            const Module* module = first.findModule(c.value.asInt64());
            if (!module) {
                out.impossible = true;
                continue;
            }
            if (resultIndex == 0)
                out.moduleId = module->id;
            else
                moduleName = module->name;
        } else if (c.field == kModuleName) {
            moduleName = c.value.wide();
        } else if (c.field == kSourceId) {
            const SourceFile* file = first.findSourceFile(c.value.asInt64());
            if (!file) {
                out.impossible = true;
                continue;
            }
            if (resultIndex == 0) {
                out.sourceFileId = file->id;
            } else {
                sourcePath = file->path;
                sourceName = file->name;
            }
        } else if (c.field == kSourcePath) {
            sourcePath = c.value.wide();
        } else if (c.field == kSourceName) {
            sourceName = c.value.wide();
        }
    }
    if (moduleName) {
        const Module* found = nullptr;
        for (const Module& m : result.getModules())
            if (m.name == *moduleName)
                found = &m;
        if (!found || (out.moduleId && *out.moduleId != found->id))
            out.impossible = true;
        else
            out.moduleId = found->id;
    }
    if (sourcePath || sourceName) {
        const SourceFile* found = nullptr;
        for (const SourceFile& f : result.getSourceFiles())
            if ((!sourcePath || f.path == *sourcePath) && (!sourceName || f.name == *sourceName))
                found = &f;
        if (!found || (out.sourceFileId && *out.sourceFileId != found->id))
            out.impossible = true;
        else
            out.sourceFileId = found->id;
    }
    return QR_OK;
}

// Runs the engine query of one result. empty: the conditions or the filter leave nothing to ask.
// keepFile/keepModule: rows of other files or binaries are dropped afterwards.
int Query::runOne(std::size_t resultIndex, const cancel_check_t& cancel, GroupedMetricColumns& out, bool& empty,
                  std::optional<std::int64_t>& keepFile, std::optional<std::int64_t>& keepModule) const
{
    const Result& result = *m_provider->result(resultIndex);
    empty = false;
    Selection selection;
    select(resultIndex, selection);
    if (selection.impossible) {
        empty = true;
        return QR_OK;
    }

    // The scope: a named selection filter first, then the data path.
    std::optional<detail::Scope> scope;
    if (!m_filterName.empty()) {
        detail::Scope found;
        if (!detail::findSelection(m_filterName, &result, found)) {
            empty = true;
            return QR_OK;
        }
        scope = found;
    } else if (!m_dataPath.empty() && m_level != kModuleLevel) {
        const int code = m_provider->scopeOfPath(resultIndex, m_dataPath, cancel, scope);
        if (code != QR_OK)
            return code;
    }

    MetricQuery query;
    for (const MetricColumn& column : m_provider->metrics())
        if (column.ids[resultIndex] != 0)
            query.metricIds.push_back(column.ids[resultIndex]);
    if (query.metricIds.empty()) {
        empty = true;
        return QR_OK;
    }

    std::vector<CodeRange> ranges;
    if (scope) {
        for (const CodeRange& r : scope->ranges)
            if (!selection.moduleId || r.moduleId == *selection.moduleId)
                ranges.push_back(r);
    }

    if (m_level == kModuleLevel) {
        query.groupBy = GB_MODULE;
        keepModule = selection.moduleId;
    } else if (m_level == kInstructionLevel) {
        query.groupBy = GB_ADDRESS;
        if (!scope || scope->ranges.empty()) {
            if (selection.moduleId) {
                ranges.push_back(detail::wholeModule(*selection.moduleId));
            } else if (scope && scope->moduleId != 0) {
                ranges.push_back(detail::wholeModule(scope->moduleId));
            } else {
                for (const Module& m : result.getModules())
                    ranges.push_back(detail::wholeModule(m.id));
            }
        }
        if (ranges.empty()) {
            empty = true;
            return QR_OK;
        }
        query.ranges = ranges;
    } else {
        query.groupBy = GB_LINE;
        if (selection.sourceFileId && m_filterName.empty()) {
            // The whole file, whichever function each line belongs to: the source view shows
            // every line of the file, not only those of the data path's function.
            query.sourceFileId = *selection.sourceFileId;
        } else if (scope) {
            keepFile = selection.sourceFileId ? *selection.sourceFileId : scope->sourceFileId;
            if (ranges.empty() || *keepFile == 0) {
                empty = true;
                return QR_OK;
            }
            query.ranges = ranges;
        } else {
            // Lines of several files cannot share one key.
            return QR_INVALID_ARGUMENT;
        }
    }
    return detail::fromEngineStatus(result.queryMetrics(query, out, cancel));
}

// Sums of one key across the results: metric-major, one slot per result.
using Row = std::vector<olmix2::variant_t>;

// Adds an engine value into a cell of a row: one answer may hold a key in several groups (two
// binaries with code at the same offsets, two binaries of one name), and their sums add up.
// Integer sums stay unsigned 64-bit and stop at the largest sum a result can hold
// (tarn_1_18::kLargestSum, as the engine's do), anything else adds as doubles; an empty side takes
// the other.
void addInto(olmix2::variant_t& cell, olmix2::variant_t&& value)
{
    if (value.isEmpty())
        return;
    if (cell.isEmpty())
        cell = std::move(value);
    else if (cell.tag() == olmix2::VT_U64 && value.tag() == olmix2::VT_U64)
        cell = olmix2::variant_t(static_cast<unsigned long long>(saturatingAdd(cell.asUInt64(), value.asUInt64())));
    else
        cell = olmix2::variant_t(cell.toDouble() + value.toDouble());
}

// One result's engine answer and what of it the record set keeps.
struct EngineAnswer {
    GroupedMetricColumns grouped;
    bool empty = false;
    std::optional<std::int64_t> keepFile, keepModule;
    // The table column (after the key column) each engine value column feeds.
    std::vector<std::size_t> columns;

    std::size_t size() const { return empty ? 0 : grouped.keys.size(); }
    std::size_t width() const { return std::min(columns.size(), grouped.columns.size()); }
    // Whether every place is kept: no filter, or none that a place fails.
    bool keepsAll() const
    {
        if (!keepFile && !keepModule)
            return true;
        for (std::size_t p = 0; p < size(); ++p)
            if (!keeps(p))
                return false;
        return true;
    }
    bool keeps(std::size_t place) const
    {
        const std::int64_t group = grouped.groups[place];
        return (!keepFile || group == *keepFile) && (!keepModule || group == *keepModule);
    }
    // Value column v of the place as a variant; empty where it has no sample.
    olmix2::variant_t cell(std::size_t v, std::size_t place) const
    {
        const GroupedMetricColumns::Column& column = grouped.columns[v];
        if (!column.present[place])
            return olmix2::variant_t();
        return column.integer ? olmix2::variant_t(static_cast<unsigned long long>(column.integers[place]))
                              : olmix2::variant_t(column.reals[place]);
    }
    // True when the kept places' keys strictly ascend, so they can be merged as they are.
    bool keysAscend() const
    {
        bool first = true;
        std::uint64_t previous = 0;
        for (std::size_t p = 0; p < size(); ++p) {
            if (!keeps(p))
                continue;
            const std::uint64_t key = grouped.keys[p];
            if (!first && previous >= key)
                return false;
            previous = key;
            first = false;
        }
        return true;
    }
};

// One result that keeps every place of its answer: the engine's columns become the table's as
// they are, with no copy per place but the keys.
bool adoptSingle(std::vector<EngineAnswer>& answers, detail::Table& table)
{
    if (answers.size() != 1 || answers[0].empty)
        return false;
    EngineAnswer& answer = answers[0];
    const std::size_t records = answer.size();
    if (!answer.keepsAll())
        return false;
    for (std::size_t v = 0; v < answer.width(); ++v) {
        const GroupedMetricColumns::Column& from = answer.grouped.columns[v];
        if (from.present.size() != records || (from.integer ? from.integers.size() : from.reals.size()) != records)
            return false;
    }
    table.columns[0].storage = detail::ST_INTEGERS;
    table.columns[0].integers = std::move(answer.grouped.keys);
    table.columns[0].knowIntegersAscend(); // the caller saw them ascend
    std::vector<unsigned char> fed(table.columns.size(), 0);
    for (std::size_t v = 0; v < answer.width(); ++v) {
        GroupedMetricColumns::Column& from = answer.grouped.columns[v];
        detail::Column& to = table.columns[answer.columns[v] + 1];
        fed[answer.columns[v] + 1] = 1;
        to.present = std::move(from.present);
        to.storage = from.integer ? detail::ST_INTEGERS : detail::ST_REALS;
        if (from.integer)
            to.integers = std::move(from.integers);
        else
            to.reals = std::move(from.reals);
    }
    // A column that the result does not feed has no value anywhere: it stays without values.
    table.recordCount = records;
    return true;
}

// The common case of the instruction and line levels: every result's rows already ascend by key,
// one row per key. The results' rows are merged by key: the table holds the keys and, per result,
// which of its places each record is, and borrows the values from the results' own columns.
void mergeAscending(std::vector<EngineAnswer>& answers, detail::Table& table)
{
    if (adoptSingle(answers, table))
        return;
    std::vector<std::size_t> next(answers.size());
    auto advance = [&](std::size_t r) {
        while (next[r] < answers[r].size() && !answers[r].keeps(next[r]))
            ++next[r];
    };
    auto start = [&] {
        for (std::size_t r = 0; r < answers.size(); ++r) {
            next[r] = 0;
            advance(r);
        }
    };
    // The least key at the heads of the results; false when all are done.
    auto least = [&](std::uint64_t& key) {
        bool any = false;
        for (std::size_t r = 0; r < answers.size(); ++r) {
            if (next[r] >= answers[r].size())
                continue;
            const std::uint64_t k = answers[r].grouped.keys[next[r]];
            if (!any || k < key)
                key = k;
            any = true;
        }
        return any;
    };
    auto atKey = [&](std::size_t r, std::uint64_t key) {
        return next[r] < answers[r].size() && answers[r].grouped.keys[next[r]] == key;
    };

    // One pass over the keys gives every record its key and, per result, the place it borrows
    // its values from.
    tarn_1_18::Array<std::uint64_t> keys;
    std::vector<tarn_1_18::Array<std::uint32_t>> rowsOf(answers.size());
    std::size_t upperBound = 0;
    for (const EngineAnswer& answer : answers)
        upperBound += answer.size();
    if (answers.size() == 2 && answers[0].keepsAll() && answers[1].keepsAll()) {
        // Two results that keep every place, the difference mode's usual case: each step takes
        // the lesser head key, or both where they are equal, without a branch.
        const auto& first = answers[0].grouped.keys;
        const auto& second = answers[1].grouped.keys;
        const std::size_t firstSize = answers[0].size(), secondSize = answers[1].size();
        keys.resize(upperBound);
        rowsOf[0].resize(upperBound);
        rowsOf[1].resize(upperBound);
        std::size_t a = 0, b = 0, n = 0;
        for (; a < firstSize && b < secondSize; ++n) {
            const std::uint64_t fromFirst = first[a], fromSecond = second[b];
            const bool takeFirst = fromFirst <= fromSecond, takeSecond = fromSecond <= fromFirst;
            keys[n] = takeFirst ? fromFirst : fromSecond;
            rowsOf[0][n] = takeFirst ? static_cast<std::uint32_t>(a) : detail::Table::kNoRow;
            rowsOf[1][n] = takeSecond ? static_cast<std::uint32_t>(b) : detail::Table::kNoRow;
            a += takeFirst;
            b += takeSecond;
        }
        for (; a < firstSize; ++a, ++n) {
            keys[n] = first[a];
            rowsOf[0][n] = static_cast<std::uint32_t>(a);
            rowsOf[1][n] = detail::Table::kNoRow;
        }
        for (; b < secondSize; ++b, ++n) {
            keys[n] = second[b];
            rowsOf[0][n] = detail::Table::kNoRow;
            rowsOf[1][n] = static_cast<std::uint32_t>(b);
        }
        keys.resize(n);
        rowsOf[0].resize(n);
        rowsOf[1].resize(n);
    } else {
        keys.reserve(upperBound);
        for (auto& rows : rowsOf)
            rows.reserve(upperBound);
        std::uint64_t key = 0;
        for (start(); least(key);) {
            for (std::size_t r = 0; r < answers.size(); ++r) {
                if (atKey(r, key)) {
                    rowsOf[r].push_back(static_cast<std::uint32_t>(next[r]));
                    ++next[r];
                    advance(r);
                } else {
                    rowsOf[r].push_back(detail::Table::kNoRow);
                }
            }
            keys.push_back(key);
        }
    }
    const std::size_t records = keys.size();
    table.columns[0].storage = detail::ST_INTEGERS;
    table.columns[0].integers = std::move(keys);
    table.columns[0].knowIntegersAscend(); // the least key first, each once
    // Each result's columns move into a table of their own, which the merged columns borrow
    // from; a column that no result feeds stays without values.
    for (std::size_t r = 0; r < answers.size(); ++r) {
        EngineAnswer& answer = answers[r];
        if (answer.width() == 0)
            continue;
        auto source = std::make_shared<detail::Table>();
        source->recordCount = answer.size();
        for (std::size_t v = 0; v < answer.width(); ++v) {
            GroupedMetricColumns::Column& from = answer.grouped.columns[v];
            detail::Column column;
            column.storage = from.integer ? detail::ST_INTEGERS : detail::ST_REALS;
            column.present = std::move(from.present);
            if (from.integer)
                column.integers = std::move(from.integers);
            else
                column.reals = std::move(from.reals);
            source->columns.push_back(std::move(column));
            detail::Column& to = table.columns[answer.columns[v] + 1];
            to.link = static_cast<int>(table.links.size());
            to.sourceColumn = v;
        }
        table.links.push_back({std::move(source), std::move(rowsOf[r])});
    }
    table.recordCount = records;
}

int Query::execute(olmix2::sptr_t<IRecordSet>& out, olmix2::sptr_t<IProgress> progress, bool /*flag*/)
{
    out = nullptr;
    if (m_level.empty())
        return QR_INVALID_ARGUMENT;
    IProgress* p = progress.get();
    const cancel_check_t cancel = [p] { return p && p->isCanceled(); };
    if (cancel())
        return QR_CANCELLED;

    const std::size_t results = m_provider->resultCount();
    const auto& metrics = m_provider->metrics();
    const std::size_t width = metrics.size() * results;
    const bool byName = m_level == kModuleLevel;
    std::vector<EngineAnswer> answers(results);
    for (std::size_t r = 0; r < results; ++r) {
        EngineAnswer& answer = answers[r];
        const int code = runOne(r, cancel, answer.grouped, answer.empty, answer.keepFile, answer.keepModule);
        if (code != QR_OK)
            return code;
        for (std::size_t m = 0; m < metrics.size(); ++m)
            if (metrics[m].ids[r] != 0)
                answer.columns.push_back(m * results + r);
    }

    auto table = std::make_shared<detail::Table>();
    table->columns.reserve(width + 1);
    table->columns.push_back({m_keyField, byName ? FT_TEXT : FT_INTEGER, {}});
    for (const MetricColumn& metric : metrics)
        for (std::size_t r = 0; r < results; ++r)
            table->columns.push_back({naming::fieldName(metric.path, results == 2 ? int(r) : -1), metric.type, {}});

    if (!byName) {
        bool ascending = true;
        for (const EngineAnswer& answer : answers)
            if (!answer.empty && !(ascending = answer.keysAscend()))
                break;
        if (ascending) {
            mergeAscending(answers, *table);
            out = detail::makeRecordSet(std::move(table));
            return QR_OK;
        }
    }

    // Otherwise rows are collected in order and sorted and merged where several results (or
    // repeated keys) put them out of order.
    std::vector<std::pair<std::uint64_t, Row>> byKey;
    std::map<std::wstring, Row> byText;
    for (std::size_t r = 0; r < results; ++r) {
        EngineAnswer& answer = answers[r];
        if (answer.empty)
            continue;
        const Result& result = *m_provider->result(r);
        for (std::size_t p = 0; p < answer.size(); ++p) {
            if (!answer.keeps(p))
                continue;
            const std::uint64_t key = answer.grouped.keys[p];
            Row* row = nullptr;
            if (byName) {
                const Module* module = result.findModule(answer.grouped.groups[p]);
                row = &byText[module ? module->name : std::wstring()];
            } else {
                if (byKey.empty() || byKey.back().first != key)
                    byKey.emplace_back(key, Row());
                row = &byKey.back().second;
            }
            row->resize(width);
            for (std::size_t v = 0; v < answer.width(); ++v)
                addInto((*row)[answer.columns[v]], answer.cell(v, p));
        }
    }

    auto append = [&](olmix2::variant_t key, Row& row) {
        row.resize(width);
        table->columns[0].values.push_back(std::move(key));
        for (std::size_t i = 0; i < row.size(); ++i)
            table->columns[i + 1].values.push_back(std::move(row[i]));
        ++table->recordCount;
    };
    const auto keyLess = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(byKey.begin(), byKey.end(), keyLess) ||
        std::adjacent_find(byKey.begin(), byKey.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first; }) != byKey.end()) {
        std::stable_sort(byKey.begin(), byKey.end(), keyLess);
        // One row per key: the rows of a key add up.
        std::vector<std::pair<std::uint64_t, Row>> merged;
        for (auto& entry : byKey) {
            if (merged.empty() || merged.back().first != entry.first) {
                merged.push_back(std::move(entry));
                continue;
            }
            Row& into = merged.back().second;
            into.resize(std::max(into.size(), entry.second.size()));
            for (std::size_t i = 0; i < entry.second.size(); ++i)
                addInto(into[i], std::move(entry.second[i]));
        }
        byKey = std::move(merged);
    }
    for (auto& [key, row] : byKey)
        append(olmix2::variant_t(key), row);
    for (auto& [name, row] : byText)
        append(olmix2::variant_t(name), row);
    out = detail::makeRecordSet(std::move(table));
    return QR_OK;
}

} // namespace

int QUORPerfFactory::createRecordSetProvider(olmix2::sptr_t<IRecordSetProvider>& out, const tn_profile_query& query,
                                             const Result* first, const Result* second) const
{
    out = nullptr;
    if (!first)
        return QR_INVALID_ARGUMENT;
    out = new RecordSetProvider(query, first, second);
    return QR_OK;
}

} // namespace quor4_2
