#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/winsock.h"
#include "shared/monotonic_clock.h"
#include "shared/player.h"

// The server's sockets: the listening TCP socket, the UDP socket, and every
// accepted connection. Records are collected whole on the way in; on the way
// out each connection keeps its unsent bytes, and the cycle's datagrams wait
// for Flush, so a connection never carries a partial record and each move's
// datagram leaves before its TCP copy. One epoll set watches the listening
// socket and every connection, so a wait or a readiness check costs the same
// however many players are idle. Each connection's records are handed out no
// faster than receiveLimit allows, so one peer's flood cannot make the server
// relay more than its clients can read.
class CServer {
public:
    CServer();
    virtual ~CServer();

    CServer(const CServer&) = delete;
    CServer& operator=(const CServer&) = delete;

    // A call that failed in Init, and its error number.
    struct SetupFailure {
        const char* call = nullptr;
        int error = 0;
    };

    // What Init could not do. A fatal failure (the wait set, or the TCP
    // socket, its bind or listen) leaves a server that cannot take a player.
    // The datagram socket only sends, so failing to make or bind it is no
    // reason to stop: a socket that could not be made sends no copies, and
    // an unbound one sends from a port the system picks at the first send.
    struct SetupReport {
        std::optional<SetupFailure> fatal;
        std::optional<SetupFailure> datagramPort;
    };

    // Creates the wait set, binds both sockets to every local address at port
    // (0 picks a free port, which localAddr then holds) and makes them
    // non-blocking.
    SetupReport Init(std::uint16_t port);

    // Takes one pending connection: true with its socket and the peer's
    // address. When the process is out of descriptors, the waiting connections
    // are left pending until Close frees one; when the system is, until Close
    // frees one or ACCEPT_RETRY_NS has passed, whichever comes first.
    bool Accept(SOCKET& socket, sockaddr_in& address);

    // RECV_RECORD when a whole record of size bytes is there (copied to
    // buffer, count = size), RECV_NOTHING when not yet, RECV_CLOSED when the
    // connection closed or failed. Whole records that arrived before a close
    // are handed out before it is reported. A connection past its receive
    // limit gets RECV_NOTHING and is not read from until the limit lets it go
    // on; a close behind its records waits as well.
    ReceiveResult Recv(SOCKET socket, void* buffer, int size, std::int32_t& count);

    // Queues the bytes behind the connection's unsent ones; false when a send
    // to it has failed or it has been dropped. Flush sends them.
    bool Send(SOCKET socket, const void* buffer, int length);

    // Queues one datagram for Flush, or drops it when socket is
    // INVALID_SOCKET; always true.
    bool SendTo(SOCKET socket, const void* buffer, int length, sockaddr_in address);

    void Close(SOCKET socket);

    // Sends the queued datagrams, then each connection's unsent bytes.
    void Flush();

    // Waits up to timeoutMs for a socket to become readable, sending unsent
    // bytes to connections that become writable meanwhile. A connection held
    // back by its receive limit is left out of the wait, and the wait ends
    // when the first of them may go on, or when accept is to be tried again.
    // True when a socket has become readable, a held-back connection may be
    // received from again, or accept may be tried again.
    bool Poll(int timeoutMs);

    // Brings readiness up to date at the start of a cycle, unless a Poll has
    // just done so.
    void RefreshReadiness();

    // True when Accept or Recv has something to do without waiting: a pending
    // connection, a readable socket, a whole record already collected, or a
    // dropped connection to report. Connections held back by their receive
    // limit have nothing to do until a Poll lets them go on.
    bool HasWorkReady() const;

    // Unsent bytes past this bound mean the peer has stopped reading: the
    // connection is dropped, and its next Recv reports RECV_CLOSED at once.
    static constexpr std::size_t UNSENT_LIMIT = 1 << 20;

    // How fast one connection's records are handed out: up to burst at once,
    // then perSecond on average.
    struct ReceiveLimit {
        std::int64_t perSecond = 0;
        std::int64_t burst = 0;
    };

    // A real client sends at most a step or an attack and a chat line a frame,
    // about 120 records a second, two at a time. A thousand a second with
    // bursts of a hundred (most of a second of its records, arriving at once
    // after a stall on its network) never holds one back, while a flood's
    // relay to each client stays at about 17 records (2 KiB) a frame.
    ReceiveLimit receiveLimit{1000, 100};

    // How long accept rests after the system's file table was full: short
    // beside a player's patience at login, long enough that retrying costs
    // the server nothing measurable while the table stays full.
    static constexpr std::int64_t ACCEPT_RETRY_NS = 100 * NS_PER_MS;

    // The clock of the receive limit and of the accept retry, in
    // nanoseconds; the monotonic clock unless a test sets another before the
    // first connection.
    std::function<std::int64_t()> timerClock;

    // The accept call; ::accept unless a test stands in another.
    std::function<SOCKET(SOCKET, sockaddr*, socklen_t*)> acceptCall;

    SOCKET tcpSock;
    SOCKET udpSock = INVALID_SOCKET;
    sockaddr_in localAddr = {};

private:
    struct Connection {
        std::vector<std::uint8_t> received;  // bytes read but not yet handed out
        std::vector<std::uint8_t> unsent;    // bytes queued but not yet taken by the socket
        bool readable = true;                // a read may find data
        bool writable = true;                // the last send did not find the socket full
        bool watchingOutput = false;         // the epoll set waits for room to send
        bool sendFailed = false;             // nothing more is sent; what arrived is still read
        bool dropped = false;                // past UNSENT_LIMIT: reported closed at once
        // The receive limit as a schedule: each record handed out moves it one
        // interval on from the later of itself and now; a record may be handed
        // out while it runs at most burst - 1 intervals ahead of now.
        std::int64_t schedule = 0;
        bool heldBack = false;  // out of the epoll set until the schedule lets it go on
    };

    struct Datagram {
        SOCKET socket;
        sockaddr_in address;
        std::vector<std::uint8_t> bytes;
    };

    void SendUnsent(Connection& connection, SOCKET socket);
    void SendDatagrams();
    void WatchOutput(Connection& connection, SOCKET socket, bool watchOutput);
    std::int64_t ReceiveInterval() const;
    std::int64_t ResumeTime(const Connection& connection) const;
    bool ApplyReceiveLimit(Connection& connection, SOCKET socket, std::int64_t now);
    void HoldBack(Connection& connection, SOCKET socket);
    void Resume(Connection& connection, SOCKET socket);
    int WaitBound(int timeoutMs) const;
    bool ResumeDue();
    void PauseAccept(std::optional<std::int64_t> retryTime);
    void ResumeAccept();
    bool RetryAcceptWhenDue();

    std::map<SOCKET, Connection> connections;
    std::vector<Datagram> datagrams;
    int readiness = -1;  // the epoll set
    bool listenerReady = true;
    bool acceptPaused = false;  // out of descriptors: the listening socket is out of the epoll set
    std::optional<std::int64_t> acceptRetryTime;  // when a pause for the system's table ends without a Close
    bool readinessFresh = false;
    std::size_t heldBackCount = 0;
};
