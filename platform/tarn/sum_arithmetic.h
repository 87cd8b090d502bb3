// Adding up metric values without wrapping: integer sums stop at the largest value their type
// holds. The engine's grouped sums, the stored sums of the result writer and the provider's
// merged sums all add through these.
#pragma once

#include <cstdint>
#include <limits>

namespace tarn_1_18 {

inline std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) noexcept
{
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

inline std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) noexcept
{
    std::uint64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

} // namespace tarn_1_18
