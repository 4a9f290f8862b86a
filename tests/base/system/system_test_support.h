// Time as the socket and channel tests measure it: milliseconds of the
// steady clock, to bound waits and to see that a failure came at once.
#pragma once

#include <chrono>

namespace system_test {

inline long long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace system_test
