#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shared/player.h"

// A plain TCP player of the game on 127.0.0.1 port 9850: it sends records as
// they are given and keeps every whole record it receives, in order.
class RawPeer {
public:
    // Connects, waiting for the server to take the connection, and waits for its own login record.
    RawPeer();
    ~RawPeer();
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool loggedIn() const { return id_ != 0; }
    std::int32_t id() const { return id_; }

    bool send(const Player& record);

    // Takes in what has arrived, without waiting.
    void pump();

    // Takes in what arrives during the time.
    void listen(double seconds);

    const std::vector<Player>& records() const { return records_; }

    // The index of the first record at or after from that matches, waiting
    // up to the given time for it to arrive. When none comes, waitFailure()
    // lists the records that came instead.
    std::optional<std::size_t> waitFor(const std::function<bool(const Player&)>& match, double seconds,
                                       std::size_t from = 0);
    const std::string& waitFailure() const { return waitFailure_; }

private:
    // Takes in records until one at or after from matches or the time is up.
    std::optional<std::size_t> receiveUntil(const std::function<bool(const Player&)>& match, double seconds,
                                            std::size_t from);

    int socket_ = -1;
    std::int32_t id_ = 0;
    std::vector<std::uint8_t> pending_;  // bytes of a record not yet whole
    std::vector<Player> records_;
    std::string waitFailure_;
};
