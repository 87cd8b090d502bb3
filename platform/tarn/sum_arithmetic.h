// Adding up metric values without wrapping: integer sums stop at kLargestSum, the largest integer
// a result can store, wherever the adding happens. The engine's grouped sums, the stored sums of
// the result writer and the provider's merged and linked sums all add through these, so one total
// is the same whichever of them added its parts.
#pragma once

#include <cstdint>
#include <limits>

namespace tarn_1_18 {

// 2^63 - 1: results keep integers as SQLite's signed 64-bit numbers.
inline constexpr std::int64_t kLargestSum = std::numeric_limits<std::int64_t>::max();

inline std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) noexcept
{
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? kLargestSum : std::numeric_limits<std::int64_t>::min();
}

// The unsigned form that the provider's cells hold: it stops at the same bound as the signed one.
inline std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) noexcept
{
    constexpr auto largest = static_cast<std::uint64_t>(kLargestSum);
    std::uint64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) || sum > largest ? largest : sum;
}

} // namespace tarn_1_18
