// Where a key falls among ascending integer keys, in a step or two: the keys' range is cut into
// buckets of equal width, at most one per key, and each bucket knows its first record. A view's
// key column builds one on first need (Column::keyIndex), and linking a sparse answer onto a long
// view looks each key up there instead of walking the view records in between.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quor4_2::detail {

class KeyIndex {
public:
    // keys must ascend (equal neighbours allowed) and stay where they are while the index is used.
    KeyIndex(const std::uint64_t* keys, std::size_t count);

    // The first record whose key is above key; count when none is.
    std::size_t firstAbove(std::uint64_t key) const
    {
        if (m_count == 0 || key < m_first)
            return 0;
        const std::uint64_t bucket = (key - m_first) >> m_shift;
        if (bucket >= m_buckets)
            return m_count;
        const std::size_t low = m_bucketFirst[bucket];
        const std::size_t high = m_bucketFirst[bucket + 1];
        // The records of the bucket: a few where keys are spread evenly, counted without a branch
        // per record (the loads do not wait for one another); many where they crowd.
        if (high - low > kCountedRecords)
            return partitionPoint(low, high, key);
        // Past the bucket's end the last record is counted again (a key of an earlier bucket
        // where the bucket is empty), and the count is cut to the bucket's records.
        const std::size_t last = high > 0 ? high - 1 : 0;
        std::size_t below = 0;
        for (std::size_t k = 0; k < kCountedRecords; ++k)
            below += m_keys[std::min(low + k, last)] <= key;
        return low + std::min(below, high - low);
    }

    // The first record whose key is key or above it.
    std::size_t firstFrom(std::uint64_t key) const { return key == 0 ? 0 : firstAbove(key - 1); }

private:
    static constexpr std::size_t kCountedRecords = 4;

    std::size_t partitionPoint(std::size_t low, std::size_t high, std::uint64_t key) const;

    const std::uint64_t* m_keys;
    std::size_t m_count;
    std::uint64_t m_first = 0;
    int m_shift = 0;
    std::uint64_t m_buckets = 0;
    // One more than buckets: the first record of each bucket, then count. Records are counted in
    // 32 bits, as the links that the index serves are.
    std::vector<std::uint32_t> m_bucketFirst;
};

} // namespace quor4_2::detail
