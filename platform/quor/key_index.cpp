/*
 * Builds the bucket table of the key index from the first and last keys, and provides the binary
 * search that crowded buckets fall back to.
 */
#include "quor/key_index.h"

#include <algorithm>

namespace quor4_2::detail {

KeyIndex::KeyIndex(const std::uint64_t* keys, std::size_t count) : m_keys(keys), m_count(count)
{
    if (count == 0)
        return;
    m_first = keys[0];
    const std::uint64_t span = keys[count - 1] - m_first;
    // The narrowest buckets that still number no more than the keys.
    while ((span >> m_shift) >= count)
        ++m_shift;
    m_buckets = (span >> m_shift) + 1;
    m_bucketFirst.resize(static_cast<std::size_t>(m_buckets) + 1);
    std::size_t bucket = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t of = (keys[i] - m_first) >> m_shift;
        // Each bucket up to this key's bucket, including empty ones, starts at record i; the loop
        // below fills the rest, and the final entry, with count.
        while (bucket <= of)
            m_bucketFirst[bucket++] = static_cast<std::uint32_t>(i);
    }
    while (bucket < m_bucketFirst.size())
        m_bucketFirst[bucket++] = static_cast<std::uint32_t>(count);
}

std::size_t KeyIndex::partitionPoint(std::size_t low, std::size_t high, std::uint64_t key) const
{
    return static_cast<std::size_t>(
        std::partition_point(m_keys + low, m_keys + high, [key](std::uint64_t k) { return k <= key; }) - m_keys);
}

} // namespace quor4_2::detail
