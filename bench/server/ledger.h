#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "delay_histogram.h"

// A step as its echo must show it: the tile stepped onto and the facing.
struct SentStep {
    std::int32_t x;
    std::int32_t y;
    std::int32_t dir;
    std::int64_t sentNs;
};

// What every walker sent, in order, and what the receipts showed. Each
// receiver matches the echoes of each walker against that walker's list in
// order, so a lost, repeated or shifted record shows at once.
struct Ledger {
    explicit Ledger(std::size_t walkers);

    // Counts a record that is not what it should be, keeping the first few
    // descriptions for the report.
    void fault(const std::string& what);

    std::vector<std::vector<SentStep>> steps;
    std::vector<std::vector<std::int64_t>> chats;    // send time of each chat line
    std::vector<std::vector<std::int64_t>> attacks;  // send time of each attack
    std::unordered_map<std::int32_t, std::size_t> walkerOfId;

    DelayHistogram delays;          // TCP echoes of moves, chats and attacks at every other walker
    DelayHistogram datagramDelays;  // datagram copies of moves at every other walker
    DelayHistogram readerLag;       // from the kernel's receipt to this program's read
    std::uint64_t tcpRecords = 0;
    std::uint64_t datagrams = 0;
    std::uint64_t datagramsSkipped = 0;
    std::uint64_t misaligned = 0;
    std::vector<std::string> faults;
};
