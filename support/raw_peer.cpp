#include "support/raw_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/player_records.h"
#include "support/waiting.h"

namespace {

int connectToServer()
{
    const int connection = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(SERVER_PORT);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(connection, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) {
        close(connection);
        return -1;
    }
    const int noDelay = 1;
    setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    return connection;
}

}  // namespace

RawPeer::RawPeer()
{
    eventually([this] { return (socket_ = connectToServer()) >= 0; }, 10);
    if (socket_ < 0) {
        return;
    }
    const std::optional<std::size_t> login = waitFor([](const Player& r) { return r.type == MSG_LOGIN; }, 10);
    if (login) {
        id_ = records_[*login].id;
    }
}

RawPeer::~RawPeer()
{
    if (socket_ >= 0) {
        close(socket_);
    }
}

bool RawPeer::send(const Player& record)
{
    return socket_ >= 0 && ::send(socket_, &record, sizeof record, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof record);
}

void RawPeer::pump()
{
    if (socket_ < 0) {
        return;
    }
    std::uint8_t bytes[16384];
    ssize_t got;
    while ((got = recv(socket_, bytes, sizeof bytes, MSG_DONTWAIT)) > 0) {
        pending_.insert(pending_.end(), bytes, bytes + got);
    }
    const std::vector<Player> whole = takeWholeRecords(pending_);
    records_.insert(records_.end(), whole.begin(), whole.end());
}

std::optional<std::size_t> RawPeer::waitFor(const std::function<bool(const Player&)>& match, double seconds,
                                            std::size_t from)
{
    const double deadline = nowSeconds() + seconds;
    for (;;) {
        pump();
        for (std::size_t i = from; i < records_.size(); ++i) {
            if (match(records_[i])) {
                return i;
            }
        }
        from = records_.size() > from ? records_.size() : from;
        const double left = deadline - nowSeconds();
        if (left <= 0 || socket_ < 0) {
            return std::nullopt;
        }
        pollfd readable{socket_, POLLIN, 0};
        poll(&readable, 1, left < 0.05 ? 1 : 50);
    }
}

void RawPeer::listen(double seconds)
{
    waitFor([](const Player&) { return false; }, seconds, records_.size());
}

