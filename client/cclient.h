#pragma once

#include <cstddef>
#include <vector>

#include "platform/winsock.h"
#include "shared/player.h"

// The client's one connection to the server: a TCP socket carrying 128-byte
// records both ways, and a UDP socket read each frame before the TCP records,
// until nothing waits there or a receive fails. The UDP socket is bound to the
// server's address and port and, only when that bind succeeds, connected
// there, so it takes datagrams from that address and port alone; after a
// failed bind it has no port and nothing reaches it. The server sends its
// datagram copies to this connection's TCP port, so either way the moves come
// by TCP.
class CClient {
public:
    CClient();
    virtual ~CClient();

    CClient(const CClient&) = delete;
    CClient& operator=(const CClient&) = delete;

    // Connects, blocking, to the dotted IPv4 address at port; then makes both
    // sockets non-blocking. On failure shows "サーバに接続できません。" and
    // returns false.
    bool Connect(const char* address, int port);

    // Hands out the next whole TCP record: RECV_RECORD a record (count = its
    // size), RECV_NOTHING none whole yet, RECV_CLOSED the connection closed or
    // failed, reported once every record read before it has been handed out.
    ReceiveResult Recv(void* buffer, int size, int& count);
    // One datagram, the same results; a datagram is a record or nothing.
    ReceiveResult RecvUdp(void* buffer, int size, int& count);

    // Queues the bytes behind any unsent ones and sends what the socket takes;
    // false when the send failed or the backlog passed its bound.
    bool Send(const void* buffer, int length);

    // Unsent bytes past this bound mean the server has stopped reading: the
    // connection counts as failed.
    static constexpr std::size_t UNSENT_LIMIT = 1 << 20;

    // The most bytes one read takes from the TCP socket: a burst of up to
    // 512 records costs one system call.
    static constexpr std::size_t RECEIVE_BUFFER_SIZE = 64 * 1024;

private:
    // Hands as many unsent bytes to the socket as it takes; false on an error
    // other than would-block.
    bool FlushUnsent();

    SOCKET tcpSock;
    SOCKET udpSock;
    std::vector<unsigned char> received = std::vector<unsigned char>(RECEIVE_BUFFER_SIZE);
    std::size_t receivedStart = 0;  // the first byte read and not yet handed out
    std::size_t receivedEnd = 0;    // one past the last byte read
    bool receiveEnded = false;      // the peer closed or the socket failed
    std::vector<unsigned char> unsent;  // bytes of records not yet taken by the socket
    bool failed = false;                // the backlog passed UNSENT_LIMIT
};
