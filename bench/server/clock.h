#pragma once

#include <sys/socket.h>
#include <time.h>

#include <cstdint>

#include "shared/monotonic_clock.h"

// Nanoseconds on the real-time clock, the one the kernel stamps received
// packets with: every send and receipt is stamped with it.
inline std::int64_t wallNs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * NS_PER_SECOND + now.tv_nsec;
}

// Room for the receive timestamp of one message.
constexpr std::size_t STAMP_CONTROL_SIZE = CMSG_SPACE(sizeof(timespec));

// When the kernel received the data a recvmsg returned (SO_TIMESTAMPNS), or
// fallback when the message carries no stamp.
inline std::int64_t arrivalNs(const msghdr& message, std::int64_t fallback)
{
    for (const cmsghdr* part = CMSG_FIRSTHDR(&message); part != nullptr;
         part = CMSG_NXTHDR(const_cast<msghdr*>(&message), const_cast<cmsghdr*>(part))) {
        if (part->cmsg_level == SOL_SOCKET && part->cmsg_type == SCM_TIMESTAMPNS) {
            timespec stamp;
            __builtin_memcpy(&stamp, CMSG_DATA(part), sizeof stamp);
            return static_cast<std::int64_t>(stamp.tv_sec) * NS_PER_SECOND + stamp.tv_nsec;
        }
    }
    return fallback;
}
