/*
 * Paints the plant tiles on grass. Each picture starts from the grass tile, tiled to its size,
 * then gets ground shadows and trunks, and then foliage shaded with lightOn and rampColour and
 * outlined. Pictures larger than one tile are cut into tile-sized pieces by cutTiles, under the
 * ids listed for each row.
 */
#include <cmath>
#include <vector>

#include "tools/make_assets/foliage.h"
#include "tools/make_assets/noise.h"
#include "tools/make_assets/palette.h"
#include "tools/make_assets/tiles.h"

namespace {

// A round leafy tree that keeps a rim of grass on every side, so it sits
// anywhere on the grass.
Image roundTree()
{
    Image tile = grassTile();
    paintGroundShadow(tile, 36.0f, 57.0f, 24.0f, 6.0f);
    paintTrunk(tile, 32.0f, 40, 58, 9);
    paintCrown(tile, roundCrown(32.0f, 29.0f, 26.0f), palette::leaf, 415);
    return tile;
}

// A fir two tiles tall: tiers of drooping boughs, the upper ones over the lower.
Image tallTree()
{
    Image canvas = tiled(grassTile(), TILE, 2 * TILE);
    paintGroundShadow(canvas, 38.0f, 120.0f, 22.0f, 5.0f);
    paintTrunk(canvas, 32.0f, 104, 121, 8);

    struct Tier {
        float top;
        float bottom;
        float halfWidth;
    };
    // Tiers are listed from the bottom up, so each later, higher tier is painted over the ones
    // before it.
    const Tier tiers[] = {{70, 113, 29}, {50, 96, 27}, {32, 76, 24}, {16, 55, 19}, {4, 34, 13}};
    Mask tree(canvas.width, canvas.height);
    for (const Tier& tier : tiers) {
        const float cx = 32.0f;
        const float w = tier.halfWidth;
        const float b = tier.bottom;
        const Mask bough = polygonMask(canvas.width, canvas.height,
                                       {{cx, tier.top}, {cx + w * 0.55f, b - 12}, {cx + w, b - 1}, {cx + w * 0.7f, b - 3},
                                        {cx + w * 0.4f, b}, {cx + w * 0.1f, b - 3}, {cx - w * 0.2f, b + 1}, {cx - w * 0.5f, b - 2},
                                        {cx - w * 0.8f, b}, {cx - w, b - 2}, {cx - w * 0.55f, b - 12}});
        // Before a bough is painted, the ring around it is darkened only where it lies over boughs
        // already painted. This draws a dark edge where the tier overlaps lower ones without
        // touching the grass.
        fill(canvas, intersect(ringAround(bough), tree), palette::pine[0]);
        forEachPixel(bough, [&](int x, int y) {
            const float across = (x + 0.5f - cx) / w;
            // across runs from -1 to 1 over the bough's width, and down from 0 at its tip to 1 at
            // its base, so boughs darken towards their base.
            const float down = (y + 0.5f - tier.top) / (b - tier.top);
            const float needles = hashUnit(static_cast<unsigned>(x + y / 2), static_cast<unsigned>(y / 2), 146) - 0.5f;
            const float light = lightOn(across * 0.8f, 0.3f - down * 0.9f);
            canvas.set(x, y, rampColour(palette::pine, 0.3f + light * 3.9f + needles * 0.9f - down * 0.6f, x, y));
        });
        tree = unite(tree, bough);
    }
    // The outline goes around the union of all tiers only, after all painting is done.
    fill(canvas, ringAround(tree), outlineColour);
    return canvas;
}

void paintFruit(Image& image, int x, int y)
{
    constexpr Rgb red{200, 54, 52};
    constexpr Rgb deep{132, 30, 44};
    constexpr Rgb shine{250, 190, 160};
    image.set(x, y, shine);
    image.set(x + 1, y, red);
    image.set(x, y + 1, red);
    image.set(x + 1, y + 1, deep);
}

// True when the 4 by 4 pixels from (x - 1, y - 1) are all leaves, not outline or grass.
bool amongLeaves(const Image& image, int x, int y)
{
    // Reads image.at without a bounds check, so callers must keep the 4 by 4 block inside the
    // picture. grove's picks lie in x 12 to 115 and y 12 to 151 of a 128 by 192 canvas.
    for (int dy = -1; dy < 3; ++dy) {
        for (int dx = -1; dx < 3; ++dx) {
            const Rgb c = image.at(x + dx, y + dy);
            if (c != palette::leaf[1] && c != palette::leaf[2] && c != palette::leaf[3] && c != palette::leaf[4]) {
                return false;
            }
        }
    }
    return true;
}

// A grove of fruit trees, two tiles wide and three tall.
Image grove()
{
    Image canvas = tiled(grassTile(), 2 * TILE, 3 * TILE);
    paintGroundShadow(canvas, 44.0f, 180.0f, 24.0f, 6.0f);
    paintGroundShadow(canvas, 96.0f, 184.0f, 24.0f, 5.0f);
    paintTrunk(canvas, 38.0f, 140, 180, 9);
    paintTrunk(canvas, 94.0f, 140, 183, 9);
    // Two trees behind, two in front; only the front trunks show.
    std::vector<Clump> clumps = roundCrown(38.0f, 58.0f, 34.0f);
    for (const auto& crown : {roundCrown(92.0f, 54.0f, 34.0f), roundCrown(36.0f, 118.0f, 34.0f), roundCrown(94.0f, 120.0f, 32.0f)}) {
        clumps.insert(clumps.end(), crown.begin(), crown.end());
    }
    paintCrown(canvas, clumps, palette::leaf, 196);
    Rng rng(197);
    // Makes at most 22 fruits: a pick that lands on outline or grass is skipped. The fixed seed
    // gives the same picks on every run.
    for (int k = 0; k < 22; ++k) {
        const int x = 12 + rng.below(104);
        const int y = 12 + rng.below(140);
        if (amongLeaves(canvas, x, y)) {
            paintFruit(canvas, x, y);
        }
    }
    return canvas;
}

}  // namespace

void paintPlantTiles(TileSet& tiles)
{
    tiles[415] = roundTree();
    // The id lists follow the picture sizes: the fir is one tile wide and two tall, and the grove
    // two wide and three tall.
    cutTiles(tiles, tallTree(), {{146}, {176}});
    cutTiles(tiles, grove(), {{196, 197}, {226, 227}, {256, 257}});
}
