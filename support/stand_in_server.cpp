/*
 * Plays the server's side of one client connection inside the test's own process. The constructor
 * takes the TCP port, and with Held the UDP port too. acceptClient takes the single connection,
 * and the send, read and close calls then work on that peer socket with a 5 s receive limit. Waits
 * that the kernel settles are polled each millisecond through eventually. The datagram path finds
 * the client's UDP socket through /proc/self/fd, sends through it and checks that its receive
 * queue grew.
 */
#include "support/stand_in_server.h"

#include <dirent.h>
#include <linux/sock_diag.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/loopback_sockets.h"
#include "support/waiting.h"

namespace {

constexpr int LISTEN_BACKLOG = 8;
constexpr int WAIT_LIMIT_MS = 5000;
constexpr long WAIT_LIMIT_US = WAIT_LIMIT_MS * 1000L;
// A fifth of a second: the quiet spell that nothingArrives listens for.
constexpr long SHORT_WAIT_US = 200 * 1000L;
// What the stand-in waits for happens in the kernel within moments: a look
// every millisecond keeps the tests quick.
constexpr double WAIT_LIMIT_SECONDS = WAIT_LIMIT_MS / 1000.0;
constexpr double POLL_SECONDS = 0.001;

bool sameAddress(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_family == b.sin_family && a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// The descriptors of this process's IPv4 datagram sockets.
std::vector<int> ownUdpDescriptors()
{
    std::vector<int> found;
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) {
        return found;
    }
    // Each entry's name is a descriptor number. The dot entries and the directory's own descriptor
    // are skipped, and getsockopt fails on a descriptor that is not a socket, so only IPv4
    // datagram sockets pass.
    while (const dirent* entry = readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        int type = 0;
        socklen_t typeSize = sizeof type;
        sockaddr_in local{};
        socklen_t localSize = sizeof local;
        if (entry->d_name[0] != '.' && fd != dirfd(fds) &&
            getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeSize) == 0 && type == SOCK_DGRAM &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) == 0 && local.sin_family == AF_INET) {
            found.push_back(fd);
        }
    }
    closedir(fds);
    return found;
}

// The memory the kernel has charged to the socket for what waits in its
// receive queue; it grows with every datagram queued there.
std::uint32_t queuedMemory(int socket)
{
    std::uint32_t info[SK_MEMINFO_VARS] = {};
    socklen_t size = sizeof info;
    getsockopt(socket, SOL_SOCKET, SO_MEMINFO, info, &size);
    return info[SK_MEMINFO_RMEM_ALLOC];
}

}  // namespace

StandInServer::StandInServer(DatagramPort datagramPort)
{
    listener_ = listenOnLoopback(SERVER_PORT, LISTEN_BACKLOG);
    if (datagramPort == DatagramPort::Held) {
        udp_ = udpOnLoopback(SERVER_PORT);
    }
    // Free needs no UDP socket, so readiness then rests on the listener alone.
    ready_ = listener_ >= 0 && (udp_ >= 0 || datagramPort == DatagramPort::Free);
}

StandInServer::~StandInServer()
{
    for (const int socket : {peer_, listener_, udp_}) {
        if (socket >= 0) {
            close(socket);
        }
    }
}

void StandInServer::shrinkReceiveBuffer(int bytes) const
{
    setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

bool StandInServer::acceptClient()
{
    if (peer_ >= 0) {
        return true;
    }
    pollfd waiting{listener_, POLLIN, 0};
    if (poll(&waiting, 1, WAIT_LIMIT_MS) != 1) {
        return false;
    }
    peer_ = accept(listener_, nullptr, nullptr);
    // Reads on the peer then give up after 5 s instead of blocking.
    setReceiveTimeout(WAIT_LIMIT_US);
    return peer_ >= 0;
}

bool StandInServer::connectionWaiting() const
{
    pollfd waiting{listener_, POLLIN, 0};
    return poll(&waiting, 1, 0) == 1;
}

bool StandInServer::sendBytes(const void* bytes, std::size_t size) const
{
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, and a short send counts as a failure.
    return send(peer_, bytes, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
}

bool StandInServer::sendRecord(const Player& record) const
{
    return sendBytes(&record, sizeof record);
}

bool StandInServer::clientHasAllSent() const
{
    // The client's side acknowledges bytes once they wait in its receive
    // queue; nothing unacknowledged means it has them all (and a close sent).
    return eventually(
        [this] {
            int unacknowledged = 0;
            return ioctl(peer_, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
        },
        WAIT_LIMIT_SECONDS, POLL_SECONDS);
}

bool StandInServer::sendDatagram(const void* bytes, std::size_t size) const
{
    const int client = clientDatagramSocket();
    const sockaddr_in server = loopbackAddress(SERVER_PORT);
    sockaddr_in local{};
    sockaddr_in remote{};
    socklen_t localSize = sizeof local;
    socklen_t remoteSize = sizeof remote;
    if (client < 0 || getsockname(client, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
        getpeername(client, reinterpret_cast<sockaddr*>(&remote), &remoteSize) != 0 || !sameAddress(local, server) ||
        !sameAddress(remote, server)) {
        return false;
    }
    // The memory charged to the queue before the send; a rise above it shows that the datagram has
    // landed.
    const std::uint32_t before = queuedMemory(client);
    return send(client, bytes, size, 0) == static_cast<ssize_t>(size) &&
           eventually([client, before] { return queuedMemory(client) > before; }, WAIT_LIMIT_SECONDS, POLL_SECONDS);
}

int StandInServer::clientDatagramSocket() const
{
    std::vector<int> sockets = ownUdpDescriptors();
    std::erase(sockets, udp_);
    return sockets.size() == 1 ? sockets.front() : -1;
}

bool StandInServer::readBytes(void* bytes, std::size_t size) const
{
    auto* out = static_cast<unsigned char*>(bytes);
    std::size_t done = 0;
    while (done < size) {
        // recv may return fewer bytes than asked, so the loop goes on. A 0 is the client's close,
        // and a negative value is the timeout or an error.
        const ssize_t n = recv(peer_, out + done, size - done, 0);
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool StandInServer::receiveRecord(Player& record) const
{
    return readBytes(&record, sizeof record);
}

bool StandInServer::nothingArrives() const
{
    setReceiveTimeout(SHORT_WAIT_US);
    unsigned char byte;
    // recv returns -1 when the short timeout passes with nothing. A byte or a close counts as not
    // quiet, and a byte read this way is used up.
    const bool quiet = recv(peer_, &byte, 1, 0) < 0;
    setReceiveTimeout(WAIT_LIMIT_US);
    return quiet;
}

bool StandInServer::clientClosed() const
{
    unsigned char byte;
    return recv(peer_, &byte, 1, 0) == 0;
}

void StandInServer::closeConnection()
{
    if (peer_ < 0) {
        return;
    }
    // Shutting the write side first sends the close, so clientHasAllSent can wait for the client
    // to acknowledge it before the descriptor goes.
    shutdown(peer_, SHUT_WR);
    clientHasAllSent();
    close(peer_);
    peer_ = -1;
}

void StandInServer::setReceiveTimeout(long microseconds) const
{
    const timeval timeout{microseconds / 1000000, microseconds % 1000000};
    setsockopt(peer_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
}
