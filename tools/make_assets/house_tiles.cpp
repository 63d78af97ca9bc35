/*
 * Paints two house fronts, each on its own canvas spanning several tiles, then cuts each canvas
 * into tiles with cutTiles. Each canvas starts as a repeated ground tile, so ground shows around
 * the roof's edges. Roof, walls, windows and door are then painted in turn, each later step
 * overwriting what came before. paintRoof, paintWindow and paintDoor are shared by both houses and
 * take canvas pixel coordinates. The two houses store their tiles under different ids.
 */
#include <cmath>

#include "tools/make_assets/masonry.h"
#include "tools/make_assets/noise.h"
#include "tools/make_assets/palette.h"
#include "tools/make_assets/tiles.h"

namespace {

// A hipped roof seen from the front and above: the front slope between the
// ridge and the eave, and the two hips at the ends, the left one in the light.
struct Roof {
    const Ramp* ramp;
    // All coordinates are canvas pixels. The ridge runs from ridgeLeft to ridgeRight at ridgeY,
    // and the eave from left to right at eaveY.
    float ridgeY;
    float ridgeLeft;
    float ridgeRight;
    float hipCornerY;  // where the hips meet the picture's sides, behind the front eave
    float eaveY;
    float left;
    float right;
};

void paintRoof(Image& canvas, const Roof& roof)
{
    const int w = canvas.width;
    const int h = canvas.height;
    const Mask front = polygonMask(w, h, {{roof.ridgeLeft, roof.ridgeY}, {roof.ridgeRight, roof.ridgeY},
                                          {roof.right, roof.eaveY}, {roof.left, roof.eaveY}});
    // Each hip is a triangle from one end of the ridge down to the eave corner and up the
    // picture's side to hipCornerY.
    const Mask leftHip = polygonMask(w, h, {{roof.ridgeLeft, roof.ridgeY}, {roof.left, roof.eaveY}, {roof.left, roof.hipCornerY}});
    const Mask rightHip = polygonMask(w, h, {{roof.ridgeRight, roof.ridgeY}, {roof.right, roof.hipCornerY}, {roof.right, roof.eaveY}});
    const Ramp& ramp = *roof.ramp;
    auto shingles = [&](const Mask& plane, float flat) {
        forEachPixel(plane, [&](int x, int y) {
            // Courses are 8 px tall, counted from the ridge. Shingles are 12 px wide, and
            // alternate courses are offset by 6 px. Each shingle gets its own tint of up to ±0.35.
            const float fromRidge = static_cast<float>(y) - roof.ridgeY;
            const int row = static_cast<int>(fromRidge / 8.0f);
            const int v = static_cast<int>(fromRidge) % 8;
            const int shifted = x + (row % 2) * 6;
            const int u = shifted % 12;
            float level = flat + (hashUnit(static_cast<unsigned>(shifted / 12), static_cast<unsigned>(row), 75) - 0.5f) * 0.7f;
            // Each course has a dark bottom row and a lit top row, and each shingle a dark left
            // joint.
            if (v == 7) {
                level -= 1.4f;
            } else if (v == 0) {
                level += 0.6f;
            } else if (u == 0) {
                level -= 0.7f;
            }
            canvas.set(x, y, rampColour(ramp, level, x, y));
        });
    };
    // The three planes differ only in base level: the left hip is lit at 3.2, the front sits at
    // 2.2 and the right hip is shaded at 1.0.
    shingles(front, 2.2f);
    shingles(leftHip, 3.2f);
    shingles(rightHip, 1.0f);
    // Ridge cap and hip lines.
    const Mask roofMask = unite(unite(front, leftHip), rightHip);
    for (int x = static_cast<int>(roof.ridgeLeft); x <= static_cast<int>(roof.ridgeRight); ++x) {
        canvas.set(x, static_cast<int>(roof.ridgeY), ramp[4]);
        canvas.set(x, static_cast<int>(roof.ridgeY) + 1, ramp[3]);
    }
    for (int y = static_cast<int>(roof.ridgeY); y < static_cast<int>(roof.eaveY); ++y) {
        // The hip lines run straight from the ridge ends to the eave corners. For the stone house
        // roof, halfway down (near y 68) they lie at about x 23 and x 169.
        const float t = (y + 0.5f - roof.ridgeY) / (roof.eaveY - roof.ridgeY);
        canvas.set(static_cast<int>(roof.ridgeLeft + (roof.left - roof.ridgeLeft) * t), y, ramp[4]);
        canvas.set(static_cast<int>(roof.ridgeRight + (roof.right - roof.ridgeRight) * t), y, ramp[0]);
    }
    // The eave board along the bottom.
    for (int x = static_cast<int>(roof.left); x < static_cast<int>(roof.right); ++x) {
        for (int y = static_cast<int>(roof.eaveY) - 5; y < static_cast<int>(roof.eaveY); ++y) {
            // The eave board is clipped to the roof, so it follows the sloping hip edges near the
            // corners.
            if (roofMask(x, y)) {
                canvas.set(x, y, y == static_cast<int>(roof.eaveY) - 5 ? palette::timber[3] : palette::timber[1]);
            }
        }
    }
    // The outline goes on last, around all three planes together.
    fill(canvas, ringAround(roofMask), outlineColour);
}

// A window with a stone or timber surround, a round or square head, glass with
// a glint and a cross of glazing bars.
void paintWindow(Image& canvas, int cx, int top, int width, int height, bool arched, const Ramp& surround)
{
    const int left = cx - width / 2;
    const int right = left + width;
    const int bottom = top + height;
    const float radius = static_cast<float>(width) / 2.0f;
    // inside tests the opening grown by grow pixels. A square-headed opening is a rectangle. An
    // arched one has a circular top of radius width/2, centred radius px below top. Layers by
    // grow: 0 is glass, 1 is outline, 2 to 3 is the surround and 4 is a dark outer edge. The ±4
    // loop bounds cover the widest layer.
    auto inside = [&](int x, int y, int grow) {
        if (x < left - grow || x >= right + grow || y >= bottom + grow) {
            return false;
        }
        if (arched && y < top + radius) {
            const float dx = x + 0.5f - (static_cast<float>(left) + radius);
            const float dy = y + 0.5f - (static_cast<float>(top) + radius);
            return dx * dx + dy * dy <= (radius + static_cast<float>(grow)) * (radius + static_cast<float>(grow));
        }
        return y >= top - grow;
    };
    for (int y = top - 4; y < bottom + 4; ++y) {
        for (int x = left - 4; x < right + 4; ++x) {
            if (inside(x, y, 0)) {
                // The glazing bars are two columns at cx-1 and cx and one row at mid-height, 3 px
                // lower if arched. For the 18-by-30 arched windows that row is top + 18.
                const bool bar = x == cx || x == cx - 1 || y == top + height / 2 + (arched ? 3 : 0);
                // A diagonal band where (x - left) - (y - top) is between -0.2 and 0.05 widths
                // gets the glint. The upper third of the glass is also brighter.
                const float glint = static_cast<float>((x - left) - (y - top)) / static_cast<float>(width);
                Rgb colour = rampColour(palette::glass, 1.2f + (y - top < height / 3 ? 1.0f : 0.0f) +
                                                            (glint > -0.2f && glint < 0.05f ? 1.6f : 0.0f),
                                        x, y);
                if (bar) {
                    colour = palette::timber[1];
                }
                canvas.set(x, y, colour);
            } else if (inside(x, y, 1)) {
                canvas.set(x, y, outlineColour);
            } else if (inside(x, y, 3)) {
                const bool lit = x < cx && y < top + height / 2;
                // The surround is lit up and to the left of centre, dark below the sill, and
                // mid-tone elsewhere.
                canvas.set(x, y, surround[lit ? 4 : (y >= bottom ? 1 : 3)]);
            } else if (inside(x, y, 4)) {
                canvas.set(x, y, surround[0]);
            }
        }
    }
}

// A plank door with a round head, iron bands and a ring handle.
void paintDoor(Image& canvas, int cx, int top, int width, int bottom)
{
    const int left = cx - width / 2;
    const float radius = static_cast<float>(width) / 2.0f;
    for (int y = top - 3; y < bottom; ++y) {
        for (int x = left - 3; x < left + width + 3; ++x) {
            const float dx = x + 0.5f - (static_cast<float>(left) + radius);
            const float dy = y + 0.5f - (static_cast<float>(top) + radius);
            // Above the springing line (top + radius), distance is measured from the arch centre;
            // below it, only the horizontal offset counts. So one radius test gives both the round
            // head and the straight sides. The outline sits one pixel outside and the stone
            // surround two more, stopping above the last row.
            const float distance = y < top + radius ? std::sqrt(dx * dx + dy * dy) : std::abs(dx);
            if (distance < radius) {
                // Planks are 6 px wide, each with its own tint and a dark seam on its last column.
                // The right half is 0.4 darker.
                const int plank = (x - left) / 6;
                const bool seam = (x - left) % 6 == 5;
                // Two iron bands, one 10 to 11 px above the bottom and one 4 to 5 px below the
                // springing line, striped light and dark by row.
                const bool band = y == bottom - 10 || y == bottom - 11 || y == top + static_cast<int>(radius) + 4 ||
                                  y == top + static_cast<int>(radius) + 5;
                float level = 2.0f + (hashUnit(static_cast<unsigned>(plank), 0, 253) - 0.5f) * 0.8f - (dx > 0 ? 0.4f : 0.0f);
                Rgb colour = rampColour(palette::timber, level, x, y);
                if (seam) {
                    colour = palette::timber[0];
                }
                if (band) {
                    colour = (y % 2 == 0) ? palette::iron[3] : palette::iron[1];
                }
                canvas.set(x, y, colour);
            } else if (distance < radius + 1.0f) {
                canvas.set(x, y, outlineColour);
            } else if (distance < radius + 3.0f && y < bottom - 1) {
                canvas.set(x, y, palette::wallStone[dx < 0 ? 4 : 2]);
            }
        }
    }
    // The ring handle is six pixels, a quarter width right of centre and 4 px below mid-height.
    const int ringX = cx + width / 4;
    const int ringY = (top + bottom) / 2 + 4;
    canvas.set(ringX, ringY, palette::iron[4]);
    canvas.set(ringX + 1, ringY, palette::iron[3]);
    canvas.set(ringX - 1, ringY + 1, palette::iron[3]);
    canvas.set(ringX + 2, ringY + 1, palette::iron[1]);
    canvas.set(ringX, ringY + 2, palette::iron[2]);
    canvas.set(ringX + 1, ringY + 2, palette::iron[1]);
}

// Stone houses: a red roof two tiles high over three storeys of stone. The
// storeys also stand under the towers beside the gate.
void paintStoneHouse(TileSet& tiles)
{
    // The canvas is five tiles high on grass. The roof is painted at the top and the masonry from
    // row 2 to the bottom.
    Image canvas = tiled(grassTile(), 3 * TILE, 5 * TILE);
    paintRoof(canvas, {&palette::roofRed, 12.0f, 46.0f, 146.0f, 44.0f, 124.0f, 0.0f, 192.0f});

    const Masonry stone{&palette::wallStone, 32, 16, 2.5f, 0.8f, 192};
    paintMasonry(canvas, rectMask(canvas.width, canvas.height, 0, 2 * TILE, 3 * TILE, 5 * TILE), stone);
    // The left edge is outline, then two lit columns; the right edge is two shaded columns, then
    // outline. This makes the block read as lit from the left.
    for (int y = 2 * TILE; y < 5 * TILE; ++y) {
        canvas.set(0, y, outlineColour);
        canvas.set(1, y, palette::wallStone[4]);
        canvas.set(2, y, palette::wallStone[3]);
        canvas.set(3 * TILE - 3, y, palette::wallStone[1]);
        canvas.set(3 * TILE - 2, y, palette::wallStone[0]);
        canvas.set(3 * TILE - 1, y, outlineColour);
    }
    for (int x = 1; x < 3 * TILE - 1; ++x) {
        // The top 6 rows of wall grade from dark upward-lit to read as shade under the eave. The
        // bottom 6 rows form a plinth with a lit top row and a darkest last row.
        for (int y = 2 * TILE; y < 2 * TILE + 6; ++y) {
            canvas.set(x, y, rampColour(palette::wallStone, 0.6f + static_cast<float>(y - 2 * TILE) * 0.25f, x, y));
        }
        for (int y = 5 * TILE - 6; y < 5 * TILE; ++y) {
            canvas.set(x, y, rampColour(palette::wallStone, y == 5 * TILE - 6 ? 3.4f : 1.3f, x, y));
        }
        canvas.set(x, 5 * TILE - 1, palette::wallStone[0]);
    }

    // Three arched windows on the top storey, two on the middle storey in the outer columns, and
    // two small square ones on the ground storey beside the central door.
    for (int column = 0; column < 3; ++column) {
        paintWindow(canvas, column * TILE + 32, 2 * TILE + 18, 18, 30, true, palette::wallStone);
    }
    paintWindow(canvas, 32, 3 * TILE + 16, 18, 30, true, palette::wallStone);
    paintWindow(canvas, 160, 3 * TILE + 16, 18, 30, true, palette::wallStone);
    paintWindow(canvas, 32, 4 * TILE + 14, 16, 16, false, palette::wallStone);
    paintWindow(canvas, 160, 4 * TILE + 14, 16, 16, false, palette::wallStone);
    paintDoor(canvas, 96, 4 * TILE + 10, 30, 5 * TILE - 6);

    // Each inner list is one canvas row of three tiles, top to bottom.
    cutTiles(tiles, canvas, {{75, 76, 77}, {105, 106, 107}, {192, 193, 194}, {222, 223, 224}, {252, 253, 254}});
}

// Town houses on the paved square: a slate roof over a timber-framed storey.
void paintTownHouse(TileSet& tiles)
{
    // The canvas is three tiles square on cobbles. The wall runs from y 118 to 188, between
    // outline columns at x 3 and 188.
    Image canvas = tiled(townFloorTile(), 3 * TILE, 3 * TILE);
    const int wallTop = 118;
    const int wallBottom = 188;
    for (int y = wallTop; y < wallBottom; ++y) {
        for (int x = 4; x < 188; ++x) {
            // Posts stand at both sides and in the middle (x 93 to 98), with a beam along the
            // bottom 6 rows. The left post and the middle post's left 2 px are lit. The plaster is
            // darker in its top 8 rows, under the eave.
            const bool post = x < 9 || (x >= 93 && x < 99) || x >= 183;
            const bool beam = y >= wallBottom - 6;
            Rgb colour;
            if (post || beam) {
                colour = rampColour(palette::timber, x < 9 || (x >= 93 && x < 95) ? 3.2f : 1.8f, x, y);
            } else {
                const float grain = hashUnit(static_cast<unsigned>(x), static_cast<unsigned>(y), 339) - 0.5f;
                colour = rampColour(palette::plaster, 2.4f + grain * 0.6f - (y < wallTop + 8 ? 1.2f : 0.0f), x, y);
            }
            canvas.set(x, y, colour);
        }
        canvas.set(3, y, outlineColour);
        canvas.set(188, y, outlineColour);
    }
    for (int x = 3; x < 189; ++x) {
        canvas.set(x, wallBottom, outlineColour);
    }
    // Painted after the wall, so the eave (at y 120) covers the wall's top two rows.
    paintRoof(canvas, {&palette::roofSlate, 10.0f, 40.0f, 152.0f, 34.0f, 120.0f, 0.0f, 192.0f});
    paintWindow(canvas, 38, 134, 22, 24, false, palette::timber);
    paintWindow(canvas, 154, 134, 22, 24, false, palette::timber);
    constexpr Rgb bloom[] = {palette::petalPink, palette::petalWhite, palette::petalYellow};
    // A box 28 px wide spans rows 162 to 165 under each window. Every third x gets a flower with
    // leaves, and the colour cycles with x / 3.
    for (int box : {38, 154}) {
        for (int x = box - 14; x < box + 14; ++x) {
            canvas.set(x, 162, palette::timber[3]);
            canvas.set(x, 163, palette::timber[1]);
            canvas.set(x, 164, palette::timber[1]);
            canvas.set(x, 165, outlineColour);
            if (x % 3 == 0) {
                canvas.set(x, 160, bloom[(x / 3) % 3]);
                canvas.set(x + 1, 161, palette::leaf[2]);
                canvas.set(x, 161, palette::leaf[3]);
            }
        }
    }
    // Painted last, so the door cuts through the beam down to wallBottom.
    paintDoor(canvas, 96, 136, 30, wallBottom);

    cutTiles(tiles, canvas, {{279, 280, 281}, {309, 310, 311}, {339, 340, 341}});
}

}  // namespace

void paintHouseTiles(TileSet& tiles)
{
    paintStoneHouse(tiles);
    paintTownHouse(tiles);
}
