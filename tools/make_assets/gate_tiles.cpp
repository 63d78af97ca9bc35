/*
 * Paints the gatehouse area as one large picture and then cuts it back into tiles. The canvas
 * starts from the tiles already in the set, so the neighbouring tiles must be painted before this
 * runs. Next come the ground: floor, inlay, cast shadows and barrels. The battlement, portcullis,
 * turrets and plinths go over that, each step covering what came before. Each painter is placed in
 * map coordinates through cellX and cellY. At the end, chosen cells are cropped into the set under
 * fixed ids, replacing whatever tiles those ids held.
 */
#include <algorithm>
#include <cmath>

#include "shared/world_map.h"
#include "tools/make_assets/masonry.h"
#include "tools/make_assets/noise.h"
#include "tools/make_assets/palette.h"
#include "tools/make_assets/tiles.h"

// The gatehouse in the middle of the north wall: two turrets with a closed
// portcullis between them, a paved forecourt, and the passage down to the road.
// It is painted on a canvas of the map around it, the neighbouring tiles pasted
// in first, so its pieces join theirs.

namespace {

// The canvas covers map columns 25 to 34 and rows 0 to 8. Any column passed to cellX must lie in
// that window, or its pixels fall outside the canvas.
constexpr int FIRST_COLUMN = 25;
constexpr int COLUMNS = 10;
constexpr int ROWS = 9;

// Gives the canvas x of a map column's left edge. For example, column 28 gives 3 * TILE.
int cellX(int column)
{
    return (column - FIRST_COLUMN) * TILE;
}

int cellY(int row)
{
    return row * TILE;
}

Image mapAround(const TileSet& tiles)
{
    Image canvas(COLUMNS * TILE, ROWS * TILE);
    for (int row = 0; row < ROWS; ++row) {
        for (int column = FIRST_COLUMN; column < FIRST_COLUMN + COLUMNS; ++column) {
            // worldMap is read row by row, with MAP_WIDTH entries per row. Cells whose id has no
            // tile in the set yet are skipped and keep whatever the new Image holds.
            const auto found = tiles.find(worldMap[row * MAP_WIDTH + column]);
            if (found != tiles.end()) {
                blit(canvas, found->second, cellX(column), cellY(row));
            }
        }
    }
    return canvas;
}

void paintFloor(Image& canvas, int column, int row)
{
    // Covers a whole cell with the same flagstone tile that ground_tiles makes, so the forecourt
    // matches paving elsewhere.
    const Image stone = flagstoneTile();
    blit(canvas, stone, cellX(column), cellY(row));
}

void shadeArea(Image& canvas, const Mask& area)
{
    constexpr Rgb shade{30, 36, 62};
    // Mixes each masked pixel toward a dark blue with weight 0.38, so the shadow darkens the
    // texture underneath without hiding it.
    forEachPixel(area, [&](int x, int y) { canvas.set(x, y, mix(canvas.at(x, y), shade, 0.38f)); });
}

// A round turret: a cone of red shingles over a stone drum that reaches down
// through the row below.
void paintTurret(Image& canvas, int column)
{
    const int left = cellX(column);
    const float cx = static_cast<float>(left) + 32.0f;
    // The drum runs from 40 px into row 1 down to 60 px into row 2. The cone's base sits 4 px
    // below the drum's top, so the cone hides the drum's top edge.
    const int drumTop = cellY(1) + 40;
    const int drumBottom = cellY(2) + 60;
    const float drumHalf = 25.0f;
    const Mask drum = rectMask(canvas.width, canvas.height, static_cast<int>(cx - drumHalf), drumTop,
                               static_cast<int>(cx + drumHalf), drumBottom);
    // The outline ring is filled before the drum body, so the ring never covers the drum's own
    // pixels.
    fill(canvas, ringAround(drum), outlineColour);
    forEachPixel(drum, [&](int x, int y) {
        const float nx = (x + 0.5f - cx) / drumHalf;
        // Courses are 10 px tall, and the last row of each course (v == 9) is the mortar joint.
        const int course = (y - drumTop) / 10;
        const int v = (y - drumTop) % 10;
        // Taking asin of the normalised x makes stones narrower toward the drum's edges, as on a
        // cylinder. The +1.6 keeps the value non-negative before it is cast to unsigned. Odd
        // courses shift by half a stone. At nx = 0, an even course gets floor(4.8) = 4 and an odd
        // course gets floor(5.3) = 5.
        const int stoneIndex = static_cast<int>(std::floor((std::asin(std::clamp(nx, -1.0f, 1.0f)) + 1.6f) * 3.0f + (course % 2) * 0.5f));
        const bool joint = v == 9;
        const float tint = hashUnit(static_cast<unsigned>(stoneIndex), static_cast<unsigned>(course), 100) - 0.5f;
        // Light follows the curve across the drum, and the per-stone tint changes each stone's
        // level by up to ±0.3.
        float level = 0.3f + lightOn(nx * 0.95f, 0.0f) * 3.8f + tint * 0.6f;
        if (joint) {
            level -= 1.5f;
        }
        canvas.set(x, y, rampColour(palette::wallStone, level, x, y));
    });
    // An arrow slit in the drum.
    for (int y = cellY(2) + 10; y < cellY(2) + 30; ++y) {
        // The two dark centre columns are the slit. The left jamb is darker and the right one
        // lighter, as light from the left would fall into it.
        canvas.set(static_cast<int>(cx) - 1, y, outlineColour);
        canvas.set(static_cast<int>(cx), y, outlineColour);
        canvas.set(static_cast<int>(cx) - 2, y, palette::wallStone[1]);
        canvas.set(static_cast<int>(cx) + 1, y, palette::wallStone[3]);
    }
    // The foot of the drum widens onto the forecourt.
    for (int y = drumBottom; y < cellY(3); ++y) {
        // The half-width starts at 28 px and grows by half a pixel per row. The row just above row
        // 3 is drawn as outline where the foot meets the forecourt.
        const float flare = drumHalf + 3.0f + static_cast<float>(y - drumBottom) * 0.5f;
        for (int x = static_cast<int>(cx - flare); x < static_cast<int>(cx + flare); ++x) {
            const float nx = (x + 0.5f - cx) / flare;
            canvas.set(x, y, y == cellY(3) - 1 ? outlineColour : rampColour(palette::wallStone, 0.6f + lightOn(nx, -0.3f) * 3.0f, x, y));
        }
    }
    // The cone roof.
    const float apexY = static_cast<float>(cellY(1)) + 3.0f;
    const float baseY = static_cast<float>(drumTop) + 4.0f;
    const float baseHalf = 30.0f;
    // A triangle from the apex to the base, joined with a flat ellipse at the base, gives the cone
    // a rounded rim.
    const Mask cone = unite(polygonMask(canvas.width, canvas.height, {{cx, apexY}, {cx + baseHalf, baseY}, {cx - baseHalf, baseY}}),
                            ellipseMask(canvas.width, canvas.height, cx, baseY, baseHalf, 5.0f));
    fill(canvas, ringAround(cone), outlineColour);
    forEachPixel(cone, [&](int x, int y) {
        // across divides by the cone's half-width at this height, so it runs from -1 to 1 on every
        // row. The 0.15 floor keeps the divisor from shrinking to nothing at the apex.
        const float across = (x + 0.5f - cx) / (baseHalf * std::max(0.15f, (y - apexY) / (baseY - apexY)));
        // Shingle rows are 6 px tall, and the last pixel row of each is a dark seam.
        const int row = static_cast<int>((y - apexY) / 6.0f);
        const bool seam = static_cast<int>(y - apexY) % 6 == 5;
        float level = 0.4f + lightOn(std::clamp(across, -1.0f, 1.0f) * 0.9f, -0.2f) * 3.8f;
        // Adding row * 3 to x moves the shingle boundaries 3 px per row, so shingles stagger from
        // row to row.
        level += (hashUnit(static_cast<unsigned>((x + row * 3) / 6), static_cast<unsigned>(row), 101) - 0.5f) * 0.5f;
        if (seam) {
            level -= 1.2f;
        }
        canvas.set(x, y, rampColour(palette::roofRed, level, x, y));
    });
    // A little flag on the tip.
    const int tipX = static_cast<int>(cx);
    const int tipY = static_cast<int>(apexY);
    // A three-pixel pole above the tip, darker at its top pixel.
    canvas.set(tipX, tipY - 1, palette::iron[3]);
    canvas.set(tipX, tipY - 2, palette::iron[3]);
    canvas.set(tipX, tipY - 3, palette::iron[2]);
}

// The battlement between the turrets: merlons in front of the walkway, then
// the gate's face down to a lintel over the portcullis.
void paintGatehouseFront(Image& canvas)
{
    // The front spans map columns 28 to 31. The turrets are painted later and cover its two ends.
    const int left = cellX(28);
    const int right = cellX(32);
    const Masonry face{&palette::wallStone, 24, 12, 2.0f, 0.8f, 55};
    const int walkTop = cellY(1);
    const int merlonTop = cellY(1) + 14;
    const int merlonFace = merlonTop + 6;
    const int parapetTop = cellY(1) + 40;
    // Walkway behind the merlons.
    for (int y = walkTop; y < parapetTop; ++y) {
        for (int x = left; x < right; ++x) {
            // Above the merlons the walkway's top face shows lit. Behind the merlons it is in
            // shade.
            canvas.set(x, y, rampColour(palette::wallStone, y < merlonTop ? 2.2f : 0.9f, x, y));
        }
    }
    for (int x = left; x < right; ++x) {
        canvas.set(x, merlonTop - 1, palette::wallStone[0]);
    }
    for (int x = left; x < right; ++x) {
        // Merlons repeat every 32 px. u 2 to 21 is a merlon, u 1 and 22 are its outlines, and the
        // rest is a crenel that shows the walkway. Within a merlon, the first 6 rows are its lit
        // top, u == 2 is its lit left edge and u == 21 its shaded right edge.
        const int u = (x - left) % 32;
        if (u < 2 || u > 21) {
            continue;
        }
        for (int y = merlonTop; y < parapetTop; ++y) {
            float level = y < merlonFace ? 3.6f : 2.2f;
            if (u == 2) {
                level += 1.0f;
            } else if (u == 21) {
                level -= 1.0f;
            }
            canvas.set(x, y, rampColour(palette::wallStone, level, x, y));
        }
        canvas.set(x, merlonTop, outlineColour);
    }
    // The side outlines are drawn in a separate pass after all merlons are painted.
    for (int x = left; x < right; ++x) {
        const int u = (x - left) % 32;
        if (u == 1 || u == 22) {
            for (int y = merlonTop; y < parapetTop; ++y) {
                canvas.set(x, y, outlineColour);
            }
        }
    }
    // String course and the face below it.
    for (int x = left; x < right; ++x) {
        // A four-row string course: one highlight row, two mid rows and an outline row. Masonry
        // then runs from below it down to the forecourt.
        canvas.set(x, parapetTop, palette::wallStone[4]);
        canvas.set(x, parapetTop + 1, palette::wallStone[3]);
        canvas.set(x, parapetTop + 2, palette::wallStone[3]);
        canvas.set(x, parapetTop + 3, outlineColour);
    }
    paintMasonry(canvas, rectMask(canvas.width, canvas.height, left, parapetTop + 4, right, cellY(3)), face);
}

// The gateway: a lintel of long stones over a lowered iron portcullis.
void paintPortcullis(Image& canvas)
{
    // The gateway spans columns 29 and 30 and starts 2 px into row 2. It paints over the front's
    // masonry there.
    const int left = cellX(29);
    const int right = cellX(31);
    const int lintelTop = cellY(2) + 2;
    const int openingTop = cellY(2) + 16;
    for (int y = lintelTop; y < openingTop; ++y) {
        for (int x = left; x < right; ++x) {
            // Lintel stones are 32 px long. u == 0 is a dark joint and u == 1 is its lit edge. The
            // lintel's top row is highlighted and its last two rows are shaded.
            const int u = (x - left) % 32;
            float level = 2.8f;
            if (y == lintelTop) {
                level = 4.0f;
            } else if (y >= openingTop - 2) {
                level = 1.0f;
            } else if (u == 0) {
                level = 0.0f;
            } else if (u == 1) {
                level = 3.8f;
            }
            canvas.set(x, y, rampColour(palette::wallStone, level, x, y));
        }
    }
    for (int x = left; x < right; ++x) {
        canvas.set(x, lintelTop - 1, outlineColour);
        canvas.set(x, openingTop, outlineColour);
    }
    for (int y = openingTop + 1; y < cellY(3); ++y) {
        for (int x = left; x < right; ++x) {
            // Vertical bars fall every 8 px: u 3 lit, u 4 shaded, u 5 a dark shadow beside them.
            // Horizontal bars fall every 12 rows: v 5 lit, v 6 shaded. The vertical test comes
            // first, so vertical bars stay on top where bars cross.
            const int u = (x - left) % 8;
            const int v = (y - openingTop) % 12;
            const float depth = static_cast<float>(y - openingTop) / static_cast<float>(cellY(3) - openingTop);
            // Between the bars, the weight toward iron rises from 0.4 under the lintel to 0.8 at
            // the ground.
            Rgb colour = mix(outlineColour, palette::iron[0], 0.4f + depth * 0.4f);
            if (u == 3 || u == 4) {
                colour = palette::iron[u == 3 ? 3 : 1];
            } else if (v == 5 || v == 6) {
                colour = palette::iron[v == 5 ? 3 : 1];
            } else if (u == 5) {
                colour = palette::iron[0];
            }
            canvas.set(x, y, colour);
        }
    }
    // Spikes of the portcullis resting on the ground.
    for (int x = left; x < right; ++x) {
        // Only the vertical bars end in a bright spike pixel, on the last row of row 3.
        const int u = (x - left) % 8;
        if (u == 3 || u == 4) {
            canvas.set(x, cellY(3) - 1, palette::iron[4]);
        }
    }
}

// The plinth along the feet of the towers.
void paintPlinth(Image& canvas, int column)
{
    // The plinth sits in map row 7. From the top: a 10-row cap that is dark in its first two rows
    // and then lit, fading downward; an outline row; masonry; and a 4-row footing that darkens
    // toward the bottom.
    const int left = cellX(column);
    const int top = cellY(7);
    const Masonry blocks{&palette::wallStone, 32, 18, 1.8f, 0.8f, 283};
    for (int x = left; x < left + TILE; ++x) {
        for (int y = top; y < top + 10; ++y) {
            canvas.set(x, y, rampColour(palette::wallStone, y < top + 2 ? 1.0f : 3.4f - (y - top) * 0.1f, x, y));
        }
        canvas.set(x, top + 10, outlineColour);
    }
    paintMasonry(canvas, rectMask(canvas.width, canvas.height, left, top + 11, left + TILE, top + TILE - 4), blocks);
    for (int x = left; x < left + TILE; ++x) {
        for (int y = top + TILE - 4; y < top + TILE; ++y) {
            canvas.set(x, y, rampColour(palette::wallStone, 0.8f - (y - (top + TILE - 4)) * 0.2f, x, y));
        }
    }
}

void paintBarrel(Image& canvas, float cx, float bottom)
{
    const float half = 10.0f;
    const float height = 26.0f;
    // The body is a rectangle ending 3 px above the bottom, plus an ellipse there that rounds the
    // base. The lid ellipse is painted afterwards over the body's top.
    const Mask body = unite(rectMask(canvas.width, canvas.height, static_cast<int>(cx - half), static_cast<int>(bottom - height),
                                     static_cast<int>(cx + half), static_cast<int>(bottom - 3)),
                            ellipseMask(canvas.width, canvas.height, cx, bottom - 3, half, 3));
    fill(canvas, ringAround(body), outlineColour);
    forEachPixel(body, [&](int x, int y) {
        const float nx = (x + 0.5f - cx) / half;
        const float v = bottom - static_cast<float>(y);
        // v counts up from the bottom. The hoops sit 6 to 7 and 19 to 20 px above it and take the
        // iron ramp instead of timber.
        const bool hoop = (v > 5 && v < 8) || (v > 18 && v < 21);
        const Ramp& ramp = hoop ? palette::iron : palette::timber;
        canvas.set(x, y, rampColour(ramp, 0.6f + lightOn(nx * 0.95f, 0.0f) * 3.6f, x, y));
    });
    const Mask lid = ellipseMask(canvas.width, canvas.height, cx, bottom - height, half, 4);
    fill(canvas, ringAround(lid), outlineColour);
    // The lid darkens from its centre row downward.
    forEachPixel(lid, [&](int x, int y) { canvas.set(x, y, rampColour(palette::timber, 3.2f - (y - (bottom - height)) * 0.2f, x, y)); });
}

}  // namespace

