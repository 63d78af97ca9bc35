/*
 * Paints the pond corner as one 320-pixel square canvas over tiled grass, then cuts it into tile
 * ids. pond() classifies each pixel by how PondShape::reach rates it at three growths: water, a
 * dirt bank, a one-pixel dark line outside the bank, or untouched grass. Glints, lily pads, reeds,
 * boulders and bushes are then painted in that order, so each later item covers the earlier ones
 * where they overlap. paintPondTiles hands the finished canvas to cutTiles.
 */
#include <algorithm>
#include <cmath>

#include "tools/make_assets/foliage.h"
#include "tools/make_assets/noise.h"
#include "tools/make_assets/palette.h"
#include "tools/make_assets/tiles.h"

namespace {

// The pond's outline: a rounded box with a wavering rim, filling the four
// eastern columns of the corner.
struct PondShape {
    float cx = 193.0f;
    float cy = 162.0f;
    float rx = 118.0f;
    float ry = 146.0f;

    // Below 1 inside the water, 1 on its edge, above 1 outside.
    float reach(float x, float y, float grow) const
    {
        const float dx = x - cx;
        const float dy = y - cy;
        const float angle = std::atan2(dy, dx);
        // The 3- and 7-lobed sine terms move the radii by at most 6.5% either way, which gives the
        // rim its uneven outline.
        const float wobble = 1.0f + 0.04f * std::sin(angle * 3.0f + 0.7f) + 0.025f * std::sin(angle * 7.0f + 2.1f);
        const float ex = std::abs(dx) / (rx * wobble + grow);
        const float ey = std::abs(dy) / (ry * wobble + grow);
        // This is a cube-root superellipse. On the axes it equals ex or ey, but for ex = ey = 0.7
        // it gives about 0.88, where an ellipse would give 0.99, so the corners are squarer.
        return std::pow(std::pow(ex, 3.0f) + std::pow(ey, 3.0f), 1.0f / 3.0f);
    }
};

void paintBoulder(Image& canvas, float cx, float cy, float rx, float ry)
{
    // The shadow sits 4 pixels right of the stone and towards its foot, and it is painted first so
    // the stone covers most of it.
    paintGroundShadow(canvas, cx + 4.0f, cy + ry * 0.7f, rx + 2.0f, ry * 0.5f);
    const Mask stone = ellipseMask(canvas.width, canvas.height, cx, cy, rx, ry);
    // A rounding rim of 0.9 of the smaller radius makes almost the whole stone curved. Light then
    // spreads the level over the rock ramp, and a fixed per-pixel hash adds speckle.
    paintDome(canvas, stone, std::min(rx, ry) * 0.9f, outlineColour, [&](int x, int y, float light) {
        const float grain = hashUnit(static_cast<unsigned>(x), static_cast<unsigned>(y), 355) - 0.5f;
        return rampColour(palette::rock, 0.4f + light * 3.8f + grain * 0.6f, x, y);
    });
}

void paintReeds(Image& canvas, int x, int y)
{
    // Five stalks are placed 2 pixels apart and grow upward from y. Each stalk is two pixels wide,
    // with a lit left column and a grass[0] right column.
    const int heights[] = {12, 16, 10, 14, 9};
    for (int k = 0; k < 5; ++k) {
        const int bx = x + k * 2;
        for (int l = 0; l < heights[k]; ++l) {
            // The stalk's top three rows take the brightest grass, and the rows below alternate
            // between two mid greens by stalk.
            canvas.set(bx, y - l, l > heights[k] - 4 ? palette::grass[4] : palette::grass[k % 2 == 0 ? 2 : 1]);
            canvas.set(bx + 1, y - l, palette::grass[0]);
        }
        // Stalks 1 and 3 get a 4-row bark head. It starts one row above the stalk's tip and covers
        // the top three rows.
        if (k == 1 || k == 3) {
            for (int l = 0; l < 4; ++l) {
                canvas.set(bx, y - heights[k] + l, palette::bark[2]);
                canvas.set(bx + 1, y - heights[k] + l, palette::bark[1]);
            }
        }
    }
}

void paintLilyPad(Image& canvas, float cx, float cy, float r, bool flower)
{
    // An ellipse 0.6 times as tall as it is wide, with a triangular notch cut from its centre to
    // the right rim.
    const Mask pad = subtract(ellipseMask(canvas.width, canvas.height, cx, cy, r, r * 0.6f),
                              polygonMask(canvas.width, canvas.height, {{cx, cy}, {cx + r, cy - r * 0.5f}, {cx + r, cy}}));
    // The outline ring is drawn before the fill, so only pixels just outside the pad keep the dark
    // water colour.
    fill(canvas, ringAround(pad), palette::water[0]);
    forEachPixel(pad, [&](int x, int y) {
        const float nx = (x + 0.5f - cx) / r;
        const float ny = (y + 0.5f - cy) / (r * 0.6f);
        // Halving the normal keeps the pad nearly flat, so its lighting varies only gently across
        // it.
        canvas.set(x, y, rampColour(palette::leaf, 1.2f + lightOn(nx * 0.5f, ny * 0.5f) * 3.0f, x, y));
    });
    if (flower) {
        // The flower sits 2 pixels up and left of the centre, as a cross with a yellow middle, a
        // white top and pink sides and bottom.
        const int x = static_cast<int>(cx) - 2;
        const int y = static_cast<int>(cy) - 2;
        canvas.set(x, y - 1, palette::petalWhite);
        canvas.set(x - 1, y, palette::petalPink);
        canvas.set(x + 1, y, palette::petalPink);
        canvas.set(x, y, palette::petalYellow);
        canvas.set(x, y + 1, palette::petalPink);
    }
}

Image pond()
{
    Image canvas = tiled(grassTile(), 5 * TILE, 5 * TILE);
    const PondShape shape;
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            const float px = x + 0.5f;
            const float py = y + 0.5f;
            const float water = shape.reach(px, py, 0.0f);
            // A pixel outside the 7-pixel bank stays grass. Only the ring between growths 7 and 8
            // is darkened, which outlines the bank.
            if (shape.reach(px, py, 7.0f) > 1.0f) {
                if (shape.reach(px, py, 8.0f) <= 1.0f) {
                    canvas.set(x, y, palette::grass[0]);
                }
                continue;
            }
            // Pixels inside the bank but outside the water form the dirt bank.
            if (water > 1.0f) {
                // The bank: lit where it faces up towards the light.
                const float nx = (shape.cx - px) / shape.rx;
                const float ny = (shape.cy - py) / shape.ry;
                // The grain is hashed on 2-pixel blocks, so the dirt shows coarser speckle than
                // the water.
                const float grain = hashUnit(static_cast<unsigned>(x / 2), static_cast<unsigned>(y / 2), 356) - 0.5f;
                canvas.set(x, y, rampColour(palette::dirt, 0.6f + lightOn(nx * 0.8f, ny * 0.8f) * 3.4f + grain, x, y));
                continue;
            }
            // Depth is 1 at the centre and 0 at the rim.
            const float depth = 1.0f - water;
            // The near bank shades the water under its top and left rim.
            const float nearTopLeft = (shape.cx - px) / shape.rx + (shape.cy - py) / shape.ry;
            // Only the outer tenth of the water is shaded, and only where the pixel lies towards
            // the top-left of the centre.
            const bool shaded = water > 0.9f && nearTopLeft > 0.3f;
            const float ripple = tileNoise(px, py * 2.0f, 64, 4, 2, 357) - 0.5f;
            // Worked numbers: the centre gives 1.0 and the rim 2.8, so the middle is darker. A
            // shaded rim pixel drops to 1.6. The ripple adds up to ±0.4 if tileNoise spans 0 to 1.
            float level = 1.6f + (1.0f - depth) * 1.2f - depth * 0.6f + ripple * 0.8f - (shaded ? 1.2f : 0.0f);
            canvas.set(x, y, rampColour(palette::water, level, x, y));
            // This draws a thin darkest line just inside the water's edge.
            if (water > 0.985f) {
                canvas.set(x, y, palette::water[0]);
            }
        }
    }
    // Glints on the water: short light strokes.
    Rng rng(358);
    // A fixed seed gives the same glints on every run. A stroke is drawn only when both its ends
    // test 10 pixels inside the water, so at most 46 appear.
    for (int k = 0; k < 46; ++k) {
        const int x = 80 + rng.below(230);
        const int y = 40 + rng.below(260);
        const int length = 3 + rng.below(5);
        if (shape.reach(static_cast<float>(x), static_cast<float>(y), -10.0f) < 1.0f &&
            shape.reach(static_cast<float>(x + length), static_cast<float>(y), -10.0f) < 1.0f) {
            for (int l = 0; l < length; ++l) {
                // Each stroke has dimmer end pixels and a brighter middle.
                canvas.set(x + l, y, l == 0 || l == length - 1 ? palette::water[3] : palette::water[4]);
            }
        }
    }
    // The pads and reeds come after the glints so they cover any glint beneath them.
    paintLilyPad(canvas, 150, 120, 9, true);
    paintLilyPad(canvas, 166, 132, 6, false);
    paintLilyPad(canvas, 250, 230, 8, false);
    paintLilyPad(canvas, 236, 242, 6, true);
    paintLilyPad(canvas, 140, 250, 7, false);

    paintReeds(canvas, 90, 68);
    paintReeds(canvas, 264, 38);
    paintReeds(canvas, 104, 292);
    paintReeds(canvas, 292, 254);

    // Boulders and bushes along the west side.
    paintBoulder(canvas, 36, 22, 18, 13);
    paintBoulder(canvas, 18, 40, 11, 9);
    paintBoulder(canvas, 46, 46, 12, 9);
    paintBoulder(canvas, 28, 284, 18, 14);
    paintBoulder(canvas, 50, 298, 10, 8);
    paintBoulder(canvas, 14, 306, 8, 6);
    paintBoulder(canvas, 292, 302, 10, 7);
    // A bush goes on canvas rows 1 and 3, each with a shadow under its crown. The seed differs per
    // row, so the two crowns are not identical.
    for (int row : {1, 3}) {
        const float top = static_cast<float>(row * TILE);
        paintGroundShadow(canvas, 36, top + 55, 24, 6);
        paintCrown(canvas,
                   {{20, top + 20, 13}, {44, top + 18, 14}, {32, top + 30, 16}, {15, top + 40, 12}, {49, top + 40, 12},
                    {32, top + 44, 11}},
                   palette::leaf, static_cast<unsigned>(385 + row));
    }
    return canvas;
}

}  // namespace

void paintPondTiles(TileSet& tiles)
{
    // The ids rise by 30 per row, so on the 30-column sheet the pond keeps its shape in the last
    // five columns of rows 11 to 15. The -1 leaves the canvas place at row 2, column 0 out of the
    // set.
    cutTiles(tiles, pond(),
             {{355, 356, 357, 358, 359},
              {385, 386, 387, 388, 389},
              {-1, 416, 417, 418, 419},
              {445, 446, 447, 448, 449},
              {475, 476, 477, 478, 479}});
}
