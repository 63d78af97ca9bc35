/*
 * Paints the castle wall tiles: a top seen from above, two tower tops with a rim on one side, and
 * three wall fronts. The tower tops start from the wall top and overwrite seven edge columns. The
 * fronts lay masonry from row 6 down, darken it towards the foot, then draw the coping and the end
 * columns over it.
 */
#include "tools/make_assets/masonry.h"
#include "tools/make_assets/noise.h"
#include "tools/make_assets/palette.h"
#include "tools/make_assets/tiles.h"

namespace {

const Masonry wallFace{&palette::wallStone, 32, 16, 1.9f, 0.9f, 43};

// The top of the wall seen from above: rows of raised blocks, each with its lit
// top, its shaded south face and a dark gap to the next.
Image wallTopTile()
{
    constexpr int block = 32;
    Image tile(TILE, TILE);
    for (int y = 0; y < TILE; ++y) {
        for (int x = 0; x < TILE; ++x) {
            const int row = y / block;
            // Odd rows shift by half a block, which gives a running bond. Because 64 is a multiple
            // of 32, the modulo keeps the tile wrapping seamlessly.
            const int shiftedX = (x + (row % 2) * block / 2) % TILE;
            const int u = shiftedX % block;
            const int v = y % block;
            // The tint is hashed per block, so a whole block shares one shade.
            const float tint = hashUnit(static_cast<unsigned>(shiftedX / block), static_cast<unsigned>(row), 13) - 0.5f;
            const float grain = hashUnit(static_cast<unsigned>(x), static_cast<unsigned>(y), 14) - 0.5f;
            float level;
            // Within each 32-pixel block, the last two columns and rows form the dark gap. Rows 23
            // to 29 form the shaded south face, row 0 and column 0 are the highlight, and row 22
            // and column 29 form a mid edge.
            if (u >= block - 2 || v >= block - 2) {
                level = -1.0f;
            } else if (v >= block - 9) {
                level = 1.3f + grain * 0.4f - (u == block - 3 ? 0.6f : 0.0f);
            } else if (v == 0 || u == 0) {
                level = 4.0f;
            } else if (v == block - 10 || u == block - 3) {
                level = 2.0f;
            } else {
                level = 3.0f + tint * 0.7f + grain * 0.5f;
            }
            tile.set(x, y, level < 0.0f ? outlineColour : rampColour(palette::wallStone, level, x, y));
        }
    }
    return tile;
}

// The top of a tower, with a coping rim along its left or right edge.
Image battlementTile(bool leftEdge)
{
    Image tile = wallTopTile();
    for (int y = 0; y < TILE; ++y) {
        for (int d = 0; d < 7; ++d) {
            // `d` counts inward from the chosen edge: column 0 is the outline and column 6 is the
            // inner step.
            const int x = leftEdge ? d : TILE - 1 - d;
            Rgb colour = rampColour(palette::wallStone, leftEdge ? 3.6f : 1.6f, x, y);
            if (d == 0) {
                colour = outlineColour;
            } else if (d == 6) {
                colour = leftEdge ? palette::wallStone[1] : palette::wallStone[4];
            } else if (y % 16 == 15) {
                colour = palette::wallStone[0];
            }
            tile.set(x, y, colour);
        }
    }
    return tile;
}

// The front of a wall: a coping ledge on top, then courses darkening towards the foot.
Image wallFaceTile(int end)  // end: -1 left end, 0 middle, +1 right end
{
    Image tile(TILE, TILE);
    paintMasonry(tile, rectMask(TILE, TILE, 0, 6, TILE, TILE), wallFace);
    for (int y = 6; y < TILE; ++y) {
        for (int x = 0; x < TILE; ++x) {
            // Below row 44 the level falls from 1.9 to about 0.54 at row 63. Pixels already at the
            // darkest step are left as they are.
            if (y > 44 && tile.at(x, y) != palette::wallStone[0]) {
                tile.set(x, y, rampColour(palette::wallStone, 1.9f - (static_cast<float>(y) - 44.0f) / 14.0f, x, y));
            }
        }
    }
    for (int x = 0; x < TILE; ++x) {
        // The coping runs from a bright row 0, through rows 1 to 4 (levels 3.2 down to 2.0), to an
        // outline at row 5. Row 6 is set to the darkest step over the masonry.
        tile.set(x, 0, palette::wallStone[4]);
        for (int y = 1; y < 5; ++y) {
            tile.set(x, y, rampColour(palette::wallStone, 3.2f - static_cast<float>(y) * 0.3f, x, y));
        }
        tile.set(x, 5, outlineColour);
        tile.set(x, 6, palette::wallStone[0]);
    }
    if (end < 0) {
        for (int y = 0; y < TILE; ++y) {
            tile.set(0, y, outlineColour);
            tile.set(1, y, palette::wallStone[4]);
            tile.set(2, y, palette::wallStone[3]);
        }
    } else if (end > 0) {
        for (int y = 0; y < TILE; ++y) {
            tile.set(TILE - 1, y, outlineColour);
            tile.set(TILE - 2, y, palette::wallStone[0]);
            tile.set(TILE - 3, y, palette::wallStone[1]);
        }
    }
    return tile;
}

}  // namespace

void paintWallTiles(TileSet& tiles)
{
    // Tower tops and wall top take ids 12 to 14. On the 30-column sheet, the fronts 42 to 44 sit
    // directly below them.
    tiles[13] = wallTopTile();
    tiles[12] = battlementTile(true);
    tiles[14] = battlementTile(false);
    tiles[42] = wallFaceTile(-1);
    tiles[43] = wallFaceTile(0);
    tiles[44] = wallFaceTile(1);
}
