// Timing helpers the benchmark programs share: the milliseconds since a moment, the wall and CPU
// time of one piece of work, and the median of per-round figures, which one disturbed round on a
// shared machine cannot move.
#pragma once

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <oneapi/tbb/global_control.h>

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
// near its wall time; a query on eight threads up to eight times it). That CPU time is what the
// machine pays, not the work: oneTBB's workers spin while they wait for a piece and after the
// last one. oneThreadCpuMs is the same work with oneTBB held to the calling thread (see
// measureWithOneThread), the work itself; negative where it was not measured.
struct Spent {
    double wallMs = 0;
    double cpuMs = 0;
    double oneThreadCpuMs = -1;
    // The work's runs in its measurement; the figures are per run.
    int runs = 1;
};

// The CPU time is read after a short pause: oneTBB's workers spin a little before they sleep, and
// that is charged to the work that woke them, not to whatever runs next.
inline constexpr std::chrono::milliseconds kSettle{5};
// Over the pause the process picks up a little CPU time of its own whatever it does (up to a few
// tenths of a millisecond: timers, the allocator, wx), which would be most of a figure for a piece
// of work under a millisecond. Such work runs again and again until the runs have taken this
// long, and the figures are per run: the pause's share is then a small part of the figure.
inline constexpr double kLeastMeasuredMs = 25;

template <class Work> bool measure(Spent& spent, Work&& work)
{
    const double cpu = processCpuMilliseconds();
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    bool ok = work();
    int runs = 1;
    while (ok && millisecondsSince(start) < kLeastMeasuredMs) {
        ok = work();
        ++runs;
    }
    spent.wallMs = millisecondsSince(start) / runs;
    std::this_thread::sleep_for(kSettle);
    spent.cpuMs = (processCpuMilliseconds() - cpu) / runs;
    spent.runs = runs;
    return ok;
}

// measure, then the same work again with oneTBB held to the calling thread for its
// oneThreadCpuMs. The work is planned as before (a global limit leaves the arena's concurrency,
// which the engine and the models cut their pieces by, as it is), but no worker takes a piece, so
// its CPU time is the work without any thread's waiting.
template <class Work> bool measureWithOneThread(Spent& spent, Work&& work)
{
    if (!measure(spent, work))
        return false;
    Spent alone;
    {
        tbb::global_control oneThread(tbb::global_control::max_allowed_parallelism, 1);
        // The workers of the run before leave the arena first.
        std::this_thread::sleep_for(kSettle);
        if (!measure(alone, work))
            return false;
    }
    spent.oneThreadCpuMs = alone.cpuMs;
    return true;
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
// same load of a shared machine) and gives ratios first / second of CPU time, of the work (the
// one-thread CPU time where a side has it, else its CPU time) and of wall time. Every figure it
// answers is a median over the rounds, so a first round that reads the result from the disk, or
// one disturbed round, moves none of them.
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
    double cpuRatio() const { return ratio(&cpuOf); }
    double workRatio() const { return ratio(&workOf); }
    double wallRatio() const { return ratio(&wallOf); }

private:
    static double wallOf(const Spent& s) { return s.wallMs; }
    static double cpuOf(const Spent& s) { return s.cpuMs; }
    static double workOf(const Spent& s) { return s.oneThreadCpuMs >= 0 ? s.oneThreadCpuMs : s.cpuMs; }

    static Spent medians(const std::vector<Spent>& spent)
    {
        std::vector<double> wall, cpu, oneThread, runs;
        for (const Spent& s : spent) {
            wall.push_back(s.wallMs);
            cpu.push_back(s.cpuMs);
            if (s.oneThreadCpuMs >= 0)
                oneThread.push_back(s.oneThreadCpuMs);
            runs.push_back(s.runs);
        }
        return {median(wall), median(cpu), oneThread.empty() ? -1 : median(oneThread), int(median(runs))};
    }
    double ratio(double (*figure)(const Spent&)) const
    {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < rounds(); ++i)
            ratios.push_back(figure(m_second[i]) > 0 ? figure(m_first[i]) / figure(m_second[i]) : 0);
        return median(ratios);
    }

    std::vector<Spent> m_first, m_second;
};

// The text of a side's figures for the summaries: "wall | CPU", with " (1 thread CPU)" where the
// side was also measured on one thread; milliseconds, with more decimals below a tenth of one.
inline std::string figures(const Spent& spent)
{
    auto ms = [](double value) {
        char text[24];
        std::snprintf(text, sizeof text, value < 0.1 ? "%9.4f" : "%9.2f", value);
        return std::string(text);
    };
    std::string text = ms(spent.wallMs) + " | " + ms(spent.cpuMs);
    return text + (spent.oneThreadCpuMs >= 0 ? " (1 thread " + ms(spent.oneThreadCpuMs) + ")" : std::string(21, ' '));
}

} // namespace brisel_bench
