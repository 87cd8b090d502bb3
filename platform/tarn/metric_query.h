// A grouped metric query of the engine and its answer: metric sums per instruction, per source
// line or per module, restricted to code ranges, a source file or threads. The data-view provider
// turns the answer into the metric record sets it aggregates onto its views.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "olmix/variant.h"
#include "tarn/records.h"
#include "tarn/recycled_blocks.h"

namespace tarn_1_18 {

// An allocator that leaves the new elements of a resized array uninitialised where a default value
// means none, so that an array written in full right after it is sized (by several threads, each
// its own part) is not first filled with zeros by one. resize(n, value), assign and push_back
// initialise as usual. Arrays of a quarter megabyte or more take their memory from the recycled
// blocks.
template <class T> class UninitialisedAllocator : public std::allocator<T> {
public:
    template <class U> struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() noexcept = default;
    template <class U> UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_array_new_length();
        if (n * sizeof(T) < recycled::kFromBytes)
            return std::allocator<T>::allocate(n);
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "recycled blocks have operator new's alignment");
        return static_cast<T*>(recycled::take(n * sizeof(T)));
    }
    void deallocate(T* at, std::size_t n) noexcept
    {
        if (n * sizeof(T) < recycled::kFromBytes)
            std::allocator<T>::deallocate(at, n);
        else
            recycled::give(at, n * sizeof(T));
    }

    template <class U> void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args> void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

// The arrays of the typed answers, which the data-view provider takes over as they are.
template <class T> using Array = std::vector<T, UninitialisedAllocator<T>>;

enum group_by_t : int {
    GB_ADDRESS = 0, // one row per instruction: group = module id, key = instruction start address
    GB_LINE = 1,    // one row per source line: group = source file id, key = line
    GB_MODULE = 2,  // one row per module: group = module id, key = 0
};

struct MetricQuery {
    group_by_t groupBy = GB_ADDRESS;
    // GB_ADDRESS and GB_LINE: the samples inside these ranges (a function instance's ranges).
    std::vector<CodeRange> ranges;
    // GB_LINE without ranges: every line of this source file, whichever function it belongs to.
    std::int64_t sourceFileId = 0;
    // Empty: every thread.
    std::vector<std::int64_t> threadIds;
    // The value columns, in this order. Empty: every leaf metric in tree order. A metric with
    // sub-metrics sums the samples of all its leaves.
    std::vector<std::int64_t> metricIds;
};

struct MetricRow {
    std::int64_t group = 0;
    std::uint64_t key = 0;
    // One value per column of GroupedMetrics::metricIds: unsigned 64-bit for integer metrics,
    // double for real ones, empty where the row has no sample of that metric.
    std::vector<olmix2::variant_t> values;
};

struct GroupedMetrics {
    group_by_t groupBy = GB_ADDRESS;
    std::vector<std::int64_t> metricIds;
    std::vector<MetricRow> rows; // ascending by (group, key); only rows with at least one sample

    // The row of (group, key), or null.
    const MetricRow* find(std::int64_t group, std::uint64_t key) const;
};

// The answer of GroupedMetrics in one flat table: place i's value of column c is
// values[i * metricIds.size() + c].
struct GroupedMetricTable {
    struct Place {
        std::int64_t group = 0;
        std::uint64_t key = 0;
    };

    group_by_t groupBy = GB_ADDRESS;
    std::vector<std::int64_t> metricIds;
    std::vector<Place> places; // ascending by (group, key); only places with at least one sample
    std::vector<olmix2::variant_t> values;

    olmix2::variant_t* row(std::size_t place) { return values.data() + place * metricIds.size(); }
    const olmix2::variant_t* row(std::size_t place) const { return values.data() + place * metricIds.size(); }
};

// The same answer with one typed array per value column, for callers that keep the sums in
// columns of their own: no variant per cell.
struct GroupedMetricColumns {
    struct Column {
        bool integer = false;          // integers holds the sums, else reals
        Array<std::uint64_t> integers; // one per place
        Array<double> reals;           // one per place
        Array<unsigned char> present;  // one per place: 0 where the place has no sample
    };

    group_by_t groupBy = GB_ADDRESS;
    std::vector<std::int64_t> metricIds;
    // Place i is (groups[i], keys[i]), ascending by (group, key).
    Array<std::int64_t> groups;
    Array<std::uint64_t> keys;
    std::vector<Column> columns; // one per metric id
};

} // namespace tarn_1_18
