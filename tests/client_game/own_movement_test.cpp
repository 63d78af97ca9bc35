/*
 * Tests the own figure's part of the client frame. HandleOwnInput reads the pad and Tab into
 * myRecord, myDir and the step state; AdvanceOwnStep carries the step and the scroll on; DrawWorld
 * moves the attack state on; and SendOwnRecord writes myRecord to a connection.
 * OwnMovementTest::runFrame calls these in frame-loop order, with a scroll and buffer that persist
 * between frames. Tests steer it through fakeKit's pad bits and held keys. Start tiles come from
 * the real map through findTile, so each case holds wherever walkable ground lies.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "client/kit/kit.h"
#include "client/own_movement.h"
#include "client/world_drawing.h"
#include "client_game_fixture.h"
#include "shared/random_tile.h"
#include "shared/world_map.h"

namespace {

// Keeps every record handed to it; the first failuresLeft sends fail.
struct RecordingConnection {
    // Every record in call order, including the ones whose send was reported as failed.
    std::vector<Player> sent;
    int failuresLeft = 0;

    // Records the call before choosing the result, so a failed send still appears in sent.
    bool Send(const void* buffer, int length)
    {
        // Each send must carry exactly one whole 128-byte record.
        EXPECT_EQ(length, 128);
        Player record;
        std::memcpy(&record, buffer, sizeof record);
        sent.push_back(record);
        if (failuresLeft > 0) {
            --failuresLeft;
            return false;
        }
        return true;
    }
};

// A pad bit with the unit tile offset it asks for; down is +1 because map y grows downwards.
struct Direction {
    int padBit;
    int dx;
    int dy;
};

constexpr Direction right{KIT_PAD_RIGHT, 1, 0};
constexpr Direction left{KIT_PAD_LEFT, -1, 0};
constexpr Direction down{KIT_PAD_DOWN, 0, 1};
constexpr Direction up{KIT_PAD_UP, 0, -1};

// A walkable tile from which `open` further tiles in the direction are
// walkable, and with blockedAfter the one after them is not.
Tile findTile(Direction direction, int open, bool blockedAfter)
{
    // Scans row by row, skipping the outer border, and returns the first fit. For example,
    // findTile(right, 2, false) needs (x, y), (x+1, y) and (x+2, y) all walkable.
    for (int y = 1; y < MAP_HEIGHT - 1; ++y) {
        for (int x = 1; x < MAP_WIDTH - 1; ++x) {
            bool fits = isWalkableOnMap(x, y);
            for (int k = 1; k <= open && fits; ++k) {
                fits = isWalkableOnMap(x + k * direction.dx, y + k * direction.dy);
            }
            // With open 0 this tests the direct neighbour, giving a walkable tile that faces
            // something unwalkable.
            if (fits && blockedAfter) {
                fits = !isWalkableOnMap(x + (open + 1) * direction.dx, y + (open + 1) * direction.dy);
            }
            if (fits) {
                return {x, y};
            }
        }
    }
    // ADD_FAILURE fails the test but lets it run on, so callers still get a tile back.
    ADD_FAILURE() << "no such tile on the map";
    return {0, 0};
}

// The own-figure part of the frame loop, with the drawing that moves the
// attack state on and the frame counter.
class OwnMovementTest : public ClientGameTest {
protected:
    // Sets only the tile; facing and step state stay as SetUp left them.
    void placeOwnFigure(Tile tile)
    {
        myX = tile.x;
        myY = tile.y;
    }

    bool runFrame()
    {
        // The flag is both handed to SendOwnRecord and returned, so tests can see the frame in
        // which a key was taken.
        const bool keyTaken = HandleOwnInput();
        AdvanceOwnStep(scrollX, scrollY);
        // Drawing must succeed every frame, or the attack state would not be moved on the way the
        // frame loop moves it.
        EXPECT_EQ(DrawWorld(scrollX, scrollY), 1);
        InterpolateFigures();
        SendOwnRecord(connection, keyTaken, ioBuf);
        // Counts 0 to 10 and wraps back to 0, matching the counter values ProgramTest sees at each
        // present.
        if (++frameCounter > 10) {
            frameCounter = 0;
        }
        return keyTaken;
    }

    RecordingConnection connection;
    unsigned char ioBuf[RECORD_SIZE] = {};
    // The scroll persists across frames because AdvanceOwnStep updates it from one frame to the
    // next.
    int scrollX = 0;
    int scrollY = 0;
};

TEST_F(OwnMovementTest, TheLastDirectionInTheTableWins)
{
    struct Case {
        int bits;
        std::int32_t type;
        int dir;
        int dx;
        int dy;
    };
    // The order of precedence is right, left, down, up, and a later direction beats an earlier
    // one. Right with up gives up, left with right gives left, and left with down gives down.
    const Case cases[] = {
        {KIT_PAD_RIGHT | KIT_PAD_UP, MSG_UP, FACE_UP, 0, -1},
        {KIT_PAD_LEFT | KIT_PAD_RIGHT, MSG_LEFT, FACE_LEFT, -1, 0},
        {KIT_PAD_DOWN | KIT_PAD_UP, MSG_UP, FACE_UP, 0, -1},
        {KIT_PAD_LEFT | KIT_PAD_DOWN, MSG_DOWN, FACE_DOWN, 0, 1},
        {KIT_PAD_RIGHT, MSG_RIGHT, FACE_RIGHT, 1, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        // Uses the winning direction's offset with one open tile, so the step is allowed. findTile
        // ignores the combined bits.
        placeOwnFigure(findTile({c.bits, c.dx, c.dy}, 1, false));
        fakeKit.padBits = c.bits;
        EXPECT_TRUE(HandleOwnInput());
        EXPECT_EQ(myRecord.type, c.type) << "bits " << c.bits;
        EXPECT_EQ(myRecord.dir, c.dir);
        EXPECT_EQ(myDir, c.dir);
        EXPECT_EQ(stepDx, c.dx);
        EXPECT_EQ(stepDy, c.dy);
        // A taken step starts with moving set and no sub-steps done, before any AdvanceOwnStep has
        // run.
        EXPECT_EQ(moving, 1);
        EXPECT_EQ(stepCount, 0);
    }
}

TEST_F(OwnMovementTest, ARefusedStepTurnsTheFigureBlocksTabAndSendsNothing)
{
    // A walkable tile whose right-hand neighbour is not walkable.
    const Tile start = findTile(right, 0, true);
    placeOwnFigure(start);
    fakeKit.padBits = KIT_PAD_RIGHT;
    fakeKit.keysDown = {KIT_KEY_TAB};

    EXPECT_TRUE(runFrame());
    EXPECT_EQ(moving, 0);
    EXPECT_EQ(myDir, FACE_RIGHT);
    EXPECT_EQ(myRecord.dir, FACE_RIGHT);
    EXPECT_EQ(myRecord.type, MSG_RIGHT);
    EXPECT_EQ(attackState, 0) << "a direction key held towards a wall blocks Tab";
    EXPECT_EQ(scrollX, 0);
    EXPECT_EQ(myX, start.x);
    // A refused step neither sends a record nor plays the attack sound.
    EXPECT_TRUE(connection.sent.empty());
    EXPECT_TRUE(fakeKit.callsNamed("KitPlaySound").empty());

    // The next attack tells the server the turned facing.
    fakeKit.padBits = 0;
    // With the pad released, the still-held Tab is read this frame.
    runFrame();
    ASSERT_EQ(connection.sent.size(), 1u);
    EXPECT_EQ(connection.sent[0].type, MSG_ATTACK);
    EXPECT_EQ(connection.sent[0].dir, FACE_RIGHT);
    EXPECT_EQ(connection.sent[0].x, start.x);
    EXPECT_EQ(connection.sent[0].y, start.y);
    EXPECT_EQ(connection.sent[0].id, 0) << "no login yet";
}

TEST_F(OwnMovementTest, ATargetOutsideTheMapIsNotWalkable)
{
    struct Case {
        int x;
        int y;
        Direction direction;
        int dir;
    };
    // Each target lies one tile beyond the map edge. The INT_MAX and INT_MIN cases have a
    // neighbour that no int can hold, and the figure must still only turn.
    const Case cases[] = {
        {0, 0, up, FACE_UP},
        {0, 0, left, FACE_LEFT},
        {49, 49, down, FACE_DOWN},
        {49, 49, right, FACE_RIGHT},
        {INT_MAX, 10, right, FACE_RIGHT},
        {10, INT_MIN, up, FACE_UP},
    };
    for (const Case& c : cases) {
        SetUp();
        myX = c.x;
        myY = c.y;
        fakeKit.padBits = c.direction.padBit;
        EXPECT_TRUE(HandleOwnInput());
        EXPECT_EQ(moving, 0) << c.x << "," << c.y;
        EXPECT_EQ(myDir, c.dir);
        EXPECT_EQ(myX, c.x);
        EXPECT_EQ(myY, c.y);
    }
}

TEST_F(OwnMovementTest, AHeldKeyWalksOneTileEveryEightFramesScrollingAgainstTheStep)
{
    for (const Direction& direction : {right, left, down, up}) {
        SetUp();
        connection = {};
        // Two open tiles, so both steps of the loop are allowed.
        const Tile start = findTile(direction, 2, false);
        placeOwnFigure(start);
        fakeKit.padBits = direction.padBit;

        for (int step = 0; step < 2; ++step) {
            for (int frame = 1; frame <= 8; ++frame) {
                // Input is read only when the figure is at rest, so the held key is taken again
                // only in the first frame of each step.
                EXPECT_EQ(runFrame(), frame == 1);
                // The scroll moves 8 pixels a frame against the step and returns to 0 when the
                // tile changes in frame 8. For a right step, frame 1 gives scrollX -8, frame 3
                // gives -24 and frame 7 gives -56.
                const int offset = frame < 8 ? -8 * frame : 0;
                EXPECT_EQ(scrollX, offset * direction.dx) << "step " << step << " frame " << frame;
                EXPECT_EQ(scrollY, offset * direction.dy) << "step " << step << " frame " << frame;
                const int tilesDone = frame < 8 ? step : step + 1;
                EXPECT_EQ(myX, start.x + tilesDone * direction.dx);
                EXPECT_EQ(myY, start.y + tilesDone * direction.dy);
                // The step's record goes out in its first frame, so the count reaches step + 1 at
                // frame 1 and stays there.
                EXPECT_EQ(connection.sent.size(), static_cast<std::size_t>(step + 1));
            }
        }
        // Each record went out in the first frame of its step and names the
        // tile the step leaves.
        ASSERT_EQ(connection.sent.size(), 2u);
        for (int step = 0; step < 2; ++step) {
            EXPECT_EQ(connection.sent[step].x, start.x + step * direction.dx);
            EXPECT_EQ(connection.sent[step].y, start.y + step * direction.dy);
            EXPECT_EQ(connection.sent[step].dir, myDir);
            EXPECT_EQ(connection.sent[step].type, myRecord.type);
            EXPECT_EQ(connection.sent[step].text[0], '\0');
        }
    }
}

TEST_F(OwnMovementTest, TabIsNotReadDuringAStepAndTakenInTheFrameAfter)
{
    placeOwnFigure(findTile(right, 1, false));
    fakeKit.padBits = KIT_PAD_RIGHT;
    // Frame 1 starts a right step.
    runFrame();
    fakeKit.padBits = 0;
    fakeKit.keysDown = {KIT_KEY_TAB};
    const std::size_t tabReadsBefore = fakeKit.callsNamed("KitKeyDown").size();

    // Frames 2 to 8 finish that step; an unchanged KitKeyDown count shows Tab was never polled
    // during it.
    for (int frame = 2; frame <= 8; ++frame) {
        runFrame();
    }
    EXPECT_EQ(fakeKit.callsNamed("KitKeyDown").size(), tabReadsBefore);
    EXPECT_EQ(attackState, 0);
    EXPECT_EQ(connection.sent.size(), 1u);

    // The ninth frame finds the figure at rest. It reads Tab, sends one attack, reaches attack
    // state 2 through the drawing and plays the sound once.
    runFrame();
    ASSERT_EQ(connection.sent.size(), 2u);
    EXPECT_EQ(connection.sent[1].type, MSG_ATTACK);
    EXPECT_EQ(attackState, 2);
    EXPECT_EQ(fakeKit.callsNamed("KitPlaySound"),
              std::vector<std::string>{"KitPlaySound(" + std::to_string(attackSound) + ",1,1)"});
}

TEST_F(OwnMovementTest, AHeldTabAttacksOnceEveryThirtyThreeFrames)
{
    placeOwnFigure(findTile(right, 0, false));
    // The facing is set by hand; with no pad bit held it goes out unchanged in every attack.
    myDir = FACE_LEFT;
    fakeKit.keysDown = {KIT_KEY_TAB};
    std::vector<int> attackFrames;
    for (int frame = 0; frame < 100; ++frame) {
        const std::size_t before = connection.sent.size();
        runFrame();
        if (connection.sent.size() > before) {
            attackFrames.push_back(frame);
        }
    }
    // Holding Tab attacks in frame 0 and then once every 33 frames.
    EXPECT_EQ(attackFrames, (std::vector<int>{0, 33, 66, 99}));
    EXPECT_EQ(fakeKit.callsNamed("KitPlaySound").size(), 4u);
    for (const Player& record : connection.sent) {
        EXPECT_EQ(record.type, MSG_ATTACK);
        EXPECT_EQ(record.dir, FACE_LEFT);
    }
}

TEST_F(OwnMovementTest, AStepEndsTheAttackPose)
{
    placeOwnFigure(findTile(down, 1, false));
    fakeKit.keysDown = {KIT_KEY_TAB};
    // Tab in the first frame leaves the attack pose at 2.
    runFrame();
    EXPECT_EQ(attackState, 2);
    fakeKit.keysDown.clear();
    fakeKit.padBits = KIT_PAD_DOWN;
    // A step taken in the next frame drops the pose back to 0.
    runFrame();
    EXPECT_EQ(attackState, 0);
    EXPECT_EQ(moving, 1);
}

TEST_F(OwnMovementTest, AFailedSendIsSentOnceMoreAndLoggedOnce)
{
    struct Case {
        int failures;
        std::size_t sends;
        std::vector<std::string> logged;
    };
    // One failure gives a single resend. Two failures still give only two sends and one log line,
    // so a record is retried at most once.
    const Case cases[] = {
        {0, 1, {}},
        {1, 2, {"送れなかった"}},
        {2, 2, {"送れなかった"}},
    };
    for (const Case& c : cases) {
        SetUp();
        connection = {};
        connection.failuresLeft = c.failures;
        placeOwnFigure(findTile(up, 1, false));
        fakeKit.padBits = KIT_PAD_UP;
        runFrame();
        ASSERT_EQ(connection.sent.size(), c.sends) << c.failures << " failures";
        for (const Player& record : connection.sent) {
            // The resend carries the same bytes as the first try.
            EXPECT_EQ(std::memcmp(&record, &connection.sent[0], sizeof record), 0);
        }
        EXPECT_EQ(loggedLines(), c.logged);
        EXPECT_EQ(moving, 1) << "the figure walks on";
    }
}

TEST_F(OwnMovementTest, TheOwnRespawnEndsAStepAndItsScroll)
{
    const Tile start = findTile(right, 1, false);
    placeOwnFigure(start);
    // The id must match the death record's, so DispatchRecord treats the death as the own
    // figure's.
    myRecord.id = 7;
    fakeKit.padBits = KIT_PAD_RIGHT;
    for (int frame = 0; frame < 3; ++frame) {
        runFrame();
    }
    // Three frames of the step at 8 pixels each.
    EXPECT_EQ(scrollX, -24);

    Player death{};
    death.id = 7;
    death.type = MSG_DEATH;
    death.x = 20;
    death.y = 21;
    unsigned char record[RECORD_SIZE];
    std::memcpy(record, &death, sizeof death);
    DispatchRecord(record);
    fakeKit.padBits = 0;
    // For all eight frames after the death the scroll stays 0 and the figure stays on the respawn
    // tile, so the interrupted step never finishes.
    for (int frame = 0; frame < 8; ++frame) {
        runFrame();
        EXPECT_EQ(scrollX, 0);
        EXPECT_EQ(scrollY, 0);
        EXPECT_EQ(myX, 20);
        EXPECT_EQ(myY, 21);
    }
}

}  // namespace
