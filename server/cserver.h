#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/winsock.h"

// The server's sockets: the listening TCP socket, the UDP socket, and every
// accepted connection. Records are collected whole on the way in; on the way
// out each connection keeps its unsent bytes, and the cycle's datagrams wait
// for Flush, so a connection never carries a partial record and each move's
// datagram leaves before its TCP copy. One epoll set watches the listening
// socket and every connection, so a wait or a readiness check costs the same
// however many players are idle.
class CServer {
public:
    CServer();
    virtual ~CServer();

    CServer(const CServer&) = delete;
    CServer& operator=(const CServer&) = delete;

    // The call that made Init fail, and its error number.
    struct SetupFailure {
        const char* call = nullptr;
        int error = 0;
    };

    // Creates the wait set, binds both sockets to every local address at port
    // (0 picks a free port, which localAddr then holds) and makes them
    // non-blocking. Returns udpSock, or INVALID_SOCKET with setupFailure
    // telling what failed.
    SOCKET Init(std::uint16_t port);

    // Takes one pending connection: true with its socket and the peer's
    // address. When the process is out of descriptors, the waiting connections
    // are left pending until Close frees one.
    bool Accept(SOCKET& socket, sockaddr_in& address);

    // RECV_RECORD when a whole record of size bytes is there (copied to
    // buffer, count = size), RECV_NOTHING when not yet, RECV_CLOSED when the
    // connection closed or failed. Whole records that arrived before a close
    // are handed out before it is reported.
    int Recv(SOCKET socket, void* buffer, int size, std::int32_t& count);

    // Queues the bytes behind the connection's unsent ones; false when a send
    // to it has failed or it has been dropped. Flush sends them.
    bool Send(SOCKET socket, const void* buffer, int length);

    // Queues one datagram for Flush; always true.
    bool SendTo(SOCKET socket, const void* buffer, int length, sockaddr_in address);

    void Close(SOCKET socket);

    // Sends the queued datagrams, then each connection's unsent bytes.
    void Flush();

    // Waits up to timeoutMs for a socket to become readable, sending unsent
    // bytes to connections that become writable meanwhile. True when a socket
    // has become readable.
    bool Poll(int timeoutMs);

    // Brings readiness up to date at the start of a cycle, unless a Poll has
    // just done so.
    void RefreshReadiness();

    // True when Accept or Recv has something to do without waiting: a pending
    // connection, a readable socket, a whole record already collected, or a
    // dropped connection to report.
    bool HasWorkReady() const;

    // Unsent bytes past this bound mean the peer has stopped reading: the
    // connection is dropped, and its next Recv reports RECV_CLOSED at once.
    static constexpr std::size_t UNSENT_LIMIT = 1 << 20;

    SOCKET tcpSock;
    SOCKET udpSock = INVALID_SOCKET;
    sockaddr_in localAddr = {};
    SetupFailure setupFailure;

private:
    struct Connection {
        std::vector<std::uint8_t> received;  // bytes read but not yet handed out
        std::vector<std::uint8_t> unsent;    // bytes queued but not yet taken by the socket
        bool readable = true;                // a read may find data
        bool writable = true;                // the last send did not find the socket full
        bool watchingOutput = false;         // the epoll set waits for room to send
        bool sendFailed = false;             // nothing more is sent; what arrived is still read
        bool dropped = false;                // past UNSENT_LIMIT: reported closed at once
    };

    struct Datagram {
        SOCKET socket;
        sockaddr_in address;
        std::vector<std::uint8_t> bytes;
    };

    void SendUnsent(Connection& connection, SOCKET socket);
    void SendDatagrams();
    void WatchOutput(Connection& connection, SOCKET socket, bool watchOutput);

    std::map<SOCKET, Connection> connections;
    std::vector<Datagram> datagrams;
    int readiness = -1;  // the epoll set
    bool listenerReady = true;
    bool acceptPaused = false;  // out of descriptors: the listening socket is out of the epoll set
    bool readinessFresh = false;
};
