#pragma once

// Checks of the records the server sends, for the test and benchmark players
// that check everything they are sent.

#include <cstdint>
#include <string>

#include "shared/player.h"

// A login or respawn tile: walkable, in rows 2 to 41.
bool isStartTile(std::int32_t column, std::int32_t row);

// True when the record, judged by itself, is one the server sends: a code it
// sends, and each field it fills for that code in range. A listed player's
// tile counts only when walkable, as for players that step only onto
// walkable tiles. Whether the ids it names are known, and the order of the
// records, are for the caller to judge.
bool fieldsInRange(const Player& record);

// The record's code and numbers on one line, for a failure message.
std::string describeRecord(const Player& record);
