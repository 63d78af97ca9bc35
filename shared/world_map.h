#pragma once

#include <cstdint>

constexpr int MAP_WIDTH = 50;
constexpr int MAP_HEIGHT = 50;
constexpr int WALKABLE_TILE_COUNT = 12;

// Tile ids, row-major: the tile of column x and row y is worldMap[y * MAP_WIDTH + x].
extern const std::int32_t worldMap[MAP_WIDTH * MAP_HEIGHT];

// The ids a figure may stand on, in the order the walkable test compares them.
extern const std::int32_t walkableTiles[WALKABLE_TILE_COUNT];

// True when the tile at (column, row) is one of walkableTiles; both must lie in 0 to 49.
bool isWalkable(int column, int row);

// True when (column, row) lies on the map; 64-bit, so that a position far
// outside the int range is judged as it is.
constexpr bool isOnMap(long long column, long long row)
{
    return column >= 0 && column < MAP_WIDTH && row >= 0 && row < MAP_HEIGHT;
}

// isWalkable for any cell: a cell off the map is not walkable.
bool isWalkableOnMap(long long column, long long row);
