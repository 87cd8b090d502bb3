#include "quor/aggregated_rs.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "quor/result_codes.h"
#include "quor/table.h"

namespace quor4_2 {

namespace {

constexpr std::size_t kPollEvery = 4096;

// Integers stay unsigned 64-bit while both sides are integers; anything real makes a double.
olmix2::variant_t addValues(const olmix2::variant_t& a, const olmix2::variant_t& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    if (a.isInteger() && b.isInteger() && !a.isSignedInteger() && !b.isSignedInteger())
        return olmix2::variant_t(std::uint64_t(a.asUInt64() + b.asUInt64()));
    return olmix2::variant_t(a.toDouble() + b.toDouble());
}

bool keyOf(const olmix2::variant_t& value, std::uint64_t& key)
{
    if (!value.isInteger())
        return false;
    key = value.asUInt64();
    return true;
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
