// The process's memory as /proc tells it, for the benchmark programs' memory figures: its resident
// size and peak, and a reset of the peak so that a figure covers one step only.
#pragma once

#include <fstream>
#include <string>

namespace brisel_bench {

// The process's resident memory and its peak, in bytes; -1 where /proc does not say.
inline void residentMemory(long long& current, long long& peak)
{
    current = peak = -1;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            current = std::stoll(line.substr(6)) * 1024;
        else if (line.rfind("VmHWM:", 0) == 0)
            peak = std::stoll(line.substr(6)) * 1024;
    }
}

// Sets the peak back to the current resident size.
inline void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace brisel_bench
