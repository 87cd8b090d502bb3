// Timing helpers the benchmark programs share: the milliseconds since a moment, the wall and CPU
// time of one piece of work, and the median of per-round figures, which one disturbed round on a
// shared machine cannot move.
#pragma once

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

namespace brisel_bench {

inline double millisecondsSince(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

// The CPU time every thread of the process has used so far.
inline double processCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// What one piece of work took: the wall time a caller waits, and the CPU time of the whole process
// over it, which counts every thread the work spreads over (a reader on one thread has a CPU time
// near its wall time; a query on eight threads up to eight times it).
struct Spent {
    double wallMs = 0;
    double cpuMs = 0;
};

// The CPU time is read after a short pause: oneTBB's workers spin a little before they sleep, and
// that is charged to the work that woke them, not to whatever runs next.
inline constexpr std::chrono::milliseconds kSettle{5};

template <class Work> bool measure(Spent& spent, Work&& work)
{
    const double cpu = processCpuMilliseconds();
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    const bool ok = work();
    spent.wallMs = millisecondsSince(start);
    std::this_thread::sleep_for(kSettle);
    spent.cpuMs = processCpuMilliseconds() - cpu;
    return ok;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The rounds of a comparison of two sides: each round runs both (in turns first, so both see the
// same load of a shared machine) and gives a ratio first / second of CPU time and one of wall time.
// Every figure it answers is a median over the rounds, so a first round that reads the result from
// the disk, or one disturbed round, moves none of them.
class PairedRounds {
public:
    void add(const Spent& first, const Spent& second)
    {
        m_first.push_back(first);
        m_second.push_back(second);
    }
    std::size_t rounds() const { return m_first.size(); }
    // Whether the next round runs the first side first.
    bool firstSideFirst() const { return rounds() % 2 == 0; }
    Spent first() const { return medians(m_first); }
    Spent second() const { return medians(m_second); }
    double cpuRatio() const { return ratio(&Spent::cpuMs); }
    double wallRatio() const { return ratio(&Spent::wallMs); }

private:
    static Spent medians(const std::vector<Spent>& spent)
    {
        std::vector<double> wall, cpu;
        for (const Spent& s : spent) {
            wall.push_back(s.wallMs);
            cpu.push_back(s.cpuMs);
        }
        return {median(wall), median(cpu)};
    }
    double ratio(double Spent::*figure) const
    {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < rounds(); ++i)
            ratios.push_back(m_second[i].*figure > 0 ? m_first[i].*figure / (m_second[i].*figure) : 0);
        return median(ratios);
    }

    std::vector<Spent> m_first, m_second;
};

} // namespace brisel_bench
