/*
 * Tests map cells for walkability by matching their tile id against the walkable list.
 */
#include "shared/world_map.h"

const std::int32_t walkableTiles[WALKABLE_TILE_COUNT] = {10, 244, 67, 347, 354, 70, 114, 324, 115, 84, 85, 243};

bool isWalkable(int column, int row)
{
    const std::int32_t id = worldMap[row * MAP_WIDTH + column];
    for (std::int32_t walkable : walkableTiles) {
        if (id == walkable) {
            return true;
        }
    }
    return false;
}

bool isWalkableOnMap(long long column, long long row)
{
    // The bounds check runs first, so an off-map cell never indexes worldMap.
    return isOnMap(column, row) && isWalkable(static_cast<int>(column), static_cast<int>(row));
}
