/*
 * Tests how the client turns a position and a target into a heading (DirectionAngle) and how
 * InterpolateFigures glides the used player and NPC slots towards their targets, one frame per
 * call. The angle cases pin the exact whole-degree result, including horizontals and tiny offsets.
 * The glide cases place one figure through the shared fixture tables, call InterpolateFigures
 * repeatedly, and check how many frames it moved and where it came to rest. Taken together, the
 * bounds they check treat the span from the target to 0.1 past it on each axis as the place a
 * figure stops.
 */
#include <gtest/gtest.h>

#include "client/own_movement.h"
#include "client_game_fixture.h"

namespace {

TEST(DirectionAngle, HeadingsFromAPositionTowardsItsTarget)
{
    // Target first, then the position it is seen from, then the whole-degree heading expected.
    struct Case {
        double targetX;
        double targetY;
        double posX;
        double posY;
        int degrees;
    };
    // Screen y grows downwards, so a target one row up gives 90 and one row down gives 270. Exact
    // horizontals give 1 and 179 rather than 0 and 180, and a target on the position itself gives
    // 90.
    const Case cases[] = {
        // The eight neighbours of (5, 5); a diagonal is 44 degrees off the vertical.
        {6, 5, 5, 5, 1},
        {4, 5, 5, 5, 179},
        {5, 4, 5, 5, 90},
        {5, 6, 5, 5, 270},
        {6, 6, 5, 5, 314},
        {4, 4, 5, 5, 134},
        {6, 4, 5, 5, 46},
        {4, 6, 5, 5, 226},
        // On the spot.
        {5, 5, 5, 5, 90},
        // Level offsets stay just short of the horizontal.
        {5, 5, 4.9999, 5, 1},
        {5, 5, 5.0001, 5, 179},
        {5, 5, -40, 5, 1},
        {5, 5, 45, 5, 179},
        // Tiny level offsets where only the extended-precision multiplier
        // gives 8 and 10 degrees off the vertical (7 and 9 with a plain double).
        {0, 5, 0x1.2dcf2416a4ea6p-23, 5, 98},
        {0, 5, -0x1.2dcf2416a4ea6p-23, 5, 82},
        {0, 5, 0x1.7aa8c86542c7dp-23, 5, 100},
        // Off both axes.
        {5, 5, 6, 5.5, 153},
        {5, 5, 6, 4.5, 207},
    };
    // The message names both points, so a failure among the many cases shows which one broke.
    for (const Case& c : cases) {
        EXPECT_EQ(DirectionAngle(c.targetX, c.targetY, c.posX, c.posY), c.degrees)
            << "target (" << c.targetX << ", " << c.targetY << ") from (" << c.posX << ", " << c.posY << ")";
    }
}

// Adds nothing to ClientGameTest; tests call SetUp again inside their loops to start each run
// afresh.
class GlideTest : public ClientGameTest {};

TEST_F(GlideTest, OneTileLevelGlidesRestInsideTheirWindow)
{
    struct Case {
        double startX;
        int framesMoving;
        double restX;
    };
    // From x = 9 the figure moves for 11 frames and stops just short of 10.1. From x = 11 it moves
    // for 10 frames and stops just past 10, so both rests lie inside [10, 10.1].
    const Case cases[] = {
        {9.0, 11, 10.099832464662814},   // from the left: 11 frames, just inside the window's right edge
        {11.0, 10, 10.000152303343931},  // from the right: 10 frames, just right of the target
    };
    for (const Case& c : cases) {
        // Each case runs once in a player slot and once in an NPC slot, so both tables must glide
        // alike.
        for (Chara* table : {playerSlots, npcSlots}) {
            SetUp();
            Chara& figure = table[3];
            figure = {.id = 1, .life = 0, .targetX = 10, .targetY = 20, .posX = c.startX, .posY = 20.0,
                      .dir = 0, .attackFrame = 0, .used = 1};
            double last = figure.posX;
            int framesMoving = 0;
            // 40 frames is well past the 10 or 11 expected, so a figure that never settles shows
            // up as a frame count near 40.
            for (int frame = 0; frame < 40; ++frame) {
                InterpolateFigures();
                // framesMoving ends as the 1-based number of the last frame in which x changed.
                if (figure.posX != last) {
                    framesMoving = frame + 1;
                }
                last = figure.posX;
            }
            EXPECT_EQ(framesMoving, c.framesMoving) << "from " << c.startX;
            // The tight tolerance pins the rest point itself, not just the window.
            EXPECT_NEAR(figure.posX, c.restX, 1e-12);
            EXPECT_EQ(figure.posY, 20.0);
        }
    }
}

TEST_F(GlideTest, AVerticalGlideTakesNineToElevenFramesAndLeavesTheColumn)
{
    // Starts one row above the target and one row below.
    for (const double startY : {19.0, 21.0}) {
        SetUp();
        Chara& figure = playerSlots[0];
        figure = {.id = 1, .life = 0, .targetX = 10, .targetY = 20, .posX = 10.0, .posY = startY, .dir = 0,
                  .attackFrame = 0, .used = 1};
        int frames = 0;
        // Stops as soon as y falls inside [20, 20.1]. The cap of 20 makes a figure that never
        // arrives end with 20 frames, which fails the upper bound.
        while ((figure.posY < 20.0 || figure.posY > 20.1) && frames < 20) {
            InterpolateFigures();
            ++frames;
        }
        EXPECT_GE(frames, 9) << "from row " << startY;
        EXPECT_LE(frames, 11) << "from row " << startY;
        EXPECT_EQ(figure.posX, 10.0);
    }
}

TEST_F(GlideTest, FiguresAtRestOrInFreeSlotsDoNotMove)
{
    playerSlots[0] = {.id = 1, .life = 0, .targetX = 10, .targetY = 20, .posX = 10.0, .posY = 20.0, .dir = 0,
                      .attackFrame = 0, .used = 1};
    // (10.1, 20.1) is the far corner of the rest window and must already count as arrived.
    playerSlots[1] = {.id = 2, .life = 0, .targetX = 10, .targetY = 20, .posX = 10.1, .posY = 20.1, .dir = 0,
                      .attackFrame = 0, .used = 1};
    // Far from its target but unused, so this slot must be passed over.
    npcSlots[98] = {.id = 3, .life = 0, .targetX = 10, .targetY = 20, .posX = 3.0, .posY = 7.0, .dir = 0,
                    .attackFrame = 0, .used = 0};
    for (int frame = 0; frame < 5; ++frame) {
        InterpolateFigures();
    }
    EXPECT_EQ(playerSlots[0].posX, 10.0);
    EXPECT_EQ(playerSlots[0].posY, 20.0);
    EXPECT_EQ(playerSlots[1].posX, 10.1);
    EXPECT_EQ(playerSlots[1].posY, 20.1);
    EXPECT_EQ(npcSlots[98].posX, 3.0);
    EXPECT_EQ(npcSlots[98].posY, 7.0);
}

TEST_F(GlideTest, ADiagonalGlideReachesItsTarget)
{
    // Three tiles right of the target and four above it; 200 frames leave ample time to arrive.
    npcSlots[98] = {.id = 3, .life = 0, .targetX = 10, .targetY = 20, .posX = 13.0, .posY = 16.0, .dir = 0,
                    .attackFrame = 0, .used = 1};
    for (int frame = 0; frame < 200; ++frame) {
        InterpolateFigures();
    }
    EXPECT_GE(npcSlots[98].posX, 10.0);
    EXPECT_LE(npcSlots[98].posX, 10.1);
    EXPECT_GE(npcSlots[98].posY, 20.0);
    EXPECT_LE(npcSlots[98].posY, 20.1);
}

}  // namespace
