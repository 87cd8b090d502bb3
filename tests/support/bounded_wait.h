// Waits, without a window, for a condition another thread makes true. The wait has a limit, so a
// fault fails the test with its own message instead of hanging it until the runner's timeout.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace brisel_test {

// Far above what any of these waits takes, even under ThreadSanitizer on a busy machine.
inline constexpr std::chrono::milliseconds kThreadWaitLimit{10000};

// True as soon as pred holds; false when it still does not hold after the limit.
inline bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = kThreadWaitLimit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return pred();
        std::this_thread::yield();
    }
    return true;
}

} // namespace brisel_test
