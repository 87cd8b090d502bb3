#include "quor/aggregated_rs.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <unordered_map>

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "quor/result_codes.h"
#include "quor/table.h"
#include "tarn/sum_arithmetic.h"

namespace quor4_2 {

namespace {

constexpr std::size_t kPollEvery = 4096;
// How many view records ahead a link walk counts before it asks the view's key index.
constexpr std::size_t kWindow = 4;
// The fewest answer records of a piece of a link walked side by side: fewer cost less than the
// hand-over to a worker.
constexpr std::size_t kLeastLinkPiece = 32768;

// Integers stay unsigned 64-bit while both sides are integers, stopping at the largest sum a
// result can hold (tarn_1_18::kLargestSum, as the engine's sums do) rather than wrapping; anything
// real makes a double.
olmix2::variant_t addValues(const olmix2::variant_t& a, const olmix2::variant_t& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    if (a.isInteger() && b.isInteger() && !a.isSignedInteger() && !b.isSignedInteger())
        return olmix2::variant_t(tarn_1_18::saturatingAdd(a.asUInt64(), b.asUInt64()));
    return olmix2::variant_t(a.toDouble() + b.toDouble());
}

bool keyOf(const olmix2::variant_t& value, std::uint64_t& key)
{
    if (!value.isInteger())
        return false;
    key = value.asUInt64();
    return true;
}

// The common case: the view's records and the query's answer are both the provider's own tables,
// keyed by unsigned integers in ascending order, with typed metric columns. Then the records are
// linked by one walk over both key arrays, with no variant per cell. Answers null when the tables are not of that kind;
// the general linking takes them then.
std::shared_ptr<detail::Table> linkAscending(const detail::Table* base, int keyField,
                                             const std::shared_ptr<const detail::Table>& metricTable,
                                             bool byAddressRange, bool sumDuplicates,
                                             const std::function<bool()>& cancelled, bool& wasCancelled)
{
    wasCancelled = false;
    const detail::Table* metrics = metricTable.get();
    if (!base || !metrics || metrics->columns.empty() || !base->links.empty())
        return nullptr;
    const detail::Column& baseKeys = base->columns[std::size_t(keyField)];
    const detail::Column* baseSizes = byAddressRange && base->columns.size() > 1 ? &base->columns[1] : nullptr;
    const detail::Column& metricKeys = metrics->columns[0];
    const std::size_t baseCount = base->recordCount;
    const std::size_t metricCount = metrics->recordCount;
    auto plainIntegers = [](const detail::Column& c, std::size_t count) {
        return c.storage == detail::ST_INTEGERS && c.present.empty() && c.integers.size() == count;
    };
    if (!plainIntegers(baseKeys, baseCount) || !plainIntegers(metricKeys, metricCount) ||
        (byAddressRange && (!baseSizes || !plainIntegers(*baseSizes, baseCount))) || !baseKeys.integersAscend() ||
        !metricKeys.integersAscend())
        return nullptr;
    // Metric columns of their own are typed arrays of the answer's length, or hold no value at
    // all; a merged answer may borrow its metric columns from the results' answers.
    bool borrowsColumns = false;
    for (std::size_t f = 1; f < metrics->columns.size(); ++f) {
        const detail::Column& c = metrics->columns[f];
        if (c.link >= 0) {
            borrowsColumns = true;
            continue;
        }
        const bool typed = (c.storage == detail::ST_INTEGERS && c.integers.size() == metricCount) ||
                           (c.storage == detail::ST_REALS && c.reals.size() == metricCount) ||
                           (c.storage == detail::ST_VARIANTS && c.values.empty());
        if (!typed || (!c.present.empty() && c.present.size() != metricCount))
            return nullptr;
    }

    const auto& starts = baseKeys.integers;
    const detail::KeyIndex* keys = nullptr;
    bool indexAsked = false;
    // Moves i, the base record a walk stands at, past every record that starts before the key (or
    // at it, with atToo): one record, where a dense answer finds the next; a few, counted in a
    // short window ahead, where a less dense one does; else straight to the place that the view's
    // key index gives, so a sparse answer does not walk every view record in between.
    auto skip = [&](std::size_t& i, std::uint64_t key, bool atToo) {
        const auto before = [key, atToo](std::uint64_t start) { return atToo ? start <= key : start < key; };
        if (i >= baseCount || !before(starts[i]))
            return;
        ++i;
        if (i >= baseCount || !before(starts[i]))
            return;
        // A short gap: the records of a small window ahead that start before the key, counted
        // without a branch per record.
        if (i + kWindow <= baseCount) {
            // before(start) is start <= bound; a key of 0 without atToo has nothing before it and
            // has returned above.
            const std::uint64_t bound = atToo ? key : key - 1;
            std::size_t n = 0;
            for (std::size_t k = 0; k < kWindow; ++k)
                n += starts[i + k] <= bound;
            i += n;
            if (n < kWindow)
                return;
        }
        if (!indexAsked) {
            keys = baseKeys.keyIndex();
            indexAsked = true;
        }
        if (keys)
            i = atToo ? keys->firstAbove(key) : keys->firstFrom(key);
        else
            i = std::size_t(std::partition_point(starts.begin() + std::ptrdiff_t(i), starts.end(), before) -
                            starts.begin());
    };
    // The base record that holds the key of metric record j, or baseCount. A walk starts at i = 0
    // and asks for ascending j.
    auto locate = [&](std::size_t& i, std::size_t j) {
        const std::uint64_t key = metricKeys.integers[j];
        if (byAddressRange) {
            // The last record that starts at or before the key holds it if its bytes reach it.
            // A key at the record's start, the usual case, needs no look at its size.
            skip(i, key, true);
            if (i > 0 && (key == starts[i - 1] || key - starts[i - 1] < baseSizes->integers[i - 1]))
                return i - 1;
        } else {
            // The first record of that key.
            skip(i, key, false);
            if (i < baseCount && starts[i] == key)
                return i;
        }
        return baseCount;
    };
    // Hands each metric record that lands in the view to each(j, record) in key order, until each
    // answers false or the query is cancelled.
    auto walk = [&](auto&& each) {
        std::size_t i = 0;
        for (std::size_t j = 0; j < metricCount; ++j) {
            if (j % kPollEvery == 0 && cancelled()) {
                wasCancelled = true;
                return;
            }
            const std::size_t record = locate(i, j);
            if (record != baseCount && !each(j, record))
                return;
        }
    };

    // Mostly every metric record lands on a base record of its own: then the linked records
    // borrow the metric table's columns through one index per base record instead of copying
    // every metric into columns of the base's length.
    bool borrow = metricCount < detail::Table::kNoRow;
    if (borrow) {
        auto table = std::make_shared<detail::Table>();
        table->recordCount = baseCount;
        table->links.push_back({metricTable, tarn_1_18::Array<std::uint32_t>(baseCount, detail::Table::kNoRow)});
        tarn_1_18::Array<std::uint32_t>& rows = table->links.back().rows;
        for (std::size_t f = 1; f < metrics->columns.size(); ++f) {
            table->columns.emplace_back(metrics->columns[f].name, metrics->columns[f].type);
            table->columns.back().link = 0;
            table->columns.back().sourceColumn = f;
        }
        // Metric records land on base records in order, so one that lands where the one before
        // did is the only kind that finds a row there (previous: the walk's last base record):
        // the first stays, or there are two to add up and the linking takes the copying way. The
        // rows are only written, and a row far from the last one costs no wait for its memory.
        auto linkRow = [&](std::size_t j, std::size_t record, std::size_t& previous, bool& twoToAdd) {
            if (record != previous)
                rows[record] = std::uint32_t(j);
            else if (sumDuplicates)
                twoToAdd = true;
            previous = record;
            return !twoToAdd;
        };
        const std::size_t pieces = std::min<std::size_t>(
            metricCount / kLeastLinkPiece, 4 * static_cast<std::size_t>(tbb::this_task_arena::max_concurrency()));
        if (pieces > 1) {
            // The answer's records in pieces linked side by side, each walk starting from the
            // view's first record (its first skip goes through the key index). Keys ascend, so
            // the pieces' base records follow one another; where a piece would start on the
            // base record on which the one before ends, those metric records go to that one, so
            // that no base record is written by two pieces.
            keys = baseKeys.keyIndex();
            indexAsked = true;
            std::vector<std::size_t> bounds(pieces + 1, metricCount);
            bounds[0] = 0;
            bool shared = false;
            for (std::size_t p = 1; p < pieces; ++p) {
                std::size_t j = std::max(bounds[p - 1], metricCount * p / pieces);
                if (j > 0 && j < metricCount) {
                    std::size_t i = 0;
                    const std::size_t ends = locate(i, j - 1);
                    for (; ends != baseCount && j < metricCount; ++j) {
                        i = 0;
                        if (locate(i, j) != ends)
                            break;
                        shared = true;
                    }
                }
                bounds[p] = j;
            }
            std::atomic<bool> twoToAdd = shared && sumDuplicates;
            if (!twoToAdd) {
                tbb::parallel_for(std::size_t(0), pieces, [&](std::size_t p) {
                    std::size_t i = 0, previous = baseCount;
                    bool mine = false;
                    for (std::size_t j = bounds[p]; j < bounds[p + 1] && !mine; ++j)
                        if (const std::size_t record = locate(i, j); record != baseCount)
                            linkRow(j, record, previous, mine);
                    if (mine)
                        twoToAdd = true;
                });
            }
            if (cancelled()) {
                wasCancelled = true;
                return nullptr;
            }
            borrow = !twoToAdd;
        } else {
            bool twoToAdd = false;
            std::size_t previous = baseCount;
            walk([&](std::size_t j, std::size_t record) { return linkRow(j, record, previous, twoToAdd); });
            if (wasCancelled)
                return nullptr;
            borrow = !twoToAdd;
        }
        if (borrow)
            return table;
    }
    // Adding records up reads the answer's own arrays; borrowed columns take the general way.
    if (borrowsColumns)
        return nullptr;

    auto table = std::make_shared<detail::Table>();
    table->recordCount = baseCount;
    for (std::size_t f = 1; f < metrics->columns.size(); ++f) {
        const detail::Column& from = metrics->columns[f];
        detail::Column column(from.name, from.type);
        column.storage = from.storage;
        if (from.storage == detail::ST_INTEGERS)
            column.integers.assign(baseCount, 0);
        else if (from.storage == detail::ST_REALS)
            column.reals.assign(baseCount, 0.0);
        if (from.storage != detail::ST_VARIANTS)
            column.present.assign(baseCount, 0);
        table->columns.push_back(std::move(column));
    }

    std::vector<unsigned char> filled(baseCount, 0);
    walk([&](std::size_t j, std::size_t record) {
        if (filled[record] && !sumDuplicates)
            return true;
        for (std::size_t f = 0; f + 1 < metrics->columns.size(); ++f) {
            const detail::Column& from = metrics->columns[f + 1];
            if (from.storage == detail::ST_VARIANTS || !from.has(j))
                continue;
            detail::Column& to = table->columns[f];
            if (to.storage == detail::ST_INTEGERS)
                to.integers[record] = to.present[record]
                                          ? tarn_1_18::saturatingAdd(to.integers[record], from.integers[j])
                                          : from.integers[j];
            else
                // The first value as it is, as the general linking takes it (a -0 stays -0).
                to.reals[record] = to.present[record] ? to.reals[record] + from.reals[j] : from.reals[j];
            to.present[record] = 1;
        }
        filled[record] = 1;
        return true;
    });
    return wasCancelled ? nullptr : table;
}

} // namespace

AggregatedRS::AggregatedRS(olmix2::sptr_t<IRecordSet> base, int keyField, olmix2::sptr_t<IRecordSet> metrics,
                           bool byAddressRange, bool sumDuplicates)
    : m_base(std::move(base)), m_keyField(keyField), m_metrics(std::move(metrics)), m_byAddressRange(byAddressRange),
      m_sumDuplicates(sumDuplicates)
{
}

AggregatedRS::~AggregatedRS() = default;

int AggregatedRS::init(olmix2::sptr_t<IProgress> progress)
{
    if (m_initialised || !m_base || !m_metrics || m_keyField < 0 ||
        std::size_t(m_keyField) >= m_base->getFieldCount() || m_metrics->getFieldCount() == 0)
        return QR_INVALID_ARGUMENT;
    auto cancelled = [&progress] { return progress && progress->isCanceled(); };
    {
        const auto baseTable = detail::tableOf(m_base.get());
        const auto metricTable = detail::tableOf(m_metrics.get());
        bool wasCancelled = false;
        if (auto linked = linkAscending(baseTable.get(), m_keyField, metricTable, m_byAddressRange, m_sumDuplicates,
                                        cancelled, wasCancelled)) {
            m_table = std::move(linked);
            m_initialised = true;
            return QR_OK;
        }
        if (wasCancelled)
            return QR_CANCELLED;
    }
    const std::size_t baseCount = m_base->getRecordCount();
    const std::size_t metricCount = m_metrics->getRecordCount();

    // Where each base record sits by key: exact keys in a map (text keys too), address ranges as
    // starts sorted for a binary search.
    const auto baseKeys = m_base->getField(std::size_t(m_keyField));
    const auto baseSizes = m_byAddressRange ? m_base->getField(1) : nullptr;
    std::unordered_map<std::uint64_t, std::size_t> exact;
    std::map<std::wstring, std::size_t> exactText;
    struct Span {
        std::uint64_t start, end;
        std::size_t record;
    };
    std::vector<Span> spans;
    if (m_byAddressRange)
        spans.reserve(baseCount);
    else
        exact.reserve(baseCount);
    for (std::size_t i = 0; i < baseCount; ++i) {
        if (i % kPollEvery == 0 && cancelled())
            return QR_CANCELLED;
        const olmix2::variant_t value = baseKeys->getValue(i);
        std::uint64_t key = 0;
        if (!keyOf(value, key)) {
            if (value.wide())
                exactText.emplace(value.wide(), i);
            continue;
        }
        if (m_byAddressRange) {
            const std::uint64_t size = baseSizes ? baseSizes->getValue(i).asUInt64() : 0;
            spans.push_back({key, key + std::max<std::uint64_t>(size, 1), i});
        } else {
            exact.emplace(key, i);
        }
    }
    // A view's records mostly come in address order already.
    const auto startLess = [](const Span& a, const Span& b) { return a.start < b.start; };
    if (!std::is_sorted(spans.begin(), spans.end(), startLess))
        std::stable_sort(spans.begin(), spans.end(), startLess);

    auto table = std::make_shared<detail::Table>();
    const auto metricKeys = m_metrics->getField(0);
    std::vector<olmix2::sptr_t<IField>> sources;
    for (std::size_t f = 1; f < m_metrics->getFieldCount(); ++f) {
        sources.push_back(m_metrics->getField(f));
        const olmix2::variant_bag_t& properties = sources.back()->getProperties();
        const olmix2::variant_t* type = properties.find(kFieldTypeProperty);
        table->columns.push_back({properties.getText(kFieldNameProperty),
                                  type ? field_type_t(type->asInt64()) : FT_UNKNOWN,
                                  std::vector<olmix2::variant_t>(baseCount)});
    }
    std::vector<bool> filled(baseCount, false);
    for (std::size_t j = 0; j < metricCount; ++j) {
        if (j % kPollEvery == 0 && cancelled())
            return QR_CANCELLED;
        const olmix2::variant_t value = metricKeys->getValue(j);
        std::size_t record = baseCount;
        std::uint64_t key = 0;
        if (keyOf(value, key)) {
            if (m_byAddressRange) {
                auto it = std::upper_bound(spans.begin(), spans.end(), key,
                                           [](std::uint64_t k, const Span& s) { return k < s.start; });
                if (it != spans.begin() && key < std::prev(it)->end)
                    record = std::prev(it)->record;
            } else if (auto it = exact.find(key); it != exact.end()) {
                record = it->second;
            }
        } else if (value.wide()) {
            if (auto it = exactText.find(value.wide()); it != exactText.end())
                record = it->second;
        }
        if (record == baseCount)
            continue; // a sample outside the view
        if (filled[record] && !m_sumDuplicates)
            continue;
        for (std::size_t f = 0; f < sources.size(); ++f) {
            olmix2::variant_t& cell = table->columns[f].values[record];
            cell = addValues(cell, sources[f]->getValue(j));
        }
        filled[record] = true;
    }
    table->recordCount = baseCount;
    m_table = std::move(table);
    m_initialised = true;
    return QR_OK;
}

std::size_t AggregatedRS::getFieldCount() const
{
    return m_table ? m_table->columns.size() : 0;
}

olmix2::sptr_t<IField> AggregatedRS::getField(std::size_t index) const
{
    if (!m_table || index >= m_table->columns.size())
        return nullptr;
    // The table's own record set hands out fields that keep the table alive.
    return detail::makeRecordSet(m_table)->getField(index);
}

std::size_t AggregatedRS::getRecordCount() const
{
    return m_base ? m_base->getRecordCount() : 0;
}

} // namespace quor4_2
