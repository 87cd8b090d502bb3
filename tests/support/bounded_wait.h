// Waits, without a window, for a condition another thread makes true. The wait has a limit, so a
// fault fails the test with its own message instead of hanging it until the runner's timeout.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace brisel_test {

// Far above what any of these waits takes, even under ThreadSanitizer on a busy machine.
inline constexpr std::chrono::milliseconds kThreadWaitLimit{10000};

// The pause between two looks: the waiting thread sleeps through it rather than spinning, so the
// thread or process it waits for keeps the core on a busy machine.
inline constexpr std::chrono::milliseconds kLookInterval{2};

// True as soon as pred holds (the first look is at once); false when it still does not hold after
// the limit.
inline bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = kThreadWaitLimit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return pred();
        std::this_thread::sleep_for(kLookInterval);
    }
    return true;
}

} // namespace brisel_test
