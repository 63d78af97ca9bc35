#pragma once

#include <cstddef>
#include <vector>

#include "platform/winsock.h"

// The client's one connection to the server: a TCP socket carrying 128-byte
// records both ways, and a UDP socket polled for datagram copies of moves.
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

    // One receive: 1 a whole record arrived (count = its size), 0 nothing yet,
    // 2 the connection closed or failed.
    int Recv(void* buffer, int size, int& count);
    int RecvUdp(void* buffer, int size, int& count);

    // Queues the bytes behind any unsent ones and sends what the socket takes;
    // false when the send failed or the backlog passed its bound.
    bool Send(const void* buffer, int length);

private:
    SOCKET tcpSock;
    SOCKET udpSock;
    std::vector<unsigned char> received;  // bytes of a record not yet whole
    std::vector<unsigned char> unsent;    // bytes of records not yet taken by the socket
};
