#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/assets/png_reader.h"

namespace {

constexpr int CELL = 64;

Picture committed(const std::string& name)
{
    Picture picture;
    EXPECT_TRUE(readPicture(std::string(SOURCE_DIR) + "/" + name, picture)) << name;
    return picture;
}

TEST(AssetPictures, SizesAndFormatAreWhatTheClientCutsIntoCells)
{
    const struct {
        const char* name;
        int width;
        int height;
    } pictures[] = {
        {"assets/map1.png", 1920, 1024},  // 30 by 16 tiles
        {"assets/chara1.png", 192, 256},  // 3 walk frames by 4 facings
        {"assets/ken.png", 256, 64},      // 4 sword frames
        {"docs/world.png", 1600, 1600},   // 50 by 50 tiles at half size
    };
    for (const auto& expected : pictures) {
        const Picture picture = committed(expected.name);
        EXPECT_EQ(picture.width, expected.width) << expected.name;
        EXPECT_EQ(picture.height, expected.height) << expected.name;
        // Plain 8-bit RGB: no alpha, so every map tile is opaque.
        EXPECT_EQ(picture.colourType, 2) << expected.name;
        EXPECT_EQ(picture.bitDepth, 8) << expected.name;
    }
}

// Black pixels of a sprite frame that cannot be reached from the frame's edge
// through black, sideways or diagonally: holes inside a figure, which the
// client would leave out. (A dithered shadow's gaps touch diagonally.)
std::vector<std::pair<int, int>> enclosedBlack(const Picture& sheet, int left, int top)
{
    std::vector<char> reached(CELL * CELL, 0);
    std::vector<std::pair<int, int>> open;
    auto visit = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= CELL || y >= CELL || reached[y * CELL + x] || !sheet.black(left + x, top + y)) {
            return;
        }
        reached[y * CELL + x] = 1;
        open.emplace_back(x, y);
    };
    for (int i = 0; i < CELL; ++i) {
        visit(i, 0);
        visit(i, CELL - 1);
        visit(0, i);
        visit(CELL - 1, i);
    }
    while (!open.empty()) {
        const auto [x, y] = open.back();
        open.pop_back();
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                visit(x + dx, y + dy);
            }
        }
    }
    std::vector<std::pair<int, int>> holes;
    for (int y = 0; y < CELL; ++y) {
        for (int x = 0; x < CELL; ++x) {
            if (sheet.black(left + x, top + y) && !reached[y * CELL + x]) {
                holes.emplace_back(x, y);
            }
        }
    }
    return holes;
}

int shownPixels(const Picture& sheet, int left, int top, int x0, int y0, int x1, int y1)
{
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            count += sheet.black(left + x, top + y) ? 0 : 1;
        }
    }
    return count;
}

TEST(AssetPictures, FigureFramesShowAFigureWithoutHolesFeetDownAndRoomForTheLifeLabel)
{
    const Picture sheet = committed("assets/chara1.png");
    ASSERT_EQ(sheet.rgb.size(), 192u * 256u * 3u);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            const int left = column * CELL;
            const int top = row * CELL;
            SCOPED_TRACE("frame " + std::to_string(row * 3 + column));
            EXPECT_GT(shownPixels(sheet, left, top, 0, 0, CELL, CELL), 500);
            EXPECT_TRUE(enclosedBlack(sheet, left, top).empty());
            // "%3d" in the 16-pixel font and its shadow one pixel down and right.
            EXPECT_EQ(shownPixels(sheet, left, top, 0, 0, 25, 17), 0);
            // Feet stand near the bottom of the cell.
            EXPECT_GT(shownPixels(sheet, left, top, 0, 58, CELL, CELL), 0);
        }
    }
}

