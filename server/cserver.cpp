#include "server/cserver.h"

#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "shared/monotonic_clock.h"
#include "shared/player.h"

namespace {

// How much one read may take from a connection: a few records, so that
// records sent back to back need few reads.
constexpr std::size_t READ_CHUNK = 8 * RECORD_SIZE;

// The most datagrams one sendmmsg call may carry.
constexpr std::size_t DATAGRAM_BATCH = 1024;

// The most readiness events one wait takes in.
constexpr int EVENT_BATCH = 256;

constexpr std::uint32_t INPUT_EVENTS = EPOLLIN | EPOLLHUP | EPOLLERR;
constexpr std::uint32_t OUTPUT_EVENTS = EPOLLOUT | EPOLLERR;

void watch(int readiness, int operation, SOCKET socket, std::uint32_t events)
{
    epoll_event event{};
    event.events = events;
    event.data.fd = socket;
    epoll_ctl(readiness, operation, socket, &event);
}

}  // namespace

CServer::CServer() : tcpSock(INVALID_SOCKET)
{
    timerClock = monotonicNs;
    acceptCall = ::accept;
    WSADATA data;
    WSAStartup(2, &data);
}

CServer::~CServer()
{
    if (readiness >= 0) {
        close(readiness);
    }
    WSACleanup();
}

