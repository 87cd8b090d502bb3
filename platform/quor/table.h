// The provider's own record set: immutable columns shared by the record set and its fields.
// Built once by a view or a query on one thread, then handed out read-only. Internal to the
// provider; callers see IRecordSet.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "olmix/ref_counter.h"
#include "quor/field_naming.h"
#include "quor/key_index.h"
#include "quor/record_set.h"
#include "tarn/metric_query.h"

namespace quor4_2::detail {

// A column keeps its values in one of several forms. Variants take any value; the typed forms
// cost a few bytes a record instead of a variant (and a heap block for text) and are what the
// views and queries of large functions build. A field hands out a variant either way.
enum storage_t { ST_VARIANTS, ST_INTEGERS, ST_REALS, ST_TEXT };

struct Column {
    Column() = default;
    Column(std::wstring name, field_type_t type, std::vector<olmix2::variant_t> values = {})
        : name(std::move(name)), type(type), values(std::move(values))
    {
    }

    std::wstring name;
    field_type_t type = FT_UNKNOWN;
    std::vector<olmix2::variant_t> values; // ST_VARIANTS: one per record (none: no record has a value)
    storage_t storage = ST_VARIANTS;
    tarn_1_18::Array<std::uint64_t> integers; // ST_INTEGERS: unsigned 64-bit, one per record
    tarn_1_18::Array<double> reals;           // ST_REALS: one per record
    // ST_INTEGERS and ST_REALS: 0 where the record has no value; empty when every record has one.
    tarn_1_18::Array<unsigned char> present;
    // ST_TEXT: record i is utf8[textEnds[i - 1], textEnds[i]) (from 0 for the first). Arrays, so
    // that the megabytes of a long function's instruction texts come from the recycled blocks.
    tarn_1_18::Array<char> utf8;
    tarn_1_18::Array<std::size_t> textEnds;
    // A borrowed column holds none of the above but its name and type: its values are those of
    // column sourceColumn of the table's link number `link`; -1 for a column of its own.
    int link = -1;
    std::size_t sourceColumn = 0;

    // Whether integers ascend (equal neighbours allowed). Worked out on the first call and kept:
    // a view's records are linked with every query's answer, and their order never changes
    // once the table is wrapped.
    bool integersAscend() const
    {
        signed char known = m_integersAscend.value.load(std::memory_order_relaxed);
        if (known < 0) {
            known = std::is_sorted(integers.begin(), integers.end()) ? 1 : 0;
            m_integersAscend.value.store(known, std::memory_order_relaxed);
        }
        return known != 0;
    }

    // For a builder that knows the integers ascend: spares the first integersAscend() its pass.
    void knowIntegersAscend() { m_integersAscend.value.store(1, std::memory_order_relaxed); }

    // Where keys fall among the integers, which must ascend (integersAscend()): built on the first
    // call and kept, as the ascending order is. Null for a column of 2^32 records or more.
    const KeyIndex* keyIndex() const;

    // The record's value; empty past the last record or where it has none. Own columns only.
    // The numbers inline: the views' passes over whole columns read every cell.
    olmix2::variant_t value(std::size_t record) const
    {
        if (storage == ST_INTEGERS)
            return record < integers.size() && has(record) ? olmix2::variant_t(integers[record]) : olmix2::variant_t();
        if (storage == ST_REALS)
            return record < reals.size() && has(record) ? olmix2::variant_t(reals[record]) : olmix2::variant_t();
        return otherValue(record);
    }
    std::string_view text() const { return std::string_view(utf8.data(), utf8.size()); }
    // ST_TEXT: the UTF-8 of record < textEnds.size().
    std::string_view recordText(std::size_t record) const;
    bool has(std::size_t record) const { return present.empty() || (record < present.size() && present[record]); }
    void appendText(std::string_view text)
    {
        utf8.insert(utf8.end(), text.begin(), text.end());
        textEnds.push_back(utf8.size());
    }

private:
    // value() of texts and variants.
    olmix2::variant_t otherValue(std::size_t record) const;

    // Unknown (-1), no or yes; a copy starts unknown, as it may be changed before it is wrapped.
    struct Known {
        Known() = default;
        Known(const Known&) noexcept {}
        Known& operator=(const Known&) noexcept
        {
            value.store(-1, std::memory_order_relaxed);
            return *this;
        }
        mutable std::atomic<signed char> value{-1};
    };
    Known m_integersAscend;

    // The key index once built; a copy starts without one, as it may be changed before it is wrapped.
    struct Lazy {
        Lazy() = default;
        Lazy(const Lazy&) noexcept {}
        Lazy& operator=(const Lazy&)
        {
            std::lock_guard lock(mutex);
            ready.store(nullptr, std::memory_order_relaxed);
            built.reset();
            return *this;
        }
        std::mutex mutex;
        std::atomic<const KeyIndex*> ready{nullptr};
        std::unique_ptr<KeyIndex> built;
    };
    mutable Lazy m_keyIndex;
};

// A table's columns move, not copy, when its vector of columns grows: a copy would copy every value.
static_assert(std::is_nothrow_move_constructible_v<Column>);

struct Table {
    std::vector<Column> columns;
    std::size_t recordCount = 0;

    // A table may borrow columns from other tables instead of holding their values: record i of
    // a column borrowed through a link has the value of record rows[i] of the link's source (none
    // where that is kNoRow). Linking a query's answer onto a view's records, and merging the
    // answers of two results by key, take this form, so the per-record cost is one index per
    // source instead of a copy of every metric.
    static constexpr std::uint32_t kNoRow = UINT32_MAX;
    struct Link {
        std::shared_ptr<const Table> source;
        tarn_1_18::Array<std::uint32_t> rows;
    };
    std::vector<Link> links;

    olmix2::variant_t value(std::size_t column, std::size_t record) const
    {
        const Column& c = columns[column];
        if (c.link < 0)
            return c.value(record);
        const Link& link = links[static_cast<std::size_t>(c.link)];
        if (record >= link.rows.size() || link.rows[record] == kNoRow)
            return olmix2::variant_t();
        return link.source->value(c.sourceColumn, link.rows[record]);
    }
};

// Wraps a finished table; the table must not change afterwards.
olmix2::sptr_t<IRecordSet> makeRecordSet(std::shared_ptr<const Table> table);
// The table behind a record set that makeRecordSet made, else null: the provider's own code reads
// such tables column by column instead of cell by cell.
std::shared_ptr<const Table> tableOf(const IRecordSet* records);

// The properties bag of a field of that name and type.
olmix2::variant_bag_t fieldProperties(const std::wstring& name, field_type_t type);

} // namespace quor4_2::detail
