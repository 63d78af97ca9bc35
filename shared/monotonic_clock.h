#pragma once

#include <time.h>

#include <cstdint>

constexpr std::int64_t NS_PER_MS = 1'000'000;
constexpr std::int64_t NS_PER_SECOND = 1'000'000'000;

// Nanoseconds on the monotonic clock, which no change of the system's time
// moves: timers, limits and measured windows.
inline std::int64_t monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * NS_PER_SECOND + now.tv_nsec;
}
