#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "shared/player.h"
#include "support/player_records.h"

// A raw player connection for tests: a blocking TCP socket to 127.0.0.1 with
// a receive timeout, and optionally a UDP socket bound to the TCP socket's
// own address and port, where the server's move datagrams arrive.
class TestClient {
public:
    struct Options {
        bool udp = false;
        int receiveBuffer = 0;  // SO_RCVBUF before connecting; 0 keeps the default
    };

    explicit TestClient(std::uint16_t port);
    TestClient(std::uint16_t port, Options options);
    ~TestClient();

    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    void sendBytes(const void* bytes, std::size_t length);
    void send(const Player& record);

    // Hands the socket what it takes of the bytes without waiting; the count
    // taken, 0 when the socket is full or the connection has failed.
    std::size_t sendWithoutWaiting(const void* bytes, std::size_t length);

    // The next whole record, waiting up to a few seconds; nullopt on timeout or close.
    std::optional<Player> receive();

    // Every whole record that has arrived, without waiting.
    std::vector<Player> drain();

    // The next datagram already there, without waiting.
    std::optional<Player> receiveDatagram();

    // True when no byte has arrived that was not handed out.
    bool nothingPending();

    // Closes the connection with a reset instead of an orderly close.
    void reset();

    sockaddr_in localAddress() const;

private:
    int tcp = -1;
    int udp = -1;
    std::vector<std::uint8_t> pending;  // bytes of a record not yet whole
};
