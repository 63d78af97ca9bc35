/*
 * Implements TestClient over POSIX sockets: a blocking TCP connection to the loopback server with
 * a receive timeout, and an optional UDP socket on the same local address. Reads collect bytes in
 * pending and hand out only whole Player records through takeWholeRecords, so a record split
 * across reads comes out once and whole. reset closes with a zero linger, so the server sees a
 * reset instead of an orderly close.
 */
#include "test_client.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

// Blocking reads give up after this many seconds, so a missing record fails a test instead of
// hanging it.
constexpr int RECEIVE_TIMEOUT_SECONDS = 5;

}  // namespace

TestClient::TestClient(std::uint16_t port) : TestClient(port, Options{}) {}

TestClient::TestClient(std::uint16_t port, Options options)
{
    tcp = socket(AF_INET, SOCK_STREAM, 0);
    // Each send leaves at once, however small.
    const int noDelay = 1;
    setsockopt(tcp, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    if (options.receiveBuffer > 0) {
        // Set before connect so that it applies to the window the connection starts with.
        setsockopt(tcp, SOL_SOCKET, SO_RCVBUF, &options.receiveBuffer, sizeof options.receiveBuffer);
    }
    const timeval timeout{RECEIVE_TIMEOUT_SECONDS, 0};
    setsockopt(tcp, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connect throws, so a server that is not listening fails the test at once.
    if (connect(tcp, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) {
        throw std::runtime_error(std::string("connect: ") + std::strerror(errno));
    }
    if (options.udp) {
        udp = socket(AF_INET, SOCK_DGRAM, 0);
        // Uses the TCP socket's own address and port, which connect has just fixed.
        const sockaddr_in own = localAddress();
        if (bind(udp, reinterpret_cast<const sockaddr*>(&own), sizeof own) != 0) {
            throw std::runtime_error(std::string("bind: ") + std::strerror(errno));
        }
    }
}

TestClient::~TestClient()
{
    if (tcp >= 0) {
        close(tcp);
    }
    if (udp >= 0) {
        close(udp);
    }
}

void TestClient::sendBytes(const void* bytes, std::size_t length)
{
    // A short or failed send throws. MSG_NOSIGNAL turns a closed peer into an error return instead
    // of SIGPIPE.
    if (::send(tcp, bytes, length, MSG_NOSIGNAL) != static_cast<ssize_t>(length)) {
        throw std::runtime_error("short send");
    }
}

void TestClient::send(const Player& record)
{
    sendBytes(&record, sizeof record);
}

std::size_t TestClient::sendWithoutWaiting(const void* bytes, std::size_t length)
{
    const ssize_t taken = ::send(tcp, bytes, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    return taken > 0 ? static_cast<std::size_t>(taken) : 0;
}

std::optional<Player> TestClient::receive()
{
    while (pending.size() < sizeof(Player)) {
        std::uint8_t bytes[sizeof(Player)];
        // Asks for no more than the rest of one record, so bytes of the next record stay in the
        // socket.
        const ssize_t got = recv(tcp, bytes, sizeof(Player) - pending.size(), 0);
        // 0 means an orderly close, and a negative result includes the timeout. Bytes already in
        // pending stay there for a later call.
        if (got <= 0) {
            return std::nullopt;
        }
        pending.insert(pending.end(), bytes, bytes + got);
    }
    return takeWholeRecords(pending, 1).front();
}

std::vector<Player> TestClient::drain()
{
    std::uint8_t bytes[16384];
    ssize_t got;
    // Reads until the socket would block. A partial record at the end stays in pending.
    while ((got = recv(tcp, bytes, sizeof bytes, MSG_DONTWAIT)) > 0) {
        pending.insert(pending.end(), bytes, bytes + got);
    }
    return takeWholeRecords(pending);
}

std::optional<Player> TestClient::receiveDatagram()
{
    Player record;
    const ssize_t got = recv(udp, &record, sizeof record, MSG_DONTWAIT);
    // A datagram of any other size counts as none.
    if (got != static_cast<ssize_t>(sizeof record)) {
        return std::nullopt;
    }
    return record;
}

bool TestClient::nothingPending()
{
    char byte;
    // Only EAGAIN or EWOULDBLOCK from the peek counts as nothing waiting. A closed connection
    // makes recv return 0, so this returns false.
    return pending.empty() && recv(tcp, &byte, 1, MSG_DONTWAIT | MSG_PEEK) < 0 &&
           (errno == EAGAIN || errno == EWOULDBLOCK);
}

void TestClient::reset()
{
    // Linger on with a zero timeout makes close drop unsent data and send a reset.
    const linger abortive{1, 0};
    setsockopt(tcp, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    close(tcp);
    tcp = -1;
}

sockaddr_in TestClient::localAddress() const
{
    sockaddr_in own{};
    socklen_t length = sizeof own;
    getsockname(tcp, reinterpret_cast<sockaddr*>(&own), &length);
    return own;
}
