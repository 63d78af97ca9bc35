#pragma once

// Waiting for what another process or the kernel brings about: the condition
// is looked at again and again until it holds or the time is up.

#include <time.h>

#include <functional>
#include <sstream>
#include <string>

#include "shared/monotonic_clock.h"

// Seconds on the monotonic clock.
inline double nowSeconds()
{
    return static_cast<double>(monotonicNs()) / NS_PER_SECOND;
}

inline void sleepSeconds(double seconds)
{
    const auto whole = static_cast<time_t>(seconds);
    timespec pause{whole, static_cast<long>((seconds - static_cast<double>(whole)) * 1e9)};
    while (nanosleep(&pause, &pause) != 0) {
    }
}

// Polls the condition until it holds or the time is up; true when it held.
inline bool eventually(const std::function<bool()>& condition, double seconds, double pollSeconds = 0.05)
{
    const double deadline = nowSeconds() + seconds;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (nowSeconds() > deadline) {
            return false;
        }
        sleepSeconds(pollSeconds);
    }
}

// The start of a failure message for a wait that ran out: what it waited for and how long.
inline std::string waitedFor(const std::string& awaited, double seconds)
{
    std::ostringstream text;
    text << "waited " << seconds << " s for " << awaited;
    return text.str();
}
