/*
 * Builds the ground tiles as TILE-square images meant to repeat without seams. Scattered details
 * go through setWrapped, and StoneField measures distances around the wrap, so a pebble, tuft or
 * stone crossing one edge continues on the opposite edge. grassTile is also the base of
 * flowerTile. townFloorTile and flagstoneTile are shared with the house and gate painters.
 * paintGroundTiles stores the finished tiles under their ids.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/make_assets/noise.h"
#include "tools/make_assets/palette.h"
#include "tools/make_assets/tiles.h"

namespace {

int wrapTile(int v)
{
    // Wraps any int into 0 to TILE - 1, negatives included. For example, -1 becomes TILE - 1,
    // where a plain % would give -1.
    return ((v % TILE) + TILE) % TILE;
}

// A pixel on the ring of a wrapping tile.
void setWrapped(Image& tile, int x, int y, Rgb colour)
{
    tile.set(wrapTile(x), wrapTile(y), colour);
}

// A flower seen from above: five round petals about a golden eye, lit on the
// top-left, edged in dark green so it stands out of the grass.
void paintFlower(Image& tile, float x, float y, Rgb petal, float size)
{
    // Petal pixels up and to the left of the eye take the whitened colour, those down and to the
    // right the greened one, and the rest the plain petal.
    const Rgb lit = mix(petal, Rgb{255, 255, 240}, 0.5f);
    const Rgb shade = mix(petal, palette::grass[0], 0.35f);
    Mask flower(TILE, TILE);
    for (int k = 0; k < 5; ++k) {
        // Five petals sit 1.2566 rad (72 degrees) apart, starting straight up, since y grows
        // downward. Each petal is a circle of radius 0.75 * size, centred size px from the eye.
        const float angle = -1.5708f + static_cast<float>(k) * 1.2566f;
        flower = unite(flower, ellipseMask(TILE, TILE, x + std::cos(angle) * size, y + std::sin(angle) * size, size * 0.75f, size * 0.75f));
    }
    fill(tile, ringAround(flower), palette::grass[0]);
    forEachPixel(flower, [&](int px, int py) {
        const float toward = (px + 0.5f - x) + (py + 0.5f - y);
        tile.set(px, py, toward < -1.5f ? lit : (toward > 1.5f ? shade : petal));
    });
    // The eye is painted last, over the inner ends of the petals.
    fill(tile, ellipseMask(TILE, TILE, x, y, size * 0.5f, size * 0.5f), palette::flowerEye);
}

// Stones of irregular shape: the nearest of some jittered points on the wrapping tile.
struct StoneField {
    std::vector<Point> centres;

    StoneField(int across, float jitter, std::uint32_t seed)
    {
        // Centres sit on an across-by-across grid, with odd rows shifted half a cell. Each centre
        // is nudged by up to ±jitter/2 on each axis. A centre pushed past the tile's edge still
        // works, because nearest wraps offsets.
        const float cell = static_cast<float>(TILE) / static_cast<float>(across);
        for (int j = 0; j < across; ++j) {
            for (int i = 0; i < across; ++i) {
                const float shift = (j % 2) * cell * 0.5f;
                centres.push_back({(static_cast<float>(i) + 0.5f) * cell + shift +
                                       (hashUnit(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j), seed) - 0.5f) * jitter,
                                   (static_cast<float>(j) + 0.5f) * cell +
                                       (hashUnit(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j), seed + 1) - 0.5f) * jitter});
            }
        }
    }

    // Index of the nearest stone, the gap to the second nearest, and the offset from the centre.
    void nearest(float x, float y, int& index, float& gap, float& dx, float& dy) const
    {
        float best = 1e9f;
        float second = 1e9f;
        for (std::size_t k = 0; k < centres.size(); ++k) {
            float ox = x - centres[k].x;
            float oy = y - centres[k].y;
            // Takes the shortest offset around the wrap: an offset of 0.8 * TILE becomes -0.2 *
            // TILE. This way stones near one edge continue across the other.
            ox -= std::round(ox / TILE) * TILE;
            oy -= std::round(oy / TILE) * TILE;
            const float d = std::sqrt(ox * ox + oy * oy);
            // Keeps the two smallest distances. gap = second - best is near zero along the line
            // halfway between two stones.
            if (d < best) {
                second = best;
                best = d;
                index = static_cast<int>(k);
                dx = ox;
                dy = oy;
            } else if (d < second) {
                second = d;
            }
        }
        gap = second - best;
    }
};

Image roadTile()
{
    Image tile(TILE, TILE);
    for (int y = 0; y < TILE; ++y) {
        for (int x = 0; x < TILE; ++x) {
            const float n = tileNoise(static_cast<float>(x), static_cast<float>(y), TILE, 4, 3, 244);
            const float grain = hashUnit(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 2440) * 0.5f;
            tile.set(x, y, rampColour(palette::dirt, 1.3f + n * 1.6f + grain, x, y));
        }
    }
    Rng rng(2441);
    // Nine pebbles of four pixels each, every one with two dirt pixels of shadow below and to the
    // right. All are wrapped across the edges.
    for (int k = 0; k < 9; ++k) {
        const int x = rng.below(TILE);
        const int y = rng.below(TILE);
        const Ramp& stone = palette::rock;
        setWrapped(tile, x, y, stone[3]);
        setWrapped(tile, x + 1, y, stone[2]);
        setWrapped(tile, x, y + 1, stone[2]);
        setWrapped(tile, x + 1, y + 1, stone[1]);
        setWrapped(tile, x + 1, y + 2, palette::dirt[0]);
        setWrapped(tile, x + 2, y + 1, palette::dirt[0]);
    }
    return tile;
}

Image flowerTile()
{
    Image tile = grassTile();
    constexpr Rgb petals[] = {palette::petalWhite, palette::petalYellow, palette::petalPink, palette::petalBlue};
    // A jittered grid keeps the flowers apart and away from the tile's edges.
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const auto ui = static_cast<std::uint32_t>(i);
            const auto uj = static_cast<std::uint32_t>(j);
            // The flower masks do not wrap, so positions stay inside the tile. The first column's
            // x lies between 7.5 and 14.5, and a 2.6 flower's petals plus ring reach about 5.6 px
            // out, so its leftmost pixel is near x 2.
            const float x = 11.0f + static_cast<float>(i) * 21.0f + (hashUnit(ui, uj, 670) - 0.5f) * 7.0f;
            const float y = 11.0f + static_cast<float>(j) * 21.0f + (hashUnit(ui, uj, 671) - 0.5f) * 7.0f;
            // Chooses one of the four petal colours for each flower.
            const int colour = static_cast<int>(hashUnit(ui, uj, 672) * 4.0f);
            paintFlower(tile, x, y, petals[colour], hashUnit(ui, uj, 673) < 0.5f ? 2.6f : 2.0f);
        }
    }
    return tile;
}

}  // namespace

Image grassTile()
{
    Image tile(TILE, TILE);
    for (int y = 0; y < TILE; ++y) {
        for (int x = 0; x < TILE; ++x) {
            // Fine variation only: broad patches would show the tile repeating.
            const float n = tileNoise(static_cast<float>(x), static_cast<float>(y), TILE, 8, 2, 10);
            const float grain = hashUnit(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 11) - 0.5f;
            tile.set(x, y, rampColour(palette::grass, 1.55f + n * 1.0f + grain * 0.35f, x, y));
        }
    }
    // Tufts of blades, each with a shadow at its root; they wrap over the edges.
    Rng rng(1010);
    for (int k = 0; k < 22; ++k) {
        const int x = rng.below(TILE);
        const int y = rng.below(TILE);
        const int blades = 2 + rng.below(2);
        for (int b = 0; b < blades; ++b) {
            // Blades are 2 px apart and centred on x: three blades stand at x-2, x and x+2, and
            // two stand at x-1 and x+1. The outer blades' tips lean outward, and each blade gets a
            // dark root pixel just below it.
            const int bx = x + b * 2 - blades + 1;
            const int length = 2 + rng.below(3);
            const int lean = b == 0 ? -1 : (b == blades - 1 ? 1 : 0);
            for (int l = 0; l < length; ++l) {
                const int px = bx + (l == length - 1 ? lean : 0);
                setWrapped(tile, px, y - l, l == length - 1 ? palette::grass[4] : palette::grass[3]);
            }
            setWrapped(tile, bx, y + 1, palette::grass[1]);
        }
    }
    return tile;
}

Image townFloorTile()
{
    const StoneField stones(4, 7.0f, 243);
    Image tile(TILE, TILE);
    for (int y = 0; y < TILE; ++y) {
        for (int x = 0; x < TILE; ++x) {
            int index = 0;
            float gap = 0;
            float dx = 0;
            float dy = 0;
            stones.nearest(x + 0.5f, y + 0.5f, index, gap, dx, dy);
            // Pixels within 1.4 px of the line between two stones are mortar.
            if (gap < 1.4f) {
                tile.set(x, y, palette::cobble[0]);
                continue;
            }
            // The 0.001 keeps the division in facing finite at a stone's exact centre.
            const float length = std::sqrt(dx * dx + dy * dy) + 0.001f;
            // rim fades from 1 at the mortar to 0 four pixels further in. facing is +1 for pixels
            // up and left of the stone's centre and -1 for those down and right. Together they
            // light each stone's top-left edge and shade its bottom-right edge.
            const float rim = std::max(0.0f, 1.0f - (gap - 1.4f) / 4.0f);
            const float facing = -(dx + dy) / (length * 1.41421356f);
            const float tint = hashUnit(static_cast<std::uint32_t>(index), 0, 2430) - 0.5f;
            tile.set(x, y, rampColour(palette::cobble, 2.3f + tint * 0.9f + rim * facing * 1.6f, x, y));
        }
    }
    return tile;
}

Image flagstoneTile()
{
    constexpr int slab = 32;
    Image tile(TILE, TILE);
    for (int y = 0; y < TILE; ++y) {
        for (int x = 0; x < TILE; ++x) {
            const int row = y / slab;
            // Slabs are 32 px, and odd rows of slabs shift by half a slab with wrapping, so joints
            // stagger. column is taken after the shift, so each slab keeps a single tint.
            const int shiftedX = wrapTile(x + (row % 2) * slab / 2);
            const int column = shiftedX / slab;
            const int u = shiftedX % slab;
            const int v = y % slab;
            // The last row and column of each slab are the joint. The first row and column are lit
            // and the second-last shaded, so each slab looks raised.
            if (u == slab - 1 || v == slab - 1) {
                tile.set(x, y, palette::flagstone[0]);
                continue;
            }
            const float tint = hashUnit(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row), 840) - 0.5f;
            const float n = tileNoise(static_cast<float>(x), static_cast<float>(y), TILE, 8, 2, 841) - 0.5f;
            float level = 2.4f + tint * 0.8f + n * 0.8f;
            if (u == 0 || v == 0) {
                level += 1.2f;
            } else if (u == slab - 2 || v == slab - 2) {
                level -= 1.0f;
            }
            tile.set(x, y, rampColour(palette::flagstone, level, x, y));
        }
    }
    return tile;
}

void paintGroundTiles(TileSet& tiles)
{
    // flowerTile is built on top of a fresh grassTile, so the flowers sit on the same grass as
    // tile 10.
    tiles[10] = grassTile();
    tiles[67] = flowerTile();
    tiles[243] = townFloorTile();
    tiles[244] = roadTile();
}
