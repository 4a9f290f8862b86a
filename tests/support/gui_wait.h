// Waiting in window tests: letting the toolkit handle what is pending for
// a while, and waiting for a condition with a time limit. Both run the
// toolkit's pending events and yield, so posted events, timers and paints
// happen while the test waits.
#pragma once

#include <wx/app.h>
#include <wx/utils.h>

#include <chrono>
#include <functional>
#include <thread>

namespace test_gui {

// Handles pending events for at least the time given (once when it is 0).
inline void settle(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
}

// Handles events until the condition holds or the time is up; the
// condition's last value.
inline bool settle_until(const std::function<bool()>& condition, int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        settle(10);
    }
    return true;
}

}  // namespace test_gui
