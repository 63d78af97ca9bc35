/*
 * These tests check the world drawing through the calls it records in the fake kit: map tiles,
 * figures with their poses, swords and life labels, the cursor box, and the walk and attack
 * counters. Each test sets the game's globals (own tile, scroll, figure slots, frame counters),
 * calls DrawWorld or DrawCursorBox, and compares the recorded call strings with strings built by
 * the helpers below. Map tiles are drawn opaque and every other picture transparent, so the last
 * argument of KitDrawImage separates the two. In the worked numbers a tile is 64 pixels and the
 * own tile sits at view cell (5, 3).
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "client/kit/kit.h"
#include "client/world_drawing.h"
#include "client_game_fixture.h"
#include "shared/world_map.h"

namespace {

// Colours as the fake kit writes them into KitDrawText; GREY is the value the cursor box is drawn
// with after KitMakeColour(100,100,100).
const std::string BLACK = "0";
const std::string WHITE = "16777215";
const std::string GREY = "6579300";

// Builds the exact string the fake kit records for one image draw, so whole call lists can be
// compared with EXPECT_EQ.
std::string image(int x, int y, int handle, int transparent)
{
    return "KitDrawImage(" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(handle) + "," +
           std::to_string(transparent) + ")";
}

std::string text(int x, int y, const std::string& label, const std::string& colour)
{
    return "KitDrawText(" + std::to_string(x) + "," + std::to_string(y) + ",\"" + label + "\"," + colour + ",0)";
}

// A label as drawn: black one pixel right and down, then white.
std::vector<std::string> label(int x, int y, int shadowX, int shadowY, const std::string& value)
{
    return {"KitMakeColour(0,0,0)", text(shadowX, shadowY, value, BLACK), "KitMakeColour(255,255,255)",
            text(x, y, value, WHITE)};
}

// A used slot whose position is in tiles (doubles, so fractional positions can be tested), with no
// target and no pose.
Chara figureAt(double x, double y, int dir, int life)
{
    return {.id = 1, .life = life, .targetX = 0, .targetY = 0, .posX = x, .posY = y, .dir = dir, .attackFrame = 0,
            .used = 1};
}

// Handles that tell the pictures apart: map tile k is 1000 + k, figure
// picture k is 100 + k, sword k is 200 + k.
class WorldDrawingTest : public ClientGameTest {
protected:
    void SetUp() override
    {
        ClientGameTest::SetUp();
        // Handle ranges that cannot overlap, so a recorded handle tells which picture and which
        // index was drawn.
        for (int k = 0; k < 480; ++k) {
            mapTiles[k] = 1000 + k;
        }
        for (int k = 0; k < 12; ++k) {
            charaFrames[k] = 100 + k;
        }
        for (int k = 0; k < 4; ++k) {
            swordFrames[k] = 200 + k;
        }
    }

    // Row-major lookup, as the drawing indexes the map.
    static int tileHandle(int column, int row) { return 1000 + worldMap[row * MAP_WIDTH + column]; }

    // The recorded calls without the opaque map tiles.
    static std::vector<std::string> callsAfterMap()
    {
        std::vector<std::string> calls;
        for (const std::string& call : fakeKit.calls) {
            // Opaque draws (last argument 0) are map tiles; figures and swords are drawn with 1,
            // so they stay in the list.
            const bool mapTile = call.starts_with("KitDrawImage(") && call.ends_with(",0)");
            if (!mapTile) {
                calls.push_back(call);
            }
        }
        return calls;
    }

    static std::vector<std::string> mapCalls()
    {
        std::vector<std::string> calls;
        for (const std::string& call : fakeKit.callsNamed("KitDrawImage")) {
            if (call.ends_with(",0)")) {
                calls.push_back(call);
            }
        }
        return calls;
    }
};

TEST_F(WorldDrawingTest, TheMapAroundTheOwnTileLeavesCellsOutsideTheMapUndrawn)
{
    struct Case {
        int myX;
        int myY;
        int scrollX;
        int scrollY;
        std::size_t cells;
        std::string first;
        std::string last;
    };
    // View cells run from column -1 to 11 and row -1 to 8 around an origin of the own tile minus
    // (5, 3). For own tile (20, 20) the origin is (15, 17), so the first cell is map (14, 16) at x
    // -64 plus the scroll: -64 - 56 = -120. For (48, 48) the origin is (43, 45), and map column 49
    // falls at view column 6, x 384.
    const Case cases[] = {
        // View origin (-4, -2): map columns 0 to 7 from x 256, rows 0 to 6 from y 128.
        {1, 1, 0, 0, 56, image(256, 128, tileHandle(0, 0), 0), image(704, 512, tileHandle(7, 6), 0)},
        // Inside the map all 13 by 10 view cells are drawn, shifted by the scroll.
        {20, 20, -56, 0, 130, image(-120, -64, tileHandle(14, 16), 0), image(648, 512, tileHandle(26, 25), 0)},
        {20, 20, 0, 56, 130, image(-64, -8, tileHandle(14, 16), 0), image(704, 568, tileHandle(26, 25), 0)},
        // View columns -1 to 6 and rows -1 to 4 hold the map's last columns and rows.
        {48, 48, 0, 0, 48, image(-64, -64, tileHandle(42, 44), 0), image(384, 256, tileHandle(49, 49), 0)},
    };
    for (const Case& c : cases) {
        // Each case runs the fixture's SetUp again before setting its own tile.
        SetUp();
        myX = c.myX;
        myY = c.myY;
        ASSERT_EQ(DrawWorld(c.scrollX, c.scrollY), 1);
        const std::vector<std::string> cells = mapCalls();
        ASSERT_EQ(cells.size(), c.cells) << "own tile " << c.myX << "," << c.myY;
        EXPECT_EQ(cells.front(), c.first);
        EXPECT_EQ(cells.back(), c.last);
    }

    // Row by row, each from the left.
    SetUp();
    myX = 1;
    myY = 1;
    DrawWorld(0, 0);
    // Own tile (1, 1) draws 8 columns per row, so call 7 ends row 0 and call 8 starts row 1 at the
    // left again.
    EXPECT_EQ(mapCalls()[7], image(704, 128, tileHandle(7, 0), 0));
    EXPECT_EQ(mapCalls()[8], image(256, 192, tileHandle(0, 1), 0));
}

TEST_F(WorldDrawingTest, PlayersThenNonPlayerCharactersThenTheOwnFigureEachWithPoseSwordAndLabel)
{
    // Figure (8, 9) is 3 tiles right and 2 down of the origin (5, 7), so it is drawn at (192, 128)
    // before the pose shift.
    myX = 10;
    myY = 10;  // view origin (5, 7)
    walkFrame = 1;
    playerSlots[0] = figureAt(8, 9, FACE_DOWN, 3);
    playerSlots[0].attackFrame = 1;
    playerSlots[2] = figureAt(12, 9, FACE_LEFT, 100);
    playerSlots[2].attackFrame = 1;
    npcSlots[0] = figureAt(10, 12, FACE_UP, 0);
    attackState = 2;
    myDir = FACE_RIGHT;

    ASSERT_EQ(DrawWorld(0, 0), 1);

    std::vector<std::string> expected;
    auto add = [&expected](const std::vector<std::string>& calls) {
        expected.insert(expected.end(), calls.begin(), calls.end());
    };
    // Facing down: picture half a tile down, sword a whole tile down.
    add({image(192, 160, 101, 1), image(192, 192, 203, 1)});
    // The label stays at the figure's tile position; only the picture and the sword move with the
    // pose. Life 3 is padded to three characters.
    add(label(192, 128, 193, 129, "  3"));
    // Facing left: 32 and 64 pixels to the left, no vertical shift.
    add({image(416, 128, 104, 1), image(384, 128, 202, 1)});
    add(label(448, 128, 449, 129, "100"));
    // The non-player character at (10, 12) is in no pose, so only its picture and label are drawn.
    add({image(320, 320, 110, 1)});
    add(label(320, 320, 321, 321, "  0"));
    // The own pose uses its own facing alone.
    add({image(352, 192, 107, 1), image(384, 192, 201, 1)});
    add(label(320, 192, 321, 193, "100"));
    EXPECT_EQ(callsAfterMap(), expected);
    // Drawing a posed figure steps its attackFrame on by one.
    EXPECT_EQ(playerSlots[0].attackFrame, 2);
    EXPECT_EQ(playerSlots[2].attackFrame, 2);
}

TEST_F(WorldDrawingTest, APoseShowsInEightDrawsAndTheFigureStandsInTheNinth)
{
    myX = 10;
    myY = 10;
    playerSlots[5] = figureAt(10, 9, FACE_UP, 0);
    playerSlots[5].attackFrame = 1;
    // Only the recorded calls are cleared between draws, so attackFrame carries over from one draw
    // to the next.
    for (int draw = 1; draw <= 9; ++draw) {
        ResetFakeKit();
        ASSERT_EQ(DrawWorld(0, 0), 1);
        const std::vector<std::string> calls = callsAfterMap();
        if (draw <= 8) {
            // Facing up, the pose moves the picture from y 128 half a tile up to 96 and the sword
            // a whole tile up to 64.
            EXPECT_EQ(calls[0], image(320, 96, 109, 1)) << "draw " << draw;
            EXPECT_EQ(calls[1], image(320, 64, 200, 1)) << "draw " << draw;
            // attackFrame counts 1 to 8 and then drops to 0 at the end of the eighth draw.
            EXPECT_EQ(playerSlots[5].attackFrame, draw == 8 ? 0 : draw + 1);
        } else {
            EXPECT_EQ(calls[0], image(320, 128, 109, 1));
            // Standing, no sword is drawn, so the label's colour call follows the picture at once.
            EXPECT_EQ(calls[1], "KitMakeColour(0,0,0)");
        }
    }
}

TEST_F(WorldDrawingTest, LifeLabelsAreRightAlignedInThreeCharacters)
{
    // Values wider than three characters are shown in full, INT_MIN included.
    const std::pair<int, std::string> cases[] = {
        {0, "  0"}, {5, "  5"}, {100, "100"}, {-1, " -1"}, {12345, "12345"}, {INT_MIN, "-2147483648"},
    };
    for (const auto& [life, shown] : cases) {
        SetUp();
        myX = 10;
        myY = 10;
        myLife = life;
        // At (5, 7) the character is on the view origin, screen (0, 0). Its label and the own
        // label both show the case's life.
        npcSlots[0] = figureAt(5, 7, FACE_DOWN, life);
        ASSERT_EQ(DrawWorld(0, 0), 1);
        std::vector<std::string> expected = {image(0, 0, 100, 1)};
        for (const std::string& call : label(0, 0, 1, 1, shown)) {
            expected.push_back(call);
        }
        expected.push_back(image(320, 192, 100, 1));
        for (const std::string& call : label(320, 192, 321, 193, shown)) {
            expected.push_back(call);
        }
        EXPECT_EQ(callsAfterMap(), expected) << "life " << life;
    }
}

TEST_F(WorldDrawingTest, FacingsOutsideThePicturesShowTheFigureFacingDown)
{
    struct Case {
        int dir;
        int walkFrame;
        int picture;
        int dirAfter;
    };
    // Facings 12 and INT_MAX are rewritten to 0 in the slot, while the other out-of-range facings
    // (11, 10, -3, INT_MIN) are kept. The picture drawn is the one the table lists for each case.
    const Case cases[] = {
        {FACE_UP, 2, 11, FACE_UP},
        {12, 1, 1, 0},
        {INT_MAX, 0, 0, 0},
        {11, 0, 11, 11},
        {11, 1, 1, 11},
        {10, 2, 2, 10},
        {-3, 2, 2, -3},
        {INT_MIN, 1, 1, INT_MIN},
    };
    for (const Case& c : cases) {
        SetUp();
        myX = 10;
        myY = 10;
        walkFrame = c.walkFrame;
        playerSlots[0] = figureAt(5, 7, c.dir, 0);
        ASSERT_EQ(DrawWorld(0, 0), 1);
        EXPECT_EQ(callsAfterMap()[0], image(0, 0, 100 + c.picture, 1)) << "dir " << c.dir;
        EXPECT_EQ(playerSlots[0].dir, c.dirAfter) << "dir " << c.dir;
    }
}

TEST_F(WorldDrawingTest, ScreenPointsAreConvertedOnceFromTheFloatingSum)
{
    struct Case {
        double posX;
        int scrollX;
        int dir;
        int attackFrame;
        int pictureX;
        int labelX;
        int shadowX;
    };
    // (4.7 - 5) * 64 = -19.2 truncates to -19. With scroll 56 the sum 36.8 gives 36, where
    // converting first would give -19 + 56 = 37. The shadow is -19.2 + 1 = -18.2, so -18. A left
    // pose shifts the picture to -19.2 - 32 = -51.2, so -51.
    const Case cases[] = {
        {4.7, 0, FACE_DOWN, 0, -19, -19, -18},  // -19.2, shadow -18.2
        {4.7, 56, FACE_DOWN, 0, 36, 36, 37},    // 36.8, not -19 + 56
        {4.5, 0, FACE_DOWN, 0, -32, -32, -31},  // half a tile left of the view
        {4.7, 0, FACE_LEFT, 1, -51, -19, -18},  // the pose moves the picture, not the label
    };
    for (const Case& c : cases) {
        SetUp();
        myX = 10;
        myY = 10;
        Chara figure = figureAt(c.posX, 7, c.dir, 0);
        figure.attackFrame = c.attackFrame;
        playerSlots[0] = figure;
        ASSERT_EQ(DrawWorld(c.scrollX, 0), 1);
        const std::vector<std::string> calls = callsAfterMap();
        // A posed figure has a sword draw before its label. The label's calls are colour, black
        // text, colour, white text, so +1 and +3 pick the two texts.
        const std::size_t labelAt = c.attackFrame > 0 ? 2 : 1;
        EXPECT_EQ(calls[0], image(c.pictureX, 0, 100 + c.dir, 1)) << c.posX << " scroll " << c.scrollX;
        EXPECT_EQ(calls[labelAt + 1], text(c.shadowX, 1, "  0", BLACK));
        EXPECT_EQ(calls[labelAt + 3], text(c.labelX, 0, "  0", WHITE));
    }
}

TEST_F(WorldDrawingTest, FiguresFarOutsideTheMapAreDrawnWithoutFailing)
{
    myX = INT_MIN;
    myY = INT_MAX;
    // Positions at the int limits make the screen arithmetic overflow-prone; the draw must still
    // succeed, with no map cell in view and no error box.
    playerSlots[0] = figureAt(2147483647.0, -2147483648.0, FACE_DOWN, 0);
    EXPECT_EQ(DrawWorld(0, 0), 1);
    EXPECT_TRUE(mapCalls().empty());
    EXPECT_TRUE(fakeKit.messageBoxes.empty());
}

TEST_F(WorldDrawingTest, TheCursorBoxCoversTheCellUnderThePointerButNotTheOwnCell)
{
    struct Case {
        int mouseX;
        int mouseY;
        std::vector<std::string> drawn;
    };
    // The cell is the pointer divided by 64, truncated toward zero, so -10 falls in cell 0 and -64
    // in cell -1. The own cell (5, 3) spans 320 to 383 by 192 to 255 and gets no box.
    const Case cases[] = {
        {-10, 5, {"KitMakeColour(100,100,100)", "KitDrawRect(0,0,64,64," + GREY + ",1)"}},
        {330, 200, {}},
        {383, 255, {}},
        {384, 200, {"KitMakeColour(100,100,100)", "KitDrawRect(384,192,448,256," + GREY + ",1)"}},
        {-64, 0, {"KitMakeColour(100,100,100)", "KitDrawRect(-64,0,0,64," + GREY + ",1)"}},
        {639, 479, {"KitMakeColour(100,100,100)", "KitDrawRect(576,448,640,512," + GREY + ",1)"}},
    };
    for (const Case& c : cases) {
        SetUp();
        fakeKit.mouseX = c.mouseX;
        fakeKit.mouseY = c.mouseY;
        // ReadMouseCell asks the kit once for the pointer and also stores it in mouseX and mouseY.
        DrawCursorBox(ReadMouseCell());
        EXPECT_EQ(mouseX, c.mouseX);
        EXPECT_EQ(mouseY, c.mouseY);
        std::vector<std::string> expected = {"KitMousePosition()"};
        expected.insert(expected.end(), c.drawn.begin(), c.drawn.end());
        EXPECT_EQ(fakeKit.calls, expected) << "pointer " << c.mouseX << "," << c.mouseY;
    }
}

TEST_F(WorldDrawingTest, TheWalkFrameAndTheOwnAttackStateMoveOnAtTheEndOfTheDrawing)
{
    struct Case {
        int frameCounter;
        int walkFrame;
        int attackState;
        int walkFrameAfter;
        int attackStateAfter;
    };
    // With frameCounter 10 the walk frame steps 0 to 1 to 2 to 0. On the step from 0, attackState
    // 2 becomes 3; on the wrap to 0, attackState 2 or 3 returns to 0, while 0 and 1 stay. With
    // frameCounter 9 or 0 nothing moves, and the call never changes frameCounter.
    const Case cases[] = {
        {10, 2, 2, 0, 0},  // the pose ends and the wrap frees the attack key in one call
        {10, 0, 2, 1, 3},
        {10, 1, 3, 2, 3},
        {10, 2, 3, 0, 0},
        {10, 2, 1, 0, 1},
        {10, 2, 0, 0, 0},
        {9, 2, 2, 2, 2},
        {0, 0, 3, 0, 3},
    };
    for (const Case& c : cases) {
        SetUp();
        myX = 10;
        myY = 10;
        frameCounter = c.frameCounter;
        walkFrame = c.walkFrame;
        attackState = c.attackState;
        ASSERT_EQ(DrawWorld(0, 0), 1);
        EXPECT_EQ(walkFrame, c.walkFrameAfter) << c.frameCounter << " " << c.walkFrame << " " << c.attackState;
        EXPECT_EQ(attackState, c.attackStateAfter) << c.frameCounter << " " << c.walkFrame << " " << c.attackState;
        EXPECT_EQ(frameCounter, c.frameCounter);
    }
}

TEST_F(WorldDrawingTest, AFailedDrawShowsItsNumberedBoxAndEndsTheCall)
{
    struct Case {
        const char* operation;
        int nth;
        bool ownPose;
        int box;
    };
    // One other player in the pose, one standing non-player character, the
    // own figure; 130 map tiles come first.
    const Case cases[] = {
        {"KitDrawImage", 1, true, 1},     {"KitDrawImage", 130, true, 1}, {"KitDrawImage", 131, true, 2},
        {"KitDrawImage", 132, true, 3},   {"KitDrawImage", 133, true, 4}, {"KitDrawText", 1, true, 5},
        {"KitDrawText", 2, true, 6},      {"KitDrawText", 3, true, 5},    {"KitDrawText", 4, true, 6},
        {"KitDrawImage", 134, true, 7},   {"KitDrawImage", 135, true, 8}, {"KitDrawImage", 134, false, 9},
        {"KitDrawText", 5, true, 10},     {"KitDrawText", 6, false, 11},
    };
    for (const Case& c : cases) {
        SetUp();
        myX = 10;
        myY = 10;
        playerSlots[0] = figureAt(8, 9, FACE_DOWN, 0);
        playerSlots[0].attackFrame = 1;
        npcSlots[0] = figureAt(9, 9, FACE_DOWN, 0);
        attackState = c.ownPose ? 1 : 0;
        frameCounter = 10;
        // The fake kit makes the nth call of that name fail.
        fakeKit.fail(c.operation, c.nth);

        EXPECT_EQ(DrawWorld(0, 0), -1);
        const std::string box = "画像が書き込みできません。グラフィックエラー" + std::to_string(c.box);
        EXPECT_EQ(fakeKit.messageBoxes, std::vector<std::string>{box}) << c.operation << " #" << c.nth;
        ASSERT_GE(fakeKit.calls.size(), 2u);
        EXPECT_EQ(fakeKit.calls.back(), "MessageBoxA(null,\"" + box + "\",\"message\",64)");
        // The failed draw comes right before the box, so nothing is drawn after it.
        EXPECT_TRUE(fakeKit.calls[fakeKit.calls.size() - 2].starts_with(std::string(c.operation) + "("))
            << "nothing is drawn after the failed draw";
        // Without the failure frameCounter 10 would step walkFrame on; the failed call returns
        // before the counters move.
        EXPECT_EQ(walkFrame, 0);
        EXPECT_EQ(attackState, c.ownPose ? 1 : 0);
    }
}

}  // namespace
