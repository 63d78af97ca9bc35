#pragma once

// What the kernel holds on one TCP connection between the server on port
// 9850 and a client, read with ss(8): the bytes the server's side has queued
// to send and the bytes the client's side has received but not yet read.

#include <sys/types.h>

#include <cstdint>
#include <optional>

struct LinkQueues {
    std::uint64_t serverSendQueue = 0;
    std::uint64_t clientReceiveQueue = 0;
    std::uint64_t clientBytesReceived = 0;  // all the client's side has received

    std::uint64_t queued() const { return serverSendQueue + clientReceiveQueue; }
    // Bytes the client program has read so far.
    std::uint64_t clientBytesRead() const { return clientBytesReceived - clientReceiveQueue; }
};

// The local port of the process's established connection to port 9850.
std::optional<std::uint16_t> clientPortOf(pid_t pid);

// Both ends of the connection from that client port; nothing once it is gone.
std::optional<LinkQueues> sampleLink(std::uint16_t clientPort);
