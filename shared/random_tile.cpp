/*
 * Draws a random tile position, then steps right along its row until the tile is walkable.
 */
#include "shared/random_tile.h"

#include <cstdlib>

#include "shared/world_map.h"

Tile randomWalkableTile()
{
    Tile tile;
    tile.x = std::rand() % 40 + 2;
    tile.y = std::rand() % 40 + 2;
    while (!isWalkable(tile.x, tile.y)) {
        ++tile.x;
    }
    return tile;
}
