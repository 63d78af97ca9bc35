#include <cmath>

#include "tools/make_assets/palette.h"
#include "tools/make_assets/sprites.h"

// The adventurer: brown hair, a blue tunic with a belt, a red scarf, light
// trousers and boots. Parts are painted back to front, each with its own
// outline, so they stay apart at 64 pixels.

namespace {

namespace look {
constexpr Ramp skin{{{120, 64, 58}, {178, 106, 84}, {222, 152, 114}, {242, 186, 146}, {252, 216, 184}}};
constexpr Ramp hair{{{56, 28, 30}, {92, 46, 36}, {136, 72, 44}, {176, 104, 56}, {214, 146, 78}}};
constexpr Ramp tunic{{{28, 34, 82}, {38, 58, 132}, {54, 92, 178}, {90, 138, 214}, {148, 190, 238}}};
constexpr Ramp scarf{{{92, 22, 38}, {148, 34, 42}, {204, 58, 50}, {236, 104, 70}, {250, 160, 110}}};
constexpr Ramp trousers{{{70, 58, 66}, {110, 94, 92}, {150, 132, 116}, {184, 168, 142}, {214, 202, 176}}};
constexpr Ramp boots{{{40, 24, 30}, {66, 40, 38}, {96, 60, 46}, {128, 84, 58}, {160, 114, 76}}};
constexpr Ramp belt{{{44, 28, 30}, {74, 46, 38}, {104, 68, 46}, {134, 92, 58}, {166, 122, 74}}};
constexpr Rgb buckle{236, 196, 84};
constexpr Rgb eyeDark{30, 22, 44};
constexpr Rgb eyeShine{250, 250, 250};
constexpr Rgb cheek{236, 132, 120};
constexpr Rgb shadow{24, 20, 30};
}  // namespace look

enum class Facing { Down, Left, Right, Up };

Mask ellipse(float cx, float cy, float rx, float ry)
{
    return ellipseMask(FRAME, FRAME, cx, cy, rx, ry);
}

Mask rect(int x0, int y0, int x1, int y1)
{
    return rectMask(FRAME, FRAME, x0, y0, x1, y1);
}

// One part: outline, then the dome-lit fill in the part's colours.
void part(Image& image, const Mask& m, const Ramp& ramp, float rim = 4.0f, float bias = 0.0f)
{
    paintDome(image, m, rim, outlineColour,
              [&](int x, int y, float light) { return rampColour(ramp, 0.5f + light * 3.4f + bias, x, y); });
}

// Skin is shaded more gently, so a face keeps clear of dark dither.
void skinPart(Image& image, const Mask& m)
{
    paintDome(image, m, 6.0f, outlineColour,
              [&](int x, int y, float light) { return rampColour(look::skin, 1.7f + light * 2.1f, x, y); });
}

// A soft shadow on the ground: every other pixel of an ellipse, the rest left
// transparent, so the ground shows through.
void groundShadow(Image& image, float cx, float rx)
{
    forEachPixel(ellipse(cx, 60.5f, rx, 3.2f), [&](int x, int y) {
        if ((x + y) % 2 == 0 && !image.isCovered(x, y)) {
            image.set(x, y, look::shadow);
        }
    });
}

// Swing of the walk: -1 and +1 are the two steps, 0 is standing.
int stepOf(int walkFrame)
{
    return walkFrame - 1;
}

void paintFrontOrBack(Image& image, bool front, int step)
{
    const int bob = step == 0 ? 0 : -1;
    groundShadow(image, 32.0f, 13.0f);
    // Legs: the leg that steps forward reaches lower, the other lifts.
    const int leftDrop = front ? step : -step;
    for (int side : {-1, 1}) {
        const int drop = side < 0 ? leftDrop : -leftDrop;
        const int lift = drop < 0 ? -3 : 0;
        const float legX = 32.0f + static_cast<float>(side) * 4.5f;
        part(image, rect(static_cast<int>(legX) - 3, 47 + bob, static_cast<int>(legX) + 3, 56 + lift), look::trousers, 2.0f);
        const float bootY = 57.5f + static_cast<float>(lift) + (drop > 0 ? 1.0f : 0.0f);
        part(image, ellipse(legX + static_cast<float>(side) * 0.5f, bootY, 4.5f, 3.5f), look::boots, 2.0f);
        part(image, rect(static_cast<int>(legX) - 4, static_cast<int>(bootY) - 5, static_cast<int>(legX) + 4, static_cast<int>(bootY)),
             look::boots, 2.0f);
    }
    // The tunic, its skirt flaring a little, and the belt.
    const Mask body = unite(ellipse(32.5f, 42.0f + static_cast<float>(bob), 11.0f, 8.0f), rect(22, 42 + bob, 43, 50 + bob));
    part(image, body, look::tunic, 5.0f);
    for (int x = 22; x < 43; ++x) {
        for (int y = 46 + bob; y < 48 + bob; ++y) {
            image.set(x, y, rampColour(look::belt, y == 46 + bob ? 2.6f : 1.4f, x, y));
        }
    }
    if (front) {
        image.set(31, 46 + bob, look::buckle);
        image.set(32, 46 + bob, look::buckle);
        image.set(31, 47 + bob, scaled(look::buckle, 0.7f));
        image.set(32, 47 + bob, scaled(look::buckle, 0.7f));
    } else {
        // A short cape from the shoulders, its hem swaying with the step.
        const float top = 37.0f + static_cast<float>(bob);
        const float hem = 51.0f + static_cast<float>(bob);
        const float sway = static_cast<float>(step);
        part(image,
             polygonMask(FRAME, FRAME,
                         {{26.0f, top}, {39.0f, top}, {43.5f + sway, hem - 1.0f}, {38.0f + sway, hem + 1.0f}, {32.5f + sway, hem - 1.0f},
                          {27.0f + sway, hem + 1.0f}, {21.5f + sway, hem - 1.0f}}),
             look::scarf, 4.0f, -0.4f);
    }
    // Arms swing against the legs.
    for (int side : {-1, 1}) {
        const int swing = (side < 0 ? -leftDrop : leftDrop) * (front ? 1 : -1);
        const float armX = 32.5f + static_cast<float>(side) * 11.5f;
        const float armY = 43.0f + static_cast<float>(bob) + static_cast<float>(swing) * 1.5f;
        part(image, ellipse(armX, armY, 3.0f, 6.0f), look::tunic, 3.0f, -0.2f);
        skinPart(image, ellipse(armX + static_cast<float>(side) * 0.5f, armY + 6.0f, 2.8f, 2.8f));
    }
    // Scarf round the neck.
    part(image, ellipse(32.5f, 38.5f + static_cast<float>(bob), 9.0f, 3.5f), look::scarf, 2.5f);
    // Head.
    const float headY = 29.0f + static_cast<float>(bob);
    const Mask head = ellipse(32.5f, headY, 11.5f, 10.5f);
    if (front) {
        skinPart(image, head);
        // Hair: a cap over the top and sides with a fringe of points.
        Mask hair = subtract(head, ellipse(32.5f, headY + 4.0f, 9.5f, 8.5f));
        for (int k = 0; k < 5; ++k) {
            const float x = 24.5f + static_cast<float>(k) * 4.0f;
            const float tip = headY + (k % 2 == 0 ? 1.0f : -1.5f);
            hair = unite(hair, polygonMask(FRAME, FRAME, {{x - 2.5f, headY - 6.0f}, {x + 2.5f, headY - 6.0f}, {x + 0.5f, tip}}));
        }
        hair = intersect(hair, head);
        hair = unite(hair, ellipse(32.5f, headY - 6.0f, 11.0f, 5.0f));
        part(image, hair, look::hair, 3.0f);
        // Eyes with a glint, and rosy cheeks.
        for (int eyeX : {27, 37}) {
            const int y = static_cast<int>(headY) + 2;
            image.set(eyeX, y, look::eyeDark);
            image.set(eyeX + 1, y, look::eyeDark);
            image.set(eyeX, y + 1, look::eyeDark);
            image.set(eyeX + 1, y + 1, look::eyeDark);
            image.set(eyeX, y + 2, look::eyeDark);
            image.set(eyeX + 1, y + 2, look::eyeDark);
            image.set(eyeX, y, look::eyeShine);
        }
        image.set(25, static_cast<int>(headY) + 6, look::cheek);
        image.set(40, static_cast<int>(headY) + 6, look::cheek);
        image.set(32, static_cast<int>(headY) + 7, look::skin[1]);
        image.set(33, static_cast<int>(headY) + 7, look::skin[1]);
    } else {
        part(image, head, look::hair, 6.0f);
        // Strands down the back of the head.
        for (int x = 25; x < 41; x += 3) {
            for (int y = static_cast<int>(headY) - 2; y < static_cast<int>(headY) + 8; ++y) {
                if (image.isCovered(x, y) && head(x, y) && head(x, y + 2)) {
                    image.set(x, y, look::hair[1]);
                }
            }
        }
        // The scarf's knot and tails over the cape.
        part(image, ellipse(32.5f, 39.0f + static_cast<float>(bob), 4.0f, 2.5f), look::scarf, 2.0f);
    }
}

// Facing left; the right-facing frames are painted the same way, mirrored in
// their shapes but lit from the same side.
void paintSide(Image& image, int direction, int step)
{
    // direction -1 faces left, +1 faces right. fx maps a left-facing x.
    auto fx = [&](float x) { return direction < 0 ? x : 64.0f - x; };
    const int bob = step == 0 ? 0 : -1;
    groundShadow(image, 32.0f, 12.0f);
    const float stride = static_cast<float>(step) * 5.0f;
    // Far arm behind the body.
    part(image, ellipse(fx(32.5f + stride * 0.6f), 43.0f + static_cast<float>(bob), 3.2f, 6.0f), look::tunic, 3.0f, -1.0f);
    // Legs: the far one first, then the near one.
    for (int leg : {1, -1}) {
        const float legX = 32.5f + static_cast<float>(leg) * stride;
        const float slope = static_cast<float>(leg) * stride * 0.3f;
        const float bias = leg > 0 ? -1.2f : 0.2f;
        part(image,
             polygonMask(FRAME, FRAME,
                         {{fx(31.0f - 3.0f), 47.0f + static_cast<float>(bob)}, {fx(31.0f + 3.0f), 47.0f + static_cast<float>(bob)},
                          {fx(legX + 3.0f + slope * 0.3f), 56.0f}, {fx(legX - 3.0f + slope * 0.3f), 56.0f}}),
             look::trousers, 2.0f, bias);
        part(image, unite(ellipse(fx(legX - 1.5f), 58.0f, 5.0f, 3.2f), rect(static_cast<int>(std::min(fx(legX - 3.0f), fx(legX + 3.0f))), 53,
                                                                          static_cast<int>(std::max(fx(legX - 3.0f), fx(legX + 3.0f))) + 1, 58)),
             look::boots, 2.0f, bias);
    }
    // Body.
    part(image, unite(ellipse(fx(32.5f), 42.0f + static_cast<float>(bob), 8.5f, 8.0f), rect(static_cast<int>(fx(32.5f) - 8.0f), 42 + bob,
                                                                                           static_cast<int>(fx(32.5f) + 9.0f), 50 + bob)),
         look::tunic, 5.0f);
    for (int x = static_cast<int>(fx(32.5f) - 8.0f); x < static_cast<int>(fx(32.5f) + 9.0f); ++x) {
        for (int y = 46 + bob; y < 48 + bob; ++y) {
            image.set(x, y, rampColour(look::belt, y == 46 + bob ? 2.6f : 1.4f, x, y));
        }
    }
    // Scarf tail flying behind.
    part(image,
         polygonMask(FRAME, FRAME,
                     {{fx(34.0f), 37.0f + static_cast<float>(bob)}, {fx(44.0f), 39.0f + static_cast<float>(bob) + static_cast<float>(step)},
                      {fx(43.0f), 43.0f + static_cast<float>(bob) + static_cast<float>(step)}, {fx(35.0f), 41.0f + static_cast<float>(bob)}}),
         look::scarf, 2.0f);
    part(image, ellipse(fx(32.0f), 38.5f + static_cast<float>(bob), 7.0f, 3.2f), look::scarf, 2.5f);
    // Near arm swinging against the near leg.
    const float armX = 32.5f - stride * 0.6f;
    part(image, ellipse(fx(armX), 43.0f + static_cast<float>(bob), 3.4f, 6.2f), look::tunic, 3.0f);
    skinPart(image, ellipse(fx(armX - static_cast<float>(step) * 0.5f), 49.5f + static_cast<float>(bob), 2.8f, 2.8f));
    // Head in profile: face towards the front, hair over the back and top.
    const float headY = 29.0f + static_cast<float>(bob);
    const Mask head = unite(ellipse(fx(32.0f), headY, 11.0f, 10.5f), ellipse(fx(23.5f), headY + 3.0f, 2.5f, 2.0f));
    skinPart(image, head);
    Mask hair = subtract(ellipse(fx(33.5f), headY - 1.0f, 11.0f, 10.5f), ellipse(fx(26.0f), headY + 4.0f, 9.0f, 8.0f));
    hair = unite(hair, polygonMask(FRAME, FRAME, {{fx(22.0f), headY - 3.0f}, {fx(29.0f), headY - 7.0f}, {fx(27.5f), headY}}));
    hair = unite(hair, polygonMask(FRAME, FRAME, {{fx(39.0f), headY + 4.0f}, {fx(44.5f), headY + 6.0f}, {fx(42.0f), headY}}));
    hair = intersect(hair, unite(head, ellipse(fx(34.0f), headY, 11.0f, 10.5f)));
    part(image, hair, look::hair, 3.0f);
    const int eyeX = static_cast<int>(fx(direction < 0 ? 26.0f : 27.0f));
    const int eyeY = static_cast<int>(headY) + 2;
    for (int y = eyeY; y < eyeY + 3; ++y) {
        image.set(eyeX, y, look::eyeDark);
    }
    image.set(eyeX, eyeY, look::eyeShine);
    image.set(static_cast<int>(fx(28.0f)), static_cast<int>(headY) + 6, look::cheek);
}

Image figureFrame(Facing facing, int walkFrame)
{
    Image image(FRAME, FRAME);
    const int step = stepOf(walkFrame);
    switch (facing) {
    case Facing::Down:
        paintFrontOrBack(image, true, step);
        break;
    case Facing::Up:
        paintFrontOrBack(image, false, step);
        break;
    case Facing::Left:
        paintSide(image, -1, step);
        break;
    case Facing::Right:
        paintSide(image, 1, step);
        break;
    }
    settleTransparency(image);
    return image;
}

}  // namespace

void settleTransparency(Image& sprite)
{
    for (int y = 0; y < sprite.height; ++y) {
        for (int x = 0; x < sprite.width; ++x) {
            Rgb& p = sprite.at(x, y);
            if (!sprite.isCovered(x, y)) {
                p = Rgb{};
            } else if (p == Rgb{}) {
                p = outlineColour;
            }
        }
    }
}

Image buildFigureSheet()
{
    const Facing rows[] = {Facing::Down, Facing::Left, Facing::Right, Facing::Up};
    Image sheet(3 * FRAME, 4 * FRAME);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            blit(sheet, figureFrame(rows[row], column), column * FRAME, row * FRAME);
        }
    }
    return sheet;
}
