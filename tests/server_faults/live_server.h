#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

constexpr std::uint16_t LIVE_PORT = 9850;

// The real waystation binary on its fixed port, with its console on a pipe;
// killed at the end.
class LiveServer {
public:
    LiveServer() = default;
    ~LiveServer();

    LiveServer(const LiveServer&) = delete;
    LiveServer& operator=(const LiveServer&) = delete;

    // Waits until the port is free, starts the server and waits for its banner.
    bool start();

    // Everything the console has printed so far.
    const std::string& console();

private:
    pid_t pid = -1;
    int output = -1;
    std::string printed;
};
