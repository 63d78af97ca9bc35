/*
 * Builds Player records for raw peers to send, and cuts whole records off the front of received
 * bytes.
 */
#include "support/player_records.h"

#include <algorithm>
#include <cstring>

Player record(std::int32_t type)
{
    Player result{};
    result.type = type;
    return result;
}

Player record(std::int32_t type, std::int32_t x, std::int32_t y, std::int32_t dir)
{
    Player result = record(type);
    result.x = x;
    result.y = y;
    result.dir = dir;
    return result;
}

std::vector<Player> takeWholeRecords(std::vector<std::uint8_t>& pending, std::size_t most)
{
    // Whole records only: were a record 24 bytes, 100 pending bytes would give 4 records and leave
    // 4 bytes for the next call.
    const std::size_t count = std::min(most, pending.size() / sizeof(Player));
    std::vector<Player> records(count);
    if (count > 0) {
        std::memcpy(records.data(), pending.data(), count * sizeof(Player));
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(count * sizeof(Player)));
    }
    return records;
}
