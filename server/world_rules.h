#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

#include "shared/player.h"
#include "shared/random_tile.h"

// The server's game rules: plain functions over its lists of records and the
// program's rand() generator. The order of draws is part of each rule.

// value + delta in two's complement: coordinates come from the network as
// they are, and a step from the largest column must not overflow.
std::int32_t wrappingAdd(std::int32_t value, std::int32_t delta);

// 99 placement tries, column then row from 2 to 47 each; a try on a walkable
// tile appends a character numbered by its try.
void placeNpcs(std::list<Player>& npcs);

// A newcomer's start tile: reseeds the generator from the clock, then takes
// randomWalkableTile().
Tile loginStartTile(const std::function<std::int64_t()>& clock);

// Hits the first player, in list order, standing next to the attack record's
// tile in its facing (the attacker itself included). Each hit takes one life;
// below 0 it is a death with a respawn on a random walkable tile.
void resolveAttack(std::list<Player>& players, std::vector<Player>& hitEvents,
                   std::vector<Player>& deathEvents, const Player& attack);

// One tick: each character rests with probability one half, otherwise draws a
// step of -1, 0 or +1 on each axis and takes it when the target is walkable.
void moveNpcs(std::list<Player>& npcs, std::vector<Player>& npcMoveEvents);
