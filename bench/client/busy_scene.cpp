/*
 * Builds and drives the crowded scene in the client's shared globals for the frame benchmark.
 * LoadGameSheets fills the handle tables first, SetUpBusyScene writes the own figure, every player
 * and non-player slot, the message log and the chat entry, and StirScene runs once a frame before
 * drawing. StirScene toggles glide targets, starts attacks on some slots, and begins the next own
 * step once the last one has ended, counting steps in stepsTaken.
 */
#include "bench/client/busy_scene.h"

#include <cstdio>

#include "client/chat_log.h"
#include "client/client_state.h"
#include "client/figures.h"
#include "client/kit/kit.h"
#include "client/own_movement.h"

namespace {

// The own figure walks a square of this many tiles a side from its start
// tile, right, down, left and up; the figures stand where every corner of
// the walk still sees them.
constexpr int START_X = 20;
constexpr int START_Y = 20;
constexpr int WALK_SIDE = 2;
constexpr int IN_VIEW_COLUMNS = 10;  // start column - 3 to start column + 6
constexpr int IN_VIEW_ROWS = 7;      // start row - 1 to start row + 5
constexpr int RETARGET_FRAMES = 90;
constexpr int ATTACK_FRAMES = 40;

struct Step {
    int dx;
    int dy;
    int dir;
};

// Indexed by stepsTaken / WALK_SIDE % 4: steps 0 and 1 go right, 2 and 3 down, 4 and 5 left, 6 and
// 7 up, so the figure is back on its start tile after eight steps.
constexpr Step walk[] = {
    {1, 0, FACE_RIGHT},
    {0, 1, FACE_DOWN},
    {-1, 0, FACE_LEFT},
    {0, -1, FACE_UP},
};

int stepsTaken = 0;

constexpr const char* logLines[] = {
    "接続しました", "ログインしました", "LIST受信", "ログインしてきました", "こんにちは、みなさん",
    "攻撃を受けた！", "north gate at 12,4", "誰か死にました", "あなたは死にました", "ログアウトしました",
};

void placeFigure(Chara& figure, int id, int index)
{
    // The cell is always a multiple of 7 below 70, so placements repeat every ten indices. For
    // index 3 the cell is 21, which gives target tile (18, 21) and life 111 % 101 = 10.
    const int cell = index * 7 % (IN_VIEW_COLUMNS * IN_VIEW_ROWS);
    figure.id = id;
    figure.life = index * 37 % 101;
    figure.targetX = START_X - 3 + cell % IN_VIEW_COLUMNS;
    figure.targetY = START_Y - 1 + cell / IN_VIEW_COLUMNS;
    // Every third index is offset by 0 and the others by 0.3 or 0.6 of a tile, so those figures
    // start away from their target and glide.
    figure.posX = figure.targetX + (index % 3) * 0.3;
    figure.posY = figure.targetY;
    figure.dir = index % 4 * 3;
    figure.attackFrame = 0;
    figure.used = 1;
}

// A figure's glide target moves one tile along its row and back.
void retarget(Chara& figure, int index, int frame)
{
    if ((frame + index * 3) % RETARGET_FRAMES != 0) {
        return;
    }
    // This recomputes the column that placeFigure gave, so index 3 toggles between 18 and 19.
    const int home = START_X - 3 + index * 7 % (IN_VIEW_COLUMNS * IN_VIEW_ROWS) % IN_VIEW_COLUMNS;
    figure.targetX = figure.targetX == home ? home + 1 : home;
    figure.dir = figure.targetX == home ? FACE_LEFT : FACE_RIGHT;
}

void stirTable(Chara (&slots)[SLOT_COUNT], int frame)
{
    for (int i = 0; i < SLOT_COUNT; ++i) {
        retarget(slots[i], i, frame);
        // Only slots 0, 5, 10 and so on attack, and only from rest, at most once every
        // ATTACK_FRAMES frames.
        if (i % 5 == 0 && slots[i].attackFrame == 0 && (frame + i) % ATTACK_FRAMES == 0) {
            slots[i].attackFrame = 1;
        }
    }
}

}  // namespace

bool LoadGameSheets()
{
    struct Sheet {
        const char* name;
        int count;
        int across;
        int down;
        int* handles;
    };
    const Sheet sheets[] = {
        {"map1.png", 480, 30, 16, mapTiles},
        {"chara1.png", 12, 3, 4, charaFrames},
        {"ken.png", 4, 4, 1, swordFrames},
    };
    // The key is set before any sheet loads.
    KitSetColourKey(0, 0, 0);
    for (const Sheet& sheet : sheets) {
        char path[512];
        std::snprintf(path, sizeof path, "%s/%s", WAYS_ASSETS_DIR, sheet.name);
        // Each count equals across times down. The first failure returns false and leaves the
        // earlier sheets loaded.
        if (KitLoadTiles(path, sheet.count, sheet.across, sheet.down, TILE_PIXELS, TILE_PIXELS, sheet.handles, 0) !=
            0) {
            std::fprintf(stderr, "cannot load %s\n", path);
            return false;
        }
    }
    return true;
}

void SetUpBusyScene()
{
    myX = START_X;
    myY = START_Y;
    myDir = FACE_DOWN;
    myLife = 100;
    myRecord.id = 1;
    for (int i = 0; i < SLOT_COUNT; ++i) {
        placeFigure(playerSlots[i], 100 + i, i);
        placeFigure(npcSlots[i], i, SLOT_COUNT + i);
    }
    for (int i = 0; i < CHAT_LOG_LINES; ++i) {
        // The ten lines cycle, so a log of any length fills.
        AddChatLine(logLines[i % (sizeof logLines / sizeof logLines[0])]);
    }
    // chatInput has to exist before its text is set.
    CreateChatInput();
    KitSetInputLineText("また明日", chatInput);
}

void StirScene(int frame)
{
    stirTable(playerSlots, frame);
    stirTable(npcSlots, frame);
    if (moving == 0) {
        const Step& step = walk[stepsTaken / WALK_SIDE % 4];
        ++stepsTaken;
        stepDx = step.dx;
        stepDy = step.dy;
        myDir = step.dir;
        moving = 1;
        stepCount = 0;
    }
}
