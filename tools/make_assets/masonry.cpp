/*
 * Works out, for each pixel of the area, which stone it falls on and where within that stone.
 * Joints are painted in the darkest ramp colour, and stone faces at a hashed level per stone with
 * per-pixel grain.
 */
#include "tools/make_assets/masonry.h"

#include "tools/make_assets/noise.h"

void paintMasonry(Image& image, const Mask& area, const Masonry& masonry)
{
    const int w = masonry.stoneWidth;
    const int h = masonry.stoneHeight;
    forEachPixel(area, [&](int x, int y) {
        const int course = y / h;
        // Odd courses shift by half a stone. With w 8 and h 6, pixel (5, 7) is in course 1, so
        // shifted is 9, giving stone 1 and column u 1.
        const int shifted = x + (course % 2) * (w / 2);
        const int stone = shifted / w;
        const int u = shifted % w;
        const int v = y % h;
        const Ramp& ramp = *masonry.ramp;
        // The last column and the last row of each stone cell form the joint.
        if (u == w - 1 || v == h - 1) {
            image.set(x, y, ramp[0]);
            return;
        }
        const float tint = hashUnit(static_cast<unsigned>(stone), static_cast<unsigned>(course), masonry.seed) - 0.5f;
        const float grain = hashUnit(static_cast<unsigned>(x), static_cast<unsigned>(y), masonry.seed + 7) - 0.5f;
        float level = masonry.level + tint * masonry.variation + grain * 0.5f;
        if (v == 0 || u == 0) {
            level += 1.1f;
        } else if (v == h - 2 || u == w - 2) {
            level -= 0.9f;
        }
        image.set(x, y, rampColour(ramp, level, x, y));
    });
}
