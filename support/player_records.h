#pragma once

// Player records as raw test peers build and read them.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "shared/player.h"

// A record of the given type with everything else zero.
Player record(std::int32_t type);

// A step or attack record naming tile (x, y) and facing dir.
Player record(std::int32_t type, std::int32_t x, std::int32_t y, std::int32_t dir);

// Takes up to `most` whole records from the front of the bytes received so
// far, leaving the start of a record that is not yet whole.
std::vector<Player> takeWholeRecords(std::vector<std::uint8_t>& pending,
                                     std::size_t most = std::numeric_limits<std::size_t>::max());