CServer::SetupReport CServer::Init(std::uint16_t port)
{
    const auto failure = [](const char* call) { return SetupFailure{call, errno}; };
    const auto fail = [&](const char* call) { return SetupReport{.fatal = failure(call), .datagramPort = {}}; };
    readiness = epoll_create1(EPOLL_CLOEXEC);
    if (readiness < 0) {
        return fail("epoll_create1");
    }

    std::memset(&localAddr, 0, sizeof localAddr);
    localAddr.sin_family = AF_INET;
    localAddr.sin_port = htons(port);
    localAddr.sin_addr.s_addr = htonl(INADDR_ANY);

    tcpSock = socket(AF_INET, SOCK_STREAM, 0);
    if (tcpSock == INVALID_SOCKET) {
        return fail("socket");
    }
    // A restarted server must get its port back while the connections of the
    // previous run linger in TIME_WAIT.
    const int reuse = 1;
    setsockopt(tcpSock, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (bind(tcpSock, reinterpret_cast<const sockaddr*>(&localAddr), sizeof localAddr) != 0) {
        return fail("bind");
    }
    if (listen(tcpSock, 99) != 0) {
        return fail("listen");
    }
    // With port 0 the system picked one; bind the UDP socket to the same.
    socklen_t length = sizeof localAddr;
    getsockname(tcpSock, reinterpret_cast<sockaddr*>(&localAddr), &length);

    SetupReport report;
    udpSock = socket(AF_INET, SOCK_DGRAM, 0);
    if (udpSock == INVALID_SOCKET) {
        report.datagramPort = failure("socket");
    } else if (bind(udpSock, reinterpret_cast<const sockaddr*>(&localAddr), sizeof localAddr) != 0) {
        report.datagramPort = failure("bind");
    }

    unsigned long nonBlocking = 1;
    ioctlsocket(tcpSock, FIONBIO, &nonBlocking);
    if (udpSock != INVALID_SOCKET) {
        ioctlsocket(udpSock, FIONBIO, &nonBlocking);
    }
    watch(readiness, EPOLL_CTL_ADD, tcpSock, EPOLLIN);
    return report;
}

bool CServer::Accept(SOCKET& socket, sockaddr_in& address)
{
    if (!listenerReady) {
        return false;
    }
    socklen_t length = sizeof address;
    const SOCKET accepted = acceptCall(tcpSock, reinterpret_cast<sockaddr*>(&address), &length);
    if (accepted == INVALID_SOCKET) {
        listenerReady = false;
        // Out of descriptors: the connection stays pending and the listening
        // socket stays readable, so waiting on it would spin. It leaves the
        // epoll set until Close frees a descriptor; when the system's table
        // is full, other processes free descriptors too, so a timer also says
        // when to try again.
        if (errno == EMFILE) {
            PauseAccept(std::nullopt);
        } else if (errno == ENFILE) {
            PauseAccept(timerClock() + ACCEPT_RETRY_NS);
        }
        return false;
    }
    unsigned long nonBlocking = 1;
    ioctlsocket(accepted, FIONBIO, &nonBlocking);
    // A cycle's records leave in one write; holding them back until the
    // peer acknowledges the previous write would only delay them.
    const int noDelay = 1;
    setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    connections[accepted] = Connection{};
    watch(readiness, EPOLL_CTL_ADD, accepted, EPOLLIN);
    socket = accepted;
    return true;
}

ReceiveResult CServer::Recv(SOCKET socket, void* buffer, int size, std::int32_t& count)
{
    const auto found = connections.find(socket);
    if (found == connections.end() || size <= 0) {
        return RECV_CLOSED;
    }
    Connection& connection = found->second;
    if (connection.dropped) {
        return RECV_CLOSED;
    }
    const auto wanted = static_cast<std::size_t>(size);
    if (connection.received.size() < wanted && !connection.readable) {
        return RECV_NOTHING;
    }
    const std::int64_t now = timerClock();
    if (!ApplyReceiveLimit(connection, socket, now)) {
        return RECV_NOTHING;
    }
    if (connection.received.size() < wanted) {
        std::uint8_t chunk[READ_CHUNK];
        const ssize_t got = recv(socket, chunk, sizeof chunk, 0);
        if (got == 0) {
            return RECV_CLOSED;
        }
        if (got < 0) {
            if (WSAGetLastError() != WSAEWOULDBLOCK) {
                return RECV_CLOSED;
            }
            connection.readable = false;
        } else {
            connection.received.insert(connection.received.end(), chunk, chunk + got);
            // A short read emptied the socket; the next wait tells when more comes.
            connection.readable = static_cast<std::size_t>(got) == sizeof chunk;
        }
    }
    if (connection.received.size() < wanted) {
        return RECV_NOTHING;
    }
    std::memcpy(buffer, connection.received.data(), wanted);
    connection.received.erase(connection.received.begin(),
                              connection.received.begin() + static_cast<std::ptrdiff_t>(wanted));
    connection.schedule = std::max(connection.schedule, now) + ReceiveInterval();
    count = size;
    return RECV_RECORD;
}

std::int64_t CServer::ReceiveInterval() const
{
    return NS_PER_SECOND / std::max<std::int64_t>(receiveLimit.perSecond, 1);
}

std::int64_t CServer::ResumeTime(const Connection& connection) const
{
    return connection.schedule - (std::max<std::int64_t>(receiveLimit.burst, 1) - 1) * ReceiveInterval();
}

// Holds the connection back while it runs ahead of its schedule and resumes it
// once the schedule lets it go on; true when it may be received from now.
bool CServer::ApplyReceiveLimit(Connection& connection, SOCKET socket, std::int64_t now)
{
    if (now < ResumeTime(connection)) {
        if (!connection.heldBack) {
            HoldBack(connection, socket);
        }
        return false;
    }
    if (connection.heldBack) {
        Resume(connection, socket);
    }
    return true;
}

void CServer::HoldBack(Connection& connection, SOCKET socket)
{
    // The set is level-triggered: a flooder's socket stays readable, and
    // watching it would wake every wait at once until its time comes. Its
    // unsent bytes wait as well, for an interval at most.
    connection.heldBack = true;
    ++heldBackCount;
    watch(readiness, EPOLL_CTL_DEL, socket, 0);
}

void CServer::Resume(Connection& connection, SOCKET socket)
{
    connection.heldBack = false;
    --heldBackCount;
    // Unwatched meanwhile: whatever came in since is found by reading.
    connection.readable = true;
    watch(readiness, EPOLL_CTL_ADD, socket, connection.watchingOutput ? EPOLLIN | EPOLLOUT : EPOLLIN);
}

bool CServer::Send(SOCKET socket, const void* buffer, int length)
{
    const auto found = connections.find(socket);
    if (found == connections.end() || found->second.sendFailed || found->second.dropped || length < 0) {
        return false;
    }
    Connection& connection = found->second;
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    connection.unsent.insert(connection.unsent.end(), bytes, bytes + length);
    if (connection.unsent.size() > UNSENT_LIMIT) {
        connection.dropped = true;
        connection.unsent = {};
        WatchOutput(connection, socket, false);
        return false;
    }
    return true;
}

bool CServer::SendTo(SOCKET socket, const void* buffer, int length, sockaddr_in address)
{
    // A server whose datagram socket could not be made sends no copies.
    if (socket == INVALID_SOCKET) {
        return true;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    datagrams.push_back({socket, address, std::vector<std::uint8_t>(bytes, bytes + std::max(length, 0))});
    return true;
}

void CServer::Close(SOCKET socket)
{
    // Closing the socket takes it out of the epoll set.
    closesocket(socket);
    const auto found = connections.find(socket);
    if (found != connections.end()) {
        heldBackCount -= found->second.heldBack ? 1 : 0;
        connections.erase(found);
    }
    if (acceptPaused) {
        ResumeAccept();
    }
}

void CServer::PauseAccept(std::optional<std::int64_t> retryTime)
{
    acceptPaused = true;
    acceptRetryTime = retryTime;
    watch(readiness, EPOLL_CTL_DEL, tcpSock, 0);
}

void CServer::ResumeAccept()
{
    acceptPaused = false;
    acceptRetryTime.reset();
    listenerReady = true;
    watch(readiness, EPOLL_CTL_ADD, tcpSock, EPOLLIN);
}

bool CServer::RetryAcceptWhenDue()
{
    if (!acceptRetryTime || timerClock() < *acceptRetryTime) {
        return false;
    }
    ResumeAccept();
    return true;
}

void CServer::Flush()
{
    SendDatagrams();
    for (auto& [socket, connection] : connections) {
        if (connection.writable) {
            SendUnsent(connection, socket);
        }
    }
}

void CServer::SendUnsent(Connection& connection, SOCKET socket)
{
    if (connection.sendFailed || connection.dropped || connection.unsent.empty()) {
        return;
    }
    const ssize_t sent = send(socket, connection.unsent.data(), connection.unsent.size(), MSG_NOSIGNAL);
    if (sent < 0) {
        if (WSAGetLastError() == WSAEWOULDBLOCK) {
            connection.writable = false;
        } else {
            // The peer has gone, most often with a reset. The records it sent
            // before that are still handed out; the shutdown makes sure the
            // socket then reports the close, whatever the error was.
            connection.sendFailed = true;
            connection.unsent = {};
            shutdown(socket, SHUT_RDWR);
        }
    } else {
        connection.unsent.erase(connection.unsent.begin(), connection.unsent.begin() + sent);
        connection.writable = connection.unsent.empty();
    }
    WatchOutput(connection, socket, !connection.sendFailed && !connection.writable);
}

void CServer::WatchOutput(Connection& connection, SOCKET socket, bool watchOutput)
{
    if (connection.watchingOutput != watchOutput) {
        connection.watchingOutput = watchOutput;
        // A held-back connection is out of the set; Resume watches for what this says.
        if (!connection.heldBack) {
            watch(readiness, EPOLL_CTL_MOD, socket, watchOutput ? EPOLLIN | EPOLLOUT : EPOLLIN);
        }
    }
}

void CServer::SendDatagrams()
{
    std::vector<iovec> parts(datagrams.size());
    std::vector<mmsghdr> headers(datagrams.size());
    for (std::size_t i = 0; i < datagrams.size(); ++i) {
        parts[i] = {datagrams[i].bytes.data(), datagrams[i].bytes.size()};
        headers[i] = {};
        headers[i].msg_hdr.msg_name = &datagrams[i].address;
        headers[i].msg_hdr.msg_namelen = sizeof datagrams[i].address;
        headers[i].msg_hdr.msg_iov = &parts[i];
        headers[i].msg_hdr.msg_iovlen = 1;
    }
    std::size_t next = 0;
    while (next < datagrams.size()) {
        const SOCKET socket = datagrams[next].socket;
        std::size_t end = next + 1;
        while (end < datagrams.size() && end - next < DATAGRAM_BATCH && datagrams[end].socket == socket) {
            ++end;
        }
        const int sent = sendmmsg(socket, &headers[next], static_cast<unsigned>(end - next), 0);
        // A datagram that cannot be sent is lost, as a failed sendto would lose it.
        next += sent > 0 ? static_cast<std::size_t>(sent) : 1;
    }
    datagrams.clear();
}

bool CServer::Poll(int timeoutMs)
{
    epoll_event events[EVENT_BATCH];
    const int ready = epoll_wait(readiness, events, EVENT_BATCH, WaitBound(timeoutMs));
    if (ready < 0) {
        return false;
    }
    readinessFresh = true;

    // The set is level-triggered: a socket that still has input is reported
    // again by the next wait, so a flag set here is never lost.
    bool anyReadable = false;
    for (int i = 0; i < ready; ++i) {
        const SOCKET socket = events[i].data.fd;
        const std::uint32_t happened = events[i].events;
        if (socket == tcpSock) {
            listenerReady = true;
            anyReadable = true;
            continue;
        }
        const auto found = connections.find(socket);
        if (found == connections.end()) {
            continue;
        }
        Connection& connection = found->second;
        if ((happened & INPUT_EVENTS) != 0) {
            connection.readable = true;
            anyReadable = true;
        }
        if ((happened & OUTPUT_EVENTS) != 0 && connection.watchingOutput) {
            connection.writable = true;
            SendUnsent(connection, socket);
        }
    }
    const bool resumed = ResumeDue();
    const bool acceptRetried = RetryAcceptWhenDue();
    return anyReadable || resumed || acceptRetried;
}

int CServer::WaitBound(int timeoutMs) const
{
    std::int64_t earliest = acceptRetryTime.value_or(INT64_MAX);
    if (heldBackCount > 0) {
        for (const auto& [socket, connection] : connections) {
            if (connection.heldBack) {
                earliest = std::min(earliest, ResumeTime(connection));
            }
        }
    }
    if (earliest == INT64_MAX) {
        return timeoutMs;
    }
    // Rounded up: a wake-up before the time would find nothing to do.
    const std::int64_t untilMs = std::max<std::int64_t>(earliest - timerClock() + NS_PER_MS - 1, 0) / NS_PER_MS;
    if (timeoutMs >= 0 && timeoutMs <= untilMs) {
        return timeoutMs;
    }
    return static_cast<int>(std::min<std::int64_t>(untilMs, INT_MAX));
}

bool CServer::ResumeDue()
{
    if (heldBackCount == 0) {
        return false;
    }
    const std::int64_t now = timerClock();
    bool resumed = false;
    for (auto& [socket, connection] : connections) {
        if (connection.heldBack && now >= ResumeTime(connection)) {
            Resume(connection, socket);
            resumed = true;
        }
    }
    return resumed;
}

void CServer::RefreshReadiness()
{
    if (!readinessFresh) {
        Poll(0);
    }
    readinessFresh = false;
}

bool CServer::HasWorkReady() const
{
    if (listenerReady) {
        return true;
    }
    return std::any_of(connections.begin(), connections.end(), [](const auto& entry) {
        const Connection& connection = entry.second;
        return connection.dropped ||
               (!connection.heldBack && (connection.readable || connection.received.size() >= RECORD_SIZE));
    });
}
