/*
 * Connects to the real server on loopback as a bare client that sends and receives raw Player
 * records. pump() drains the socket without blocking and appends each whole record to records_,
 * which only grows; receiveUntil searches it from an index on, and waitFor also keeps a readable
 * failure in waitFailure_.
 */
#include "support/raw_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/player_records.h"
#include "support/record_checks.h"
#include "support/wait_limits.h"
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
    // TCP_NODELAY sends each small record at once instead of holding it back to batch it.
    setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    return connection;
}

// The records from the index on, for a failure message: the last few, and
// how many wanderers' steps came besides, which would drown the rest.
std::string describeRecords(const std::vector<Player>& records, std::size_t from)
{
    constexpr std::size_t SHOWN = 10;
    std::vector<std::size_t> others;
    std::size_t wandererSteps = 0;
    for (std::size_t i = from; i < records.size(); ++i) {
        if (records[i].type == MSG_NPC_MOVE) {
            ++wandererSteps;
        } else {
            others.push_back(i);
        }
    }
    // Only the last SHOWN of the other records are listed: with 14 others, the first 4 are
    // skipped.
    const std::size_t skipped = others.size() > SHOWN ? others.size() - SHOWN : 0;
    std::string text = std::to_string(records.size() - from) + " records came from #" + std::to_string(from) + ", " +
                       std::to_string(wandererSteps) + " of them wanderers' steps";
    if (!others.empty()) {
        text += "; the rest" + (skipped > 0 ? " (the last " + std::to_string(SHOWN) + ")" : std::string()) + ":";
    }
    for (std::size_t k = skipped; k < others.size(); ++k) {
        text += (k > skipped ? "; #" : " #") + std::to_string(others[k]) + " " + describeRecord(records[others[k]]);
    }
    return text;
}

}  // namespace

RawPeer::RawPeer()
{
    // Each try assigns socket_, so it holds the connected socket on success and -1 after a failed
    // last try.
    if (!eventually([this] { return (socket_ = connectToServer()) >= 0; }, CONNECT_WAIT_SECONDS)) {
        waitFailure_ = waitedFor("the server on 127.0.0.1 port 9850 to take a connection", CONNECT_WAIT_SECONDS);
        return;
    }
    const std::optional<std::size_t> login =
        waitFor([](const Player& r) { return r.type == MSG_LOGIN; }, RECORD_WAIT_SECONDS);
    // Without a login id_ is left as it was, and waitFailure_ already describes the missing
    // record.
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
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of SIGPIPE; a
    // short send counts as failure.
    return socket_ >= 0 && ::send(socket_, &record, sizeof record, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof record);
}

void RawPeer::pump()
{
    if (socket_ < 0) {
        return;
    }
    std::uint8_t bytes[16384];
    ssize_t got;
    // Reading stops when recv would block, returns 0 at the peer's close, or fails.
    while ((got = recv(socket_, bytes, sizeof bytes, MSG_DONTWAIT)) > 0) {
        pending_.insert(pending_.end(), bytes, bytes + got);
    }
    const std::vector<Player> whole = takeWholeRecords(pending_);
    records_.insert(records_.end(), whole.begin(), whole.end());
}

std::optional<std::size_t> RawPeer::waitFor(const std::function<bool(const Player&)>& match, double seconds,
                                            std::size_t from)
{
    const std::optional<std::size_t> found = receiveUntil(match, seconds, from);
    waitFailure_ = found ? std::string()
                         : waitedFor("a record that matches", seconds) + "; " + describeRecords(records_, from);
    return found;
}

void RawPeer::listen(double seconds)
{
    receiveUntil([](const Player&) { return false; }, seconds, records_.size());
}

std::optional<std::size_t> RawPeer::receiveUntil(const std::function<bool(const Player&)>& match, double seconds,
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
        // Records already checked are not checked again on the next round.
        from = records_.size() > from ? records_.size() : from;
        const double left = deadline - nowSeconds();
        if (left <= 0 || socket_ < 0) {
            return std::nullopt;
        }
        pollfd readable{socket_, POLLIN, 0};
        // Waits up to 50 ms for more bytes, or 1 ms when less than 0.05 s remain, so the deadline
        // is overshot by little.
        poll(&readable, 1, left < 0.05 ? 1 : 50);
    }
}
