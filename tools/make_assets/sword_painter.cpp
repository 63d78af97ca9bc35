/*
 * Paints the sword sheet, one 64-pixel frame at a time. Each frame gets the swing trail first,
 * then the blade, guard, grip and pommel, each drawn over the previous part, and finally
 * settleTransparency. A Swing gives the hilt position, the blade angle and the trail's arc in
 * degrees. along() turns an angle and distance into a point, and every part of the sword is laid
 * out from it.
 */
#include <algorithm>
#include <cmath>

#include "tools/make_assets/palette.h"
#include "tools/make_assets/sprites.h"

// The sword at the end of a slash, on the tile the figure faces: the hilt at
// the figure's side of the tile, the blade reaching out, and the bright trail
// of the swing behind it.

namespace {

constexpr float DEGREE = 3.14159265f / 180.0f;

constexpr Ramp steel{{{70, 78, 100}, {120, 130, 152}, {172, 182, 198}, {212, 220, 232}, {246, 250, 254}}};
constexpr Ramp gold{{{112, 70, 36}, {168, 112, 44}, {214, 164, 62}, {240, 206, 104}, {252, 240, 176}}};
constexpr Ramp leather{{{48, 28, 34}, {80, 44, 40}, {116, 66, 48}, {150, 94, 62}, {182, 126, 84}}};
constexpr Rgb trailColours[] = {{112, 160, 232}, {168, 212, 248}, {236, 246, 255}};

struct Swing {
    Point hilt;        // where the hand holds the grip
    float bladeAngle;  // degrees; 0 points right, 90 down
    Point centre;      // centre of the trail's arc
    float trailFrom;   // degrees where the swing began
};

Point along(Point from, float angle, float distance)
{
    return {from.x + std::cos(angle * DEGREE) * distance, from.y + std::sin(angle * DEGREE) * distance};
}

// The trail: a crescent between two radii, thin where the swing began and
// widening up to the blade, white at its outer rim and blue inside.
void paintTrail(Image& image, const Swing& swing)
{
    constexpr float inner = 33.0f;
    constexpr float outer = 46.0f;
    // For the right swing the span is 20 − (−60) = 80 degrees.
    const float span = swing.bladeAngle - swing.trailFrom;
    for (int y = 0; y < FRAME; ++y) {
        for (int x = 0; x < FRAME; ++x) {
            const float dx = x + 0.5f - swing.centre.x;
            const float dy = y + 0.5f - swing.centre.y;
            const float r = std::sqrt(dx * dx + dy * dy);
            // Progress runs from 0 where the swing began to 1 at the blade. atan2 yields −180 to
            // 180 degrees.
            float progress = (std::atan2(dy, dx) / DEGREE - swing.trailFrom) / span;
            if (progress < 0.0f) {
                // Adding 360/span is the same as adding 360 degrees to the angle, so arcs that
                // cross ±180 degrees still map into 0 to 1.
                progress += 360.0f / span;
            }
            if (progress < 0.0f || progress > 1.0f) {
                continue;
            }
            // The trail grows from 0.15 × 13 ≈ 2 pixels at its start to the full 13 pixels at the
            // blade.
            const float thickness = (outer - inner) * (0.15f + 0.85f * progress * progress);
            // Depth is measured inward from the outer radius, so the trail hugs the outer rim and
            // thins from the inside.
            const float depth = (outer - r) / thickness;
            if (depth < 0.0f || depth > 1.0f) {
                continue;
            }
            // The outer 30% is white, the next band light blue and the inner band deep blue.
            const int shade = depth < 0.3f ? 2 : (depth < 0.65f ? 1 : 0);
            image.set(x, y, trailColours[shade]);
        }
    }
}

void paintSword(Image& image, const Swing& swing)
{
    constexpr float bladeLength = 44.0f;
    constexpr float halfWidth = 2.6f;
    const float a = swing.bladeAngle;
    const Point h = swing.hilt;
    // `across` is the unit vector perpendicular to the blade, and offset() moves a point along it.
    const Point across = {-std::sin(a * DEGREE), std::cos(a * DEGREE)};
    auto offset = [&](Point p, float s) { return Point{p.x + across.x * s, p.y + across.y * s}; };
    // The edge on the lit side (towards the top-left) gleams.
    const float litSide = (across.x + across.y) < 0.0f ? 1.0f : -1.0f;

    const Point bladeStart = along(h, a, 4.0f);
    // The blade runs from 4 to 44 pixels along the swing direction, tapering to the tip over the
    // last 7.
    const Point bladeEnd = along(h, a, bladeLength - 7.0f);
    const Point tip = along(h, a, bladeLength);
    const Mask blade = polygonMask(FRAME, FRAME, {offset(bladeStart, halfWidth), offset(bladeEnd, halfWidth), tip,
                                                  offset(bladeEnd, -halfWidth), offset(bladeStart, -halfWidth)});
    fill(image, ringAround(blade), outlineColour);
    forEachPixel(blade, [&](int x, int y) {
        // `s` is the signed distance across the blade's centre line. Edge levels reach 2.3 ± 1.8
        // and are clamped by rampColour.
        const float s = (x + 0.5f - h.x) * across.x + (y + 0.5f - h.y) * across.y;
        const float towardsLight = s * litSide;
        float level = 2.3f + towardsLight * 0.7f;
        // A ridge about one pixel wide down the middle gets a fixed bright level.
        if (std::abs(s) < 0.6f) {
            level = 3.3f;
        }
        image.set(x, y, rampColour(steel, level, x, y));
    });

    const Point guardCentre = along(h, a, 3.0f);
    // The guard is 3.2 pixels thick along the blade and 15 wide, centred 3 pixels from the hilt.
    // It is drawn after the blade so it covers the blade's base.
    const Mask guard = polygonMask(FRAME, FRAME,
                                   {offset(along(guardCentre, a, -1.6f), 7.5f), offset(along(guardCentre, a, 1.6f), 7.5f),
                                    offset(along(guardCentre, a, 1.6f), -7.5f), offset(along(guardCentre, a, -1.6f), -7.5f)});
    paintDome(image, guard, 1.5f, outlineColour, [&](int x, int y, float light) { return rampColour(gold, 0.8f + light * 3.4f, x, y); });

    const Mask grip = polygonMask(FRAME, FRAME, {offset(along(h, a, -7.0f), 1.8f), offset(along(h, a, 1.4f), 1.8f),
                                                 offset(along(h, a, 1.4f), -1.8f), offset(along(h, a, -7.0f), -1.8f)});
    paintDome(image, grip, 1.5f, outlineColour, [&](int x, int y, float light) {
        // Position along the blade, taken modulo 3, makes one dark row in every three for the
        // wrapping. The +20 keeps the fmod argument positive over the grip, which reaches back to
        // −7.
        const float wrap = std::fmod((x + 0.5f - h.x) * std::cos(a * DEGREE) + (y + 0.5f - h.y) * std::sin(a * DEGREE) + 20.0f, 3.0f);
        return rampColour(leather, 0.6f + light * 3.2f - (wrap < 1.0f ? 0.8f : 0.0f), x, y);
    });

    const Point pommel = along(h, a, -8.5f);
    // The pommel is drawn last, over the end of the grip.
    const Mask knob = ellipseMask(FRAME, FRAME, pommel.x, pommel.y, 2.6f, 2.6f);
    paintDome(image, knob, 2.0f, outlineColour, [&](int x, int y, float light) { return rampColour(gold, 0.6f + light * 3.6f, x, y); });
}

Image swordFrame(const Swing& swing)
{
    Image image(FRAME, FRAME);
    paintTrail(image, swing);
    paintSword(image, swing);
    settleTransparency(image);
    return image;
}

}  // namespace

Image buildSwordSheet()
{
    // Each swing sets where the hilt sits and which way the blade points for one facing.
    const Swing up{{42.0f, 52.0f}, -70.0f, {44.0f, 56.0f}, -150.0f};
    const Swing right{{10.0f, 40.0f}, 20.0f, {8.0f, 42.0f}, -60.0f};
    const Swing down{{24.0f, 12.0f}, 110.0f, {22.0f, 8.0f}, 30.0f};
    Image sheet(4 * FRAME, FRAME);
    const Image rightFrame = swordFrame(right);
    blit(sheet, swordFrame(up), 0, 0);
    blit(sheet, rightFrame, FRAME, 0);
    // The left frame is the right frame mirrored, so its lit edge faces the top-right.
    blit(sheet, mirroredLeftRight(rightFrame), 2 * FRAME, 0);
    blit(sheet, swordFrame(down), 3 * FRAME, 0);
    return sheet;
}
