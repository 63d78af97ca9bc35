/*
 * Drives the kit's drawing calls in the shared session and checks what they leave. Results are
 * read back with CanvasPixel from the renderer's target, or with WindowShows from the X window.
 * Test sheets are PNGs whose 64-pixel cells each have a colour made from the cell's number, so a
 * drawn picture's pixels tell which cell it was cut from. The fixture starts the session once per
 * suite. Before each test it selects and clears the back screen, so every test begins on a black
 * canvas that stays off the window until a present.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>
#include <string>
#include <vector>

#include "client/kit/kit.h"
#include "client/kit/kit_sdl/kit_state.h"
#include "client/kit/kit_sdl/text.h"
#include "tests/kit/kit_session.h"
#include "support/png_fixture.h"

namespace {

// The value CanvasPixel returns for a cleared pixel.
constexpr unsigned BLACK = 0x000000;

// Each 64 by 64 cell of a test sheet has its own colour, made from its number.
Rgba CellColour(int cell)
{
    // Red takes the low eight bits of the number and green is 40 plus the rest, so cell 300 gives
    // (44, 41, 200); blue 200 keeps every cell from reading back as black.
    return Rgba{static_cast<std::uint8_t>(cell & 0xFF), static_cast<std::uint8_t>(40 + (cell >> 8)), 200};
}

unsigned Packed(Rgba colour)
{
    // Packs the colour as 0xRRGGBB to match CanvasPixel, so (44, 41, 200) becomes 0x2C29C8.
    return (static_cast<unsigned>(colour.red) << 16) | (static_cast<unsigned>(colour.green) << 8) | colour.blue;
}

// Writes an across-by-down sheet of 64-pixel cells to the temporary folder and returns its path.
std::string CellSheet(const std::string& name, int across, int down)
{
    const std::string path = TempPath(name);
    // Cells are numbered row by row: with 30 across, pixel (130, 70) lies in row 1, column 2,
    // which is cell 32.
    WritePng(path, across * 64, down * 64, [across](int x, int y) { return CellColour(y / 64 * across + x / 64); });
    return path;
}

class KitDrawing : public ::testing::Test {
protected:
    // StartKitSession starts Xvfb and the kit only on its first call, so every suite in the binary
    // shares one window.
    static void SetUpTestSuite() { ASSERT_TRUE(StartKitSession()); }
    void SetUp() override
    {
        // The back screen keeps drawing off the window until KitPresent, and clearing it turns the
        // whole canvas black.
        KitSelectTarget(KIT_SCREEN_BACK);
        KitClearTarget(nullptr);
    }
};

TEST_F(KitDrawing, WindowIs640By480)
{
    int width = 0;
    int height = 0;
    // Both the window and the renderer's logical size must be 640 by 480, so drawing coordinates
    // map one to one onto window pixels.
    SDL_GetWindowSize(kit_sdl::state.window, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    SDL_RenderGetLogicalSize(kit_sdl::state.renderer, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
}

TEST_F(KitDrawing, SheetsAreCutRowByRowIntoTheirPictures)
{
    struct Sheet {
        const char* name;
        int count;
        int across;
        int down;
    };
    // One full 30 by 16 sheet of 480 pictures, one 3 by 4 sheet and one single row.
    for (const Sheet& sheet : {Sheet{"map.png", 480, 30, 16}, Sheet{"chara.png", 12, 3, 4}, Sheet{"ken.png", 4, 4, 1}}) {
        std::vector<int> handles(static_cast<std::size_t>(sheet.count), 0);
        ASSERT_EQ(KitLoadTiles(CellSheet(sheet.name, sheet.across, sheet.down).c_str(), sheet.count, sheet.across,
                               sheet.down, 64, 64, handles.data(), 0),
                  0)
            << sheet.name;
        // Handle i must draw cell i. Both the top-left pixel (100, 50) and the bottom-right one
        // (163, 113) are checked, so the whole 64-pixel cell is covered.
        for (int picture = 0; picture < sheet.count; ++picture) {
            ASSERT_EQ(KitDrawImage(100, 50, handles[static_cast<std::size_t>(picture)], 0), 0);
            ASSERT_EQ(CanvasPixel(100, 50), Packed(CellColour(picture))) << sheet.name << " picture " << picture;
            ASSERT_EQ(CanvasPixel(163, 113), Packed(CellColour(picture))) << sheet.name << " picture " << picture;
        }
    }
}

TEST_F(KitDrawing, LoadFailuresGiveMinusOne)
{
    const std::string notPng = TempPath("not.png");
    std::ofstream(notPng) << "this is no picture";
    const std::string truncated = TempPath("truncated.png");
    {
        std::ifstream whole(CellSheet("whole.png", 3, 4), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
        // Keeps only the first half of a valid PNG's bytes.
        std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    const std::string small = CellSheet("small.png", 3, 4);
    struct Case {
        const char* what;
        std::string path;
        int count;
        int across;
        int down;
    };
    // The last two reuse a 192 by 256 sheet, which is too small for 30 by 16 cells and holds only
    // 12 cells, one fewer than 13.
    const std::vector<Case> cases = {
        {"missing file", TempPath("missing.png"), 12, 3, 4},
        {"not a PNG", notPng, 12, 3, 4},
        {"cut-off PNG", truncated, 12, 3, 4},
        {"sheet smaller than the layout", small, 480, 30, 16},
        {"more pictures than cells", small, 13, 3, 4},
    };
    for (const Case& c : cases) {
        // Room for the largest count in the cases.
        int handles[480] = {};
        EXPECT_EQ(KitLoadTiles(c.path.c_str(), c.count, c.across, c.down, 64, 64, handles, 0), -1) << c.what;
    }
}

TEST_F(KitDrawing, FigureOverTileLeavesBlackOutOnlyWhenTransparent)
{
    // Makes pure black the transparent colour for draws whose last argument is 1.
    ASSERT_EQ(KitSetColourKey(0, 0, 0), 0);
    const std::string tilePath = TempPath("tile.png");
    WritePng(tilePath, 64, 64, [](int, int) { return Rgba{200, 30, 30}; });
    // A green square on black, with one nearly black pixel that must stay.
    const std::string figurePath = TempPath("figure.png");
    WritePng(figurePath, 64, 64, [](int x, int y) {
        if (x == 40 && y == 40) {
            return Rgba{1, 1, 1};
        }
        return x >= 16 && x < 48 && y >= 16 && y < 48 ? Rgba{20, 220, 20} : Rgba{0, 0, 0};
    });
    int tile = 0;
    int figure = 0;
    ASSERT_EQ(KitLoadTiles(tilePath.c_str(), 1, 1, 1, 64, 64, &tile, 0), 0);
    ASSERT_EQ(KitLoadTiles(figurePath.c_str(), 1, 1, 1, 64, 64, &figure, 0), 0);

    ASSERT_EQ(KitDrawImage(320, 192, tile, 0), 0);
    ASSERT_EQ(KitDrawImage(320, 192, figure, 1), 0);
    // 0xC81E1E is the tile's (200, 30, 30), showing through where the figure is black.
    EXPECT_EQ(CanvasPixel(322, 194), 0xC81E1EU) << "black of the figure is left out";
    // (340, 210) is the figure's pixel (20, 18), inside its green square of (20, 220, 20).
    EXPECT_EQ(CanvasPixel(340, 210), 0x14DC14U);
    // (360, 232) is the figure's pixel (40, 40). Its (1, 1, 1) is not exactly the key, so it is
    // drawn.
    EXPECT_EQ(CanvasPixel(360, 232), 0x010101U);

    ASSERT_EQ(KitDrawImage(320, 192, figure, 0), 0);
    EXPECT_EQ(CanvasPixel(322, 194), BLACK) << "without the flag black is drawn";
}

TEST_F(KitDrawing, ImagesAreClippedAndBadHandlesRefused)
{
    const std::string path = TempPath("clip.png");
    WritePng(path, 64, 64, [](int, int) { return Rgba{10, 20, 30}; });
    int handle = 0;
    ASSERT_EQ(KitLoadTiles(path.c_str(), 1, 1, 1, 64, 64, &handle, 0), 0);
    // The image hangs 32 pixels off the left and 34 off the bottom; canvas pixel (0, 479) is image
    // pixel (32, 29), coloured (10, 20, 30).
    EXPECT_EQ(KitDrawImage(-32, 450, handle, 1), 0);
    EXPECT_EQ(CanvasPixel(0, 479), 0x0A141EU);
    // An image drawn wholly off the canvas still counts as drawn.
    EXPECT_EQ(KitDrawImage(5000, -5000, handle, 0), 0);
    // Zero, a negative value and a handle far past any loaded one are all refused.
    for (const int bad : {0, -1, handle + 100000}) {
        EXPECT_EQ(KitDrawImage(0, 0, bad, 0), -1) << bad;
    }
}

TEST_F(KitDrawing, BoxesLeaveOutTheirRightAndBottomEdges)
{
    const unsigned red = KitMakeColour(255, 0, 0);
    // Last argument 1 fills the box; 0 draws only its outline.
    ASSERT_EQ(KitDrawRect(10, 10, 20, 20, red, 1), 0);
    ASSERT_EQ(KitDrawRect(100, 10, 110, 20, red, 0), 0);
    struct Point {
        int x;
        int y;
        unsigned colour;
    };
    // The filled box covers 10 to 19 on both axes. The outlined one has edges at x 100 and 109 and
    // y 19, while its inside (105, 15) stays black.
    const std::vector<Point> points = {
        {10, 10, 0xFF0000}, {19, 19, 0xFF0000}, {20, 15, BLACK},    {15, 20, BLACK},    {9, 15, BLACK},
        {100, 15, 0xFF0000}, {109, 15, 0xFF0000}, {110, 15, BLACK}, {105, 19, 0xFF0000}, {105, 20, BLACK},
        {105, 15, BLACK},
    };
    for (const Point& point : points) {
        EXPECT_EQ(CanvasPixel(point.x, point.y), point.colour) << point.x << "," << point.y;
    }
    // Clearing this area leaves (14, 14) black and (15, 15) red, so a cleared area also leaves out
    // its right and bottom edges.
    const KitRect area{0, 0, 15, 15};
    ASSERT_EQ(KitClearTarget(&area), 0);
    EXPECT_EQ(CanvasPixel(14, 14), BLACK);
    EXPECT_EQ(CanvasPixel(15, 15), 0xFF0000U);
    ASSERT_EQ(KitClearTarget(nullptr), 0);
    EXPECT_EQ(CanvasPixel(19, 19), BLACK);
}

TEST_F(KitDrawing, ColoursPackRedGreenBlue)
{
    EXPECT_EQ(KitMakeColour(0, 0, 0), 0x000000U);
    EXPECT_EQ(KitMakeColour(255, 255, 255), 0xFFFFFFU);
    EXPECT_EQ(KitMakeColour(100, 100, 100), 0x646464U);
    EXPECT_EQ(KitMakeColour(1, 2, 3), 0x010203U);
}

// Counts the non-black pixels in a box, as a rough measure of how much text was drawn there.
int LitPixels(int left, int top, int width, int height)
{
    int lit = 0;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            lit += CanvasPixel(x, y) != BLACK ? 1 : 0;
        }
    }
    return lit;
}

TEST_F(KitDrawing, JapaneseTextFromCp932Draws)
{
    // The kit's font height must fall within 16 to 20 pixels.
    EXPECT_EQ(kit_sdl::LineHeight() >= 16 && kit_sdl::LineHeight() <= 20, true) << kit_sdl::LineHeight();
    ASSERT_EQ(KitDrawText(0, 0, "接続しました", KitMakeColour(255, 255, 255), 0), 0);
    // Six double-width characters of a 16-pixel font: about 96 pixels wide.
    EXPECT_GT(LitPixels(0, 0, 16, 16), 20) << "the first character";
    EXPECT_GT(LitPixels(80, 0, 16, 16), 20) << "the sixth character";
    // Nothing is lit from x 100 to 139, just past the roughly 96 pixels the six characters take.
    EXPECT_EQ(LitPixels(100, 0, 40, 20), 0);
    // Drawing empty text still succeeds.
    EXPECT_EQ(KitDrawText(0, 40, "", 0xFFFFFF, 0), 0);
    EXPECT_EQ(KitDrawText(0, 40, "\x82", 0xFFFFFF, 0), 0) << "a broken byte draws as a mark";
}

TEST_F(KitDrawing, TextIsRasterisedOncePerTextAndColour)
{
    // Draws once before the count is taken, so the baseline already reflects a draw.
    KitDrawText(0, 0, "warm-up", 0xFFFFFF, 0);
    const std::size_t before = kit_sdl::CachedTextCount();
    // 400 draws at changing places give only two new cache entries: one for each colour of "100",
    // because the position is not part of the key.
    for (int i = 0; i < 200; ++i) {
        KitDrawText(i, i, "100", 0xFFFFFF, 0);
        KitDrawText(i + 1, i + 1, "100", 0x000000, 0);
    }
    EXPECT_EQ(kit_sdl::CachedTextCount(), before + 2);
    // 3000 different texts must leave at most 1024 entries, so the cache is bounded and drops
    // entries once full.
    for (int i = 0; i < 3000; ++i) {
        KitDrawText(0, 0, std::to_string(i).c_str(), 0xFFFFFF, 0);
    }
    EXPECT_LE(kit_sdl::CachedTextCount(), 1024U);
    // "100" must still draw after the flood of other texts may have evicted it.
    EXPECT_EQ(KitDrawText(0, 100, "100", 0xFFFFFF, 0), 0);
    EXPECT_GT(LitPixels(0, 100, 30, 16), 10);
}

TEST_F(KitDrawing, FrontScreenShowsWithoutPresentAndBackScreenWaitsForThePresent)
{
    ASSERT_EQ(KitSelectTarget(KIT_SCREEN_FRONT), 0);
    KitDrawRect(0, 0, 50, 50, 0x3366FF, 1);
    // Drawing on the front screen reaches the window at the next pump, with no present.
    KitPumpMessages();
    EXPECT_TRUE(WindowShows(25, 25, 0x3366FF)) << "front screen: shown by the next pump";

    ASSERT_EQ(KitSelectTarget(KIT_SCREEN_BACK), 0);
    KitDrawRect(0, 0, 50, 50, 0xFFCC00, 1);
    // Waits 300 ms for a colour that must not appear before KitPresent.
    EXPECT_FALSE(WindowShows(25, 25, 0xFFCC00, 300)) << "back screen: not before the present";
    ASSERT_EQ(KitPresent(), 0);
    EXPECT_TRUE(WindowShows(25, 25, 0xFFCC00));
    // 7 names neither screen, so it is refused.
    EXPECT_EQ(KitSelectTarget(7), -1);
}

}  // namespace