TEST(AssetPictures, EachFacingHasThreeDifferentWalkFrames)
{
    const Picture sheet = committed("assets/chara1.png");
    ASSERT_EQ(sheet.rgb.size(), 192u * 256u * 3u);
    auto differ = [&](int row, int a, int b) {
        for (int y = 0; y < CELL; ++y) {
            for (int x = 0; x < CELL; ++x) {
                for (int c = 0; c < 3; ++c) {
                    if (sheet.channel(a * CELL + x, row * CELL + y, c) != sheet.channel(b * CELL + x, row * CELL + y, c)) {
                        return true;
                    }
                }
            }
        }
        return false;
    };
    for (int row = 0; row < 4; ++row) {
        EXPECT_TRUE(differ(row, 0, 1)) << "row " << row;
        EXPECT_TRUE(differ(row, 1, 2)) << "row " << row;
        EXPECT_TRUE(differ(row, 0, 2)) << "row " << row;
    }
}

TEST(AssetPictures, SwordFramesHoldTheHiltOnTheFigureSideWithoutHoles)
{
    const Picture sheet = committed("assets/ken.png");
    ASSERT_EQ(sheet.rgb.size(), 256u * 64u * 3u);
    // The strip of each frame next to the figure, which stands on the neighbouring cell.
    const struct {
        const char* facing;
        int x0, y0, x1, y1;
    } frames[] = {
        {"up", 0, 50, CELL, CELL},      // figure below
        {"right", 0, 0, 14, CELL},      // figure to the left
        {"left", 50, 0, CELL, CELL},    // figure to the right
        {"down", 0, 0, CELL, 14},       // figure above
    };
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(frames[k].facing);
        EXPECT_GT(shownPixels(sheet, k * CELL, 0, 0, 0, CELL, CELL), 300);
        EXPECT_GT(shownPixels(sheet, k * CELL, 0, frames[k].x0, frames[k].y0, frames[k].x1, frames[k].y1), 20);
        EXPECT_TRUE(enclosedBlack(sheet, k * CELL, 0).empty());
    }
}

// How much the colour jumps across the border between two tiles, against how
// much it jumps between the neighbouring pixel lines inside them.
double seamRatio(const Picture& sheet, int first, int second, bool sideBySide)
{
    auto pixelAt = [&](int id, int x, int y, int c) { return sheet.channel((id % 30) * CELL + x, (id / 30) * CELL + y, c); };
    auto lineStep = [&](int idA, int a, int idB, int b) {
        double sum = 0;
        for (int i = 0; i < CELL; ++i) {
            for (int c = 0; c < 3; ++c) {
                sum += sideBySide ? std::abs(pixelAt(idA, a, i, c) - pixelAt(idB, b, i, c))
                                  : std::abs(pixelAt(idA, i, a, c) - pixelAt(idB, i, b, c));
            }
        }
        return sum / CELL;
    };
    const double seam = lineStep(first, CELL - 1, second, 0);
    const double inside = (lineStep(first, CELL - 2, first, CELL - 1) + lineStep(second, 0, second, 1) +
                           lineStep(first, CELL - 3, first, CELL - 2) + lineStep(second, 1, second, 2)) / 4.0;
    return seam / std::max(inside, 1.0);
}

TEST(AssetPictures, GroundTilesRepeatWithoutASeam)
{
    const Picture sheet = committed("assets/map1.png");
    ASSERT_EQ(sheet.rgb.size(), 1920u * 1024u * 3u);
    const struct {
        int first;
        int second;
        bool sideBySide;  // false: first above second
    } joins[] = {
        {10, 10, true},   {10, 10, false},  {10, 67, true},   {67, 10, true},   {10, 67, false},
        {67, 10, false},  {243, 243, true}, {243, 243, false}, {244, 244, true}, {244, 244, false},
    };
    for (const auto& join : joins) {
        EXPECT_LT(seamRatio(sheet, join.first, join.second, join.sideBySide), 1.6)
            << join.first << (join.sideBySide ? " beside " : " above ") << join.second;
    }
}

}  // namespace
