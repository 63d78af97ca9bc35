/*
 * Paints trees into an Image: a crown of overlapping clumps, a trunk and a ground shadow.
 * roundCrown lays out seven clumps scaled by size. paintCrown paints them in order, each inside
 * its bumpy outline from clumpMask. It lights each pixel from its place in the clump, nudged by
 * its offset from the nearest jittered leaf cluster, and draws dark seams where a clump overlaps
 * earlier ones. paintTrunk shades a bark column with a flared foot, and paintGroundShadow darkens
 * an ellipse.
 */
#include "tools/make_assets/foliage.h"

#include <algorithm>
#include <cmath>

#include "tools/make_assets/noise.h"
#include "tools/make_assets/palette.h"

namespace {

// Size in pixels of a leaf cell; paintCrown also divides cluster offsets by it.
constexpr float LEAF_CELL = 7.0f;

// Offset from the nearest small leaf cluster: clusters sit one to a 7-pixel
// cell, jittered, and give the crown its scaly, leafy surface.
void nearestCluster(float x, float y, unsigned seed, float& dx, float& dy)
{
    const int cx = static_cast<int>(std::floor(x / LEAF_CELL));
    const int cy = static_cast<int>(std::floor(y / LEAF_CELL));
    // At least one candidate is always nearer than 1e9, so dx and dy are always written.
    float best = 1e9f;
    for (int j = cy - 1; j <= cy + 1; ++j) {
        for (int i = cx - 1; i <= cx + 1; ++i) {
            // Adding 1000 keeps cell indices down to -1000 from wrapping when converted to
            // unsigned.
            const auto ui = static_cast<unsigned>(i + 1000);
            const auto uj = static_cast<unsigned>(j + 1000);
            // Each cell's cluster sits between 0.2 and 0.8 of the cell on each axis, hashed from
            // the cell and seed (seed + 1 for y).
            const float px = (static_cast<float>(i) + 0.2f + 0.6f * hashUnit(ui, uj, seed)) * LEAF_CELL;
            const float py = (static_cast<float>(j) + 0.2f + 0.6f * hashUnit(ui, uj, seed + 1)) * LEAF_CELL;
            const float d = (x - px) * (x - px) + (y - py) * (y - py);
            if (d < best) {
                best = d;
                dx = x - px;
                dy = y - py;
            }
        }
    }
}

// A clump's outline: a circle with a few bumps, so crowns are not perfect balls.
Mask clumpMask(int w, int h, const Clump& clump, unsigned seed)
{
    Mask m(w, h);
    // The phase comes from the centre truncated to whole pixels, so clumps sharing those whole
    // coordinates get the same bumps.
    const float phase = hashUnit(static_cast<unsigned>(clump.x), static_cast<unsigned>(clump.y), seed) * 6.2832f;
    // The scan reaches 1.2 radii because the bumps reach at most 1.07 radii.
    for (int y = static_cast<int>(clump.y - clump.radius * 1.2f); y <= static_cast<int>(clump.y + clump.radius * 1.2f); ++y) {
        for (int x = static_cast<int>(clump.x - clump.radius * 1.2f); x <= static_cast<int>(clump.x + clump.radius * 1.2f); ++x) {
            const float dx = x + 0.5f - clump.x;
            const float dy = y + 0.5f - clump.y;
            const float angle = std::atan2(dy, dx);
            // Seven bumps of ±7%: a radius of 10 gives an edge between 9.3 and 10.7.
            const float edge = clump.radius * (1.0f + 0.07f * std::sin(angle * 7.0f + phase));
            m.set(x, y, dx * dx + dy * dy <= edge * edge);
        }
    }
    return m;
}

}  // namespace

std::vector<Clump> roundCrown(float cx, float cy, float size)
{
    // Offsets and radii are in units of size; with size 20 at (32, 30), the top clump sits at (32,
    // 19) with radius 8.8.
    const Clump shape[] = {{0.0f, -0.55f, 0.44f}, {-0.52f, -0.22f, 0.44f}, {0.52f, -0.22f, 0.44f}, {0.0f, -0.08f, 0.5f},
                           {-0.46f, 0.3f, 0.44f},  {0.46f, 0.3f, 0.44f},   {0.0f, 0.42f, 0.38f}};
    std::vector<Clump> clumps;
    for (const Clump& c : shape) {
        clumps.push_back({cx + c.x * size, cy + c.y * size, c.radius * size});
    }
    return clumps;
}

void paintCrown(Image& image, const std::vector<Clump>& clumps, const Ramp& ramp, unsigned seed)
{
    Mask crown(image.width, image.height);
    for (const Clump& clump : clumps) {
        const Mask ball = clumpMask(image.width, image.height, clump, seed);
        // Where this clump's ring falls on earlier clumps, the darkest ramp colour marks the seam;
        // the ball then paints over its own pixels.
        fill(image, intersect(ringAround(ball), crown), ramp[0]);
        forEachPixel(ball, [&](int x, int y) {
            const float px = x + 0.5f;
            const float py = y + 0.5f;
            float lx = 0;
            float ly = 0;
            nearestCluster(px, py, seed, lx, ly);
            // The surface normal is 0.75 from the position within the clump plus 0.3 from the
            // leaf-cluster offset.
            const float nx = 0.75f * (px - clump.x) / clump.radius + 0.3f * lx / LEAF_CELL;
            const float ny = 0.75f * (py - clump.y) / clump.radius + 0.3f * ly / LEAF_CELL;
            // Clamping to ±0.95 keeps both components strictly inside the unit range before
            // lighting.
            image.set(x, y, rampColour(ramp, 0.3f + lightOn(std::clamp(nx, -0.95f, 0.95f), std::clamp(ny, -0.95f, 0.95f)) * 4.0f, x, y));
        });
        crown = unite(crown, ball);
    }
    // The outline goes around the union of all clumps, only after every clump is painted.
    fill(image, ringAround(crown), outlineColour);
}

void paintTrunk(Image& image, float x, int top, int bottom, int width)
{
    const float half = static_cast<float>(width) * 0.5f;
    for (int y = top; y < bottom; ++y) {
        // Only the last three rows flare, by 0.6, 1.2 and 1.8 pixels on each side.
        const float flare = y > bottom - 4 ? static_cast<float>(y - (bottom - 4)) * 0.6f : 0.0f;
        const int left = static_cast<int>(std::floor(x - half - flare));
        const int right = static_cast<int>(std::ceil(x + half + flare));
        for (int px = left; px < right; ++px) {
            const float nx = (px + 0.5f - x) / (half + flare + 0.5f);
            // The first and last pixel of each row form the trunk's outline.
            const bool edge = px == left || px == right - 1;
            image.set(px, y, edge ? outlineColour : rampColour(palette::bark, 0.5f + lightOn(nx, 0.0f) * 3.5f, px, y));
        }
    }
    // A base line at row bottom, two pixels wider than the trunk on each side.
    for (int px = static_cast<int>(x - half) - 2; px < static_cast<int>(x + half) + 3; ++px) {
        image.set(px, bottom, outlineColour);
    }
}

void paintGroundShadow(Image& image, float cx, float cy, float rx, float ry)
{
    constexpr Rgb shade{22, 40, 58};
    // Each pixel moves 45% towards the shade, so the ground colour still shows.
    forEachPixel(ellipseMask(image.width, image.height, cx, cy, rx, ry),
                 [&](int x, int y) { image.set(x, y, mix(image.at(x, y), shade, 0.45f)); });
}
