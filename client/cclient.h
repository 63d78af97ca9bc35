#pragma once

#include <cstddef>
#include <vector>

#include "platform/winsock.h"
#include "shared/player.h"

// The client's one connection to the server: a TCP socket carrying 128-byte
// records both ways, and a UDP socket polled for datagram copies of moves
// that takes datagrams from the server's address and port alone.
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

    // One receive: RECV_RECORD a whole record arrived (count = its size),
    // RECV_NOTHING nothing yet, RECV_CLOSED the connection closed or failed.
    int Recv(void* buffer, int size, int& count);
    int RecvUdp(void* buffer, int size, int& count);

    // Queues the bytes behind any unsent ones and sends what the socket takes;
    // false when the send failed or the backlog passed its bound.
    bool Send(const void* buffer, int length);

    // Unsent bytes past this bound mean the server has stopped reading: the
    // connection counts as failed.
    static constexpr std::size_t UNSENT_LIMIT = 1 << 20;

private:
    // Hands as many unsent bytes to the socket as it takes; false on an error
    // other than would-block.
    bool FlushUnsent();

    SOCKET tcpSock;
    SOCKET udpSock;
    unsigned char received[RECORD_SIZE] = {};  // bytes of a record not yet whole
    std::size_t receivedBytes = 0;
    std::vector<unsigned char> unsent;         // bytes of records not yet taken by the socket
    bool failed = false;                       // the backlog passed UNSENT_LIMIT
};
