#pragma once

// Polling for the client's non-blocking receives.

#include "shared/player.h"
#include "support/waiting.h"

// Polls a receive every millisecond until it gives something other than
// RECV_NOTHING, for at most 5 s.
template <typename Receive>
ReceiveResult pollUntilSomething(Receive receive)
{
    ReceiveResult result = RECV_NOTHING;
    eventually([&] { return (result = receive()) != RECV_NOTHING; }, 5, 0.001);
    return result;
}
