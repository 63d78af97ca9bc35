/*
 * Assembles map1.png. Each painter writes its tiles into one TileSet by id, and cutTiles slices
 * shared canvases into it. Painters run in a fixed order, so a later painter replaces any id an
 * earlier one set. Ids sit row-major, 30 to a sheet row.
 */
#include <cstdio>
#include <cstdlib>

#include "shared/world_map.h"
#include "tools/make_assets/palette.h"
#include "tools/make_assets/tiles.h"

namespace {

constexpr int SHEET_COLUMNS = 30;
constexpr int SHEET_ROWS = 16;

Image fillerTile()
{
    // A flat filler tile with a light top and left edge and a dark bottom and right edge, like a
    // bevel.
    Image tile(TILE, TILE, palette::filler);
    for (int i = 0; i < TILE; ++i) {
        tile.at(i, 0) = tile.at(0, i) = scaled(palette::filler, 1.15f);
        tile.at(i, TILE - 1) = tile.at(TILE - 1, i) = scaled(palette::filler, 0.8f);
    }
    return tile;
}

}  // namespace

void cutTiles(TileSet& tiles, const Image& canvas, std::initializer_list<std::initializer_list<int>> ids)
{
    int row = 0;
    for (const auto& line : ids) {
        int column = 0;
        for (int id : line) {
            if (id >= 0) {
                // The canvas place at row r, column c goes to the id at ids[r][c].
                tiles[id] = crop(canvas, column * TILE, row * TILE, TILE, TILE);
            }
            ++column;
        }
        ++row;
    }
}

Image buildMapSheet()
{
    TileSet tiles;
    paintGroundTiles(tiles);
    paintWallTiles(tiles);
    paintHouseTiles(tiles);
    paintPlantTiles(tiles);
    paintPondTiles(tiles);
    // The gate comes last: it is painted over the tiles around it.
    paintGateTiles(tiles);

    // A world id without a picture stops the program with exit status 1, so no map cell can fall
    // back to filler.
    for (std::int32_t id : worldMap) {
        if (!tiles.contains(id)) {
            std::fprintf(stderr, "make_assets: no picture for tile id %d\n", static_cast<int>(id));
            std::exit(1);
        }
    }

    const Image filler = fillerTile();
    Image sheet(SHEET_COLUMNS * TILE, SHEET_ROWS * TILE);
    for (int id = 0; id < SHEET_COLUMNS * SHEET_ROWS; ++id) {
        const auto found = tiles.find(id);
        // For example, id 42 lands at sheet column 12, row 1.
        blit(sheet, found != tiles.end() ? found->second : filler, (id % SHEET_COLUMNS) * TILE, (id / SHEET_COLUMNS) * TILE);
    }
    return sheet;
}
