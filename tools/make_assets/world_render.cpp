/*
 * Draws the whole world map at a smaller tile size. Each map cell's tile is found on the 30-column
 * sheet, and each output pixel is the rounded average of a factor × factor block of sheet pixels.
 */
#include "tools/make_assets/world_render.h"

#include "shared/world_map.h"
#include "tools/make_assets/tiles.h"

Image renderWorld(const Image& mapSheet, int tileSize)
{
    // tileSize is expected to divide TILE. For example, 16 gives factor 4, so each output pixel
    // averages 16 sheet pixels.
    const int factor = TILE / tileSize;
    const int sheetColumns = mapSheet.width / TILE;
    Image world(MAP_WIDTH * tileSize, MAP_HEIGHT * tileSize);
    for (int row = 0; row < MAP_HEIGHT; ++row) {
        for (int column = 0; column < MAP_WIDTH; ++column) {
            const int id = worldMap[row * MAP_WIDTH + column];
            // This uses the same row-major id layout that buildMapSheet writes.
            const int sheetX = (id % sheetColumns) * TILE;
            const int sheetY = (id / sheetColumns) * TILE;
            for (int y = 0; y < tileSize; ++y) {
                for (int x = 0; x < tileSize; ++x) {
                    int r = 0;
                    int g = 0;
                    int b = 0;
                    for (int sy = 0; sy < factor; ++sy) {
                        for (int sx = 0; sx < factor; ++sx) {
                            const Rgb& p = mapSheet.at(sheetX + x * factor + sx, sheetY + y * factor + sy);
                            r += p.r;
                            g += p.g;
                            b += p.b;
                        }
                    }
                    const int n = factor * factor;
                    world.set(column * tileSize + x, row * tileSize + y,
                              {static_cast<std::uint8_t>((r + n / 2) / n), static_cast<std::uint8_t>((g + n / 2) / n),
                               static_cast<std::uint8_t>((b + n / 2) / n)});
                }
            }
        }
    }
    return world;
}
