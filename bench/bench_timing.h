// Timing helpers the benchmark programs share: the milliseconds since a moment and the median of
// per-round figures, which one disturbed round on a shared machine cannot move.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace brisel_bench {

inline double millisecondsSince(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace brisel_bench