void paintGateTiles(TileSet& tiles)
{
    Image canvas = mapAround(tiles);

    // The forecourt covers four columns in rows 3 to 5, then narrows to columns 28 and 29 for the
    // passage in rows 6 and 7.
    for (int row = 3; row <= 5; ++row) {
        for (int column = 28; column <= 31; ++column) {
            paintFloor(canvas, column, row);
        }
    }
    for (int row = 6; row <= 7; ++row) {
        paintFloor(canvas, 28, row);
        paintFloor(canvas, 29, row);
    }
    // A round inlay where the forecourt narrows into the passage.
    const float inlayX = static_cast<float>(cellX(29)) + 32.0f;
    const float inlayY = static_cast<float>(cellY(5)) + 32.0f;
    for (int y = cellY(5); y < cellY(6); ++y) {
        for (int x = cellX(29); x < cellX(30); ++x) {
            const float dx = x + 0.5f - inlayX;
            const float dy = y + 0.5f - inlayY;
            const float r = std::sqrt(dx * dx + dy * dy);
            if (r < 24.0f) {
                // An eight-pointed star of sandstone in a dark ring.
                const float angle = std::atan2(dy, dx);
                // Each star point's radius depends on the angle. cos(2a) peaks on the axes, giving
                // four long points: at angle 0, point = 18 + 4 = 22. sin(2a) peaks on the
                // diagonals, giving four shorter points: at 45 degrees, point = 11 + 4 = 15. The
                // eighth powers make each point sharp.
                const float point = std::pow(std::abs(std::cos(angle * 2.0f)), 8.0f) * 18.0f +
                                    std::pow(std::abs(std::sin(angle * 2.0f)), 8.0f) * 11.0f + 4.0f;
                // Between radius 21 and 24 is the ring, with its outer pixel (beyond radius 23)
                // lighter than its inner part.
                if (r > 21.0f) {
                    canvas.set(x, y, palette::flagstone[r > 23.0f ? 1 : 0]);
                } else if (r < point) {
                    // Star pixels left of the centre get one level brighter, and those below the
                    // centre 0.6 darker.
                    canvas.set(x, y, rampColour(palette::dirt, 2.2f + (dx < 0 ? 1.0f : 0.0f) - (dy > 0 ? 0.6f : 0.0f), x, y));
                } else {
                    canvas.set(x, y, rampColour(palette::flagstone, 1.6f, x, y));
                }
            }
        }
    }
    // Shade cast by the tower on the left and by the gate's wall above.
    shadeArea(canvas, rectMask(canvas.width, canvas.height, cellX(28), cellY(3), cellX(28) + 12, cellY(8)));
    // The trapezoid lies along the gate's foot, 10 rows deep and narrowing toward the left. The
    // strip is subtracted so the ground where the two shapes overlap is not darkened twice.
    shadeArea(canvas, subtract(polygonMask(canvas.width, canvas.height,
                                           {{static_cast<float>(cellX(28)), static_cast<float>(cellY(3))},
                                            {static_cast<float>(cellX(32)), static_cast<float>(cellY(3))},
                                            {static_cast<float>(cellX(32)), static_cast<float>(cellY(3) + 10)},
                                            {static_cast<float>(cellX(28) + 14), static_cast<float>(cellY(3) + 10)}}),
                               rectMask(canvas.width, canvas.height, cellX(28), cellY(3), cellX(28) + 12, cellY(8))));

    paintBarrel(canvas, static_cast<float>(cellX(31)) + 20.0f, static_cast<float>(cellY(3)) + 40.0f);
    paintBarrel(canvas, static_cast<float>(cellX(31)) + 42.0f, static_cast<float>(cellY(3)) + 48.0f);
    paintBarrel(canvas, static_cast<float>(cellX(31)) + 24.0f, static_cast<float>(cellY(4)) + 10.0f);

    // The front goes first, then the portcullis over it, then the turrets over both ends, so each
    // piece covers the one before.
    paintGatehouseFront(canvas);
    paintPortcullis(canvas);
    paintTurret(canvas, 28);
    paintTurret(canvas, 31);
    for (int column : {25, 26, 27, 32, 33, 34}) {
        paintPlinth(canvas, column);
    }

    // Each take copies one TILE-square cell into the set under the given id, replacing any tile
    // already stored there. The takes run last, after mapAround has read the old tiles.
    auto take = [&](int id, int column, int row) { tiles[id] = crop(canvas, cellX(column), cellY(row), TILE, TILE); };
    take(100, 28, 1);
    take(25, 29, 1);
    take(54, 28, 2);
    take(55, 29, 2);
    take(56, 31, 2);
    take(84, 28, 3);
    take(85, 29, 3);
    take(86, 31, 3);
    take(114, 28, 4);
    take(115, 29, 4);
    take(116, 31, 4);
    take(70, 28, 5);
    take(324, 29, 5);
    take(347, 28, 6);
    take(354, 29, 6);
    take(283, 25, 7);
}
