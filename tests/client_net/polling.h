#pragma once

// Polling for the client's non-blocking receives.

#include <unistd.h>

#include <cstdint>

#include "shared/monotonic_clock.h"
#include "shared/player.h"

inline void pauseOneMs()
{
    usleep(1000);
}

// Polls a receive until it gives something other than RECV_NOTHING, for at
// most 5 s.
template <typename Receive>
ReceiveResult pollUntilSomething(Receive receive)
{
    const std::int64_t deadline = monotonicNs() + 5 * NS_PER_SECOND;
    ReceiveResult result = receive();
    while (result == RECV_NOTHING && monotonicNs() < deadline) {
        pauseOneMs();
        result = receive();
    }
    return result;
}
