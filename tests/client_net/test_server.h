#pragma once

// A plain blocking TCP listener on 127.0.0.1:9850 standing in for the server,
// with a UDP socket on the same address and port as the server has, and
// polling helpers for the client's non-blocking receives.

#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include <optional>

#include "client/cclient.h"
#include "support/loopback_sockets.h"
#include "support/udp_sockets.h"

class TestServer {
public:
    // Without the datagram socket nothing holds the UDP port, and the
    // client's own bind to it succeeds.
    explicit TestServer(bool withDatagramSocket = true)
    {
        listener = listenOnLoopback(SERVER_PORT, 8);
        udp = withDatagramSocket ? udpOnLoopback(SERVER_PORT) : -1;
        bound = listener >= 0 && (udp >= 0 || !withDatagramSocket);
    }

    ~TestServer()
    {
        closePeer();
        close(listener);
        if (udp >= 0) {
            close(udp);
        }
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

    // A datagram from the server's address and port to the client's UDP
    // socket, found as the socket of this process connected to them.
    bool sendDatagram(const void* bytes, std::size_t size) const
    {
        const std::optional<sockaddr_in> client = ownUdpSocketConnectedTo(loopbackAddress(SERVER_PORT));
        return client && sendto(udp, bytes, size, 0, reinterpret_cast<const sockaddr*>(&*client), sizeof *client) ==
                             static_cast<ssize_t>(size);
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
    int udp = -1;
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
