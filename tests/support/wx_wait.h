// Pumps the GUI until a condition holds or time runs out (wxYield works without a main loop).
#pragma once

#include <functional>

#include <wx/app.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

namespace brisel_test {

inline bool waitFor(const std::function<bool()>& pred, long ms = 3000)
{
    wxStopWatch sw;
    while (!pred()) {
        if (sw.Time() > ms)
            return false;
        wxYield();
        wxMilliSleep(5);
    }
    return true;
}

// Pumps the GUI for ms milliseconds: pending paints and queued calls run.
inline void pumpFor(long ms)
{
    wxStopWatch sw;
    while (sw.Time() < ms) {
        wxYield();
        wxMilliSleep(5);
    }
}

} // namespace brisel_test
