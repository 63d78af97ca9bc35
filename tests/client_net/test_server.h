#pragma once

// A plain blocking TCP listener on 127.0.0.1:9850 standing in for the server,
// and polling helpers for the client's non-blocking receives.

#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "client/cclient.h"
#include "tests/support/loopback_listener.h"

constexpr std::uint16_t GAME_PORT = 9850;

class TestServer {
public:
    TestServer()
    {
        listener = listenOnLoopback(GAME_PORT, 8);
        bound = listener >= 0;
    }

    ~TestServer()
    {
        closePeer();
        close(listener);
    }

    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // Takes the connection the client made; reads time out after 5 s.
    bool acceptPeer()
    {
        peer = accept(listener, nullptr, nullptr);
        const timeval timeout = {5, 0};
        setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        return peer >= 0;
    }

    bool sendBytes(const void* bytes, std::size_t size) const
    {
        return send(peer, bytes, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
    }

    // Reads exactly size bytes; false on a close, an error or the timeout.
    bool readBytes(void* bytes, std::size_t size) const
    {
        auto* out = static_cast<unsigned char*>(bytes);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = recv(peer, out + done, size - done, 0);
            if (n <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // True when nothing arrives within a short wait.
    bool nothingArrives() const
    {
        const timeval shortWait = {0, 200000};
        setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &shortWait, sizeof shortWait);
        unsigned char byte;
        const bool quiet = recv(peer, &byte, 1, 0) < 0;
        const timeval timeout = {5, 0};
        setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        return quiet;
    }

    void closePeer()
    {
        if (peer >= 0) {
            close(peer);
            peer = -1;
        }
    }

    bool bound = false;
    int listener = -1;
    int peer = -1;
};

// Monotonic milliseconds. (The C++ <chrono> header does not build with the
// CP932 execution character set, so the tests use the POSIX clock.)
inline long long monotonicMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

inline void pauseOneMs()
{
    usleep(1000);
}

// Polls a receive until it gives something other than 0, for at most 5 s.
template <typename Receive>
int pollUntilSomething(Receive receive)
{
    const long long deadline = monotonicMs() + 5000;
    int result = receive();
    while (result == 0 && monotonicMs() < deadline) {
        pauseOneMs();
        result = receive();
    }
    return result;
}
