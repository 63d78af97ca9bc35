#include "client/world_drawing.h"

#include <cstdio>
#include <limits>

#include "client/client_state.h"
#include "client/figures.h"
#include "client/kit/kit.h"
#include "client/own_movement.h"
#include "shared/world_map.h"

namespace {

// The own tile is view column 5 and view row 3 of a 12 by 9 tile view.
constexpr int VIEW_OWN_COLUMN = 5;
constexpr int VIEW_OWN_ROW = 3;
constexpr int CHARA_PICTURES = 12;
constexpr int LAST_WALK_FRAME = 2;
constexpr int CURSOR_GREY = 100;

// Numbers of the failure boxes, one per kind of draw.
enum DrawError {
    DRAWN = 0,
    MAP_TILE,
    OTHER_POSE_PICTURE,
    OTHER_SWORD,
    OTHER_PICTURE,
    OTHER_LABEL_SHADOW,
    OTHER_LABEL,
    OWN_POSE_PICTURE,
    OWN_SWORD,
    OWN_PICTURE,
    OWN_LABEL_SHADOW,
    OWN_LABEL,
};

// How a figure in the attack pose is drawn: its picture half a tile towards
// its facing, its sword twice as far, on the tile it faces.
struct Pose {
    int dx;
    int dy;
    int swordFrame;  // 0 up, 1 right, 2 left, 3 down
};

Pose poseFor(int dir)
{
    switch (dir) {
    case FACE_DOWN:
        return {0, 32, 3};
    case FACE_LEFT:
        return {-32, 0, 2};
    case FACE_RIGHT:
        return {32, 0, 1};
    case FACE_UP:
        return {0, -32, 0};
    default:
        return {0, 0, 0};
    }
}

// The figure picture for a facing in the current walk column; a facing that
// names none of the 12 pictures shows the figure facing down.
int charaPicture(int dir)
{
    if (dir < 0 || dir > CHARA_PICTURES - 1 - walkFrame) {
        return charaFrames[walkFrame];
    }
    return charaFrames[dir + walkFrame];
}

// Truncates a screen coordinate toward zero; one far outside the window,
// from a position a peer sent, is held at the int limits.
int screenPoint(double value)
{
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    if (!(value > lowest)) {
        return std::numeric_limits<int>::min();
    }
    if (!(value < highest)) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(value);
}

int failed(DrawError number)
{
    char text[64];
    std::snprintf(text, sizeof text, "画像が書き込みできません。グラフィックエラー%d", static_cast<int>(number));
    MessageBoxA(nullptr, text, "message", MB_ICONINFORMATION);
    return -1;
}

// The life number, right-aligned in three characters, black at the shadow
// point one pixel right and down, then white.
DrawError drawLabel(int x, int y, int shadowX, int shadowY, int life, DrawError shadowError, DrawError textError)
{
    char label[12];  // any int in "%3d" with its terminator
    std::snprintf(label, sizeof label, "%3d", life);
    if (KitDrawText(shadowX, shadowY, label, KitMakeColour(0, 0, 0), 0) == -1) {
        return shadowError;
    }
    if (KitDrawText(x, y, label, KitMakeColour(255, 255, 255), 0) == -1) {
        return textError;
    }
    return DRAWN;
}

// View columns -1 to 11 and rows -1 to 8 cover the window during any scroll;
// cells outside the map stay black from the clear.
DrawError drawMap(long long viewLeft, long long viewTop, int scrollX, int scrollY)
{
    for (int r = -1; r <= 8; ++r) {
        const long long row = viewTop + r;
        for (int c = -1; c <= 11; ++c) {
            const long long column = viewLeft + c;
            if (!isOnMap(column, row)) {
                continue;
            }
            const int tile = mapTiles[worldMap[row * MAP_WIDTH + column]];
            if (KitDrawImage(c * TILE_PIXELS + scrollX, r * TILE_PIXELS + scrollY, tile, 0) == -1) {
                return MAP_TILE;
            }
        }
    }
    return DRAWN;
}

// Each point of a figure is its floating base point plus a whole offset,
// converted once.
DrawError drawFigure(Chara& figure, long long viewLeft, long long viewTop, int scrollX, int scrollY)
{
    if (figure.used == 0) {
        return DRAWN;
    }
    if (figure.dir > CHARA_PICTURES - 1) {
        figure.dir = FACE_DOWN;
    }
    const double baseX = (figure.posX - static_cast<double>(viewLeft)) * TILE_PIXELS + scrollX;
    const double baseY = (figure.posY - static_cast<double>(viewTop)) * TILE_PIXELS + scrollY;
    const int picture = charaPicture(figure.dir);

    if (figure.attackFrame > 0) {
        const Pose pose = poseFor(figure.dir);
        if (KitDrawImage(screenPoint(baseX + pose.dx), screenPoint(baseY + pose.dy), picture, 1) == -1) {
            return OTHER_POSE_PICTURE;
        }
        if (KitDrawImage(screenPoint(baseX + 2 * pose.dx), screenPoint(baseY + 2 * pose.dy),
                         swordFrames[pose.swordFrame], 1) == -1) {
            return OTHER_SWORD;
        }
        ++figure.attackFrame;
        if (figure.attackFrame > STEP_FRAMES) {
            figure.attackFrame = 0;
        }
    } else if (KitDrawImage(screenPoint(baseX), screenPoint(baseY), picture, 1) == -1) {
        return OTHER_PICTURE;
    }

    return drawLabel(screenPoint(baseX), screenPoint(baseY), screenPoint(baseX + 1), screenPoint(baseY + 1),
                     figure.life, OTHER_LABEL_SHADOW, OTHER_LABEL);
}

DrawError drawFigures(Chara (&slots)[SLOT_COUNT], long long viewLeft, long long viewTop, int scrollX,
                      int scrollY)
{
    for (Chara& figure : slots) {
        const DrawError error = drawFigure(figure, viewLeft, viewTop, scrollX, scrollY);
        if (error != DRAWN) {
            return error;
        }
    }
    return DRAWN;
}

// The own figure stays on its fixed cell: the scroll never applies to it.
DrawError drawOwnFigure()
{
    const int picture = charaPicture(myDir);
    if ((attackState == 1 || attackState == 2) && moving == 0) {
        const Pose pose = poseFor(myDir);
        if (KitDrawImage(OWN_SCREEN_X + pose.dx, OWN_SCREEN_Y + pose.dy, picture, 1) == -1) {
            return OWN_POSE_PICTURE;
        }
        if (KitDrawImage(OWN_SCREEN_X + 2 * pose.dx, OWN_SCREEN_Y + 2 * pose.dy, swordFrames[pose.swordFrame], 1) ==
            -1) {
            return OWN_SWORD;
        }
    } else if (KitDrawImage(OWN_SCREEN_X, OWN_SCREEN_Y, picture, 1) == -1) {
        return OWN_PICTURE;
    }
    return drawLabel(OWN_SCREEN_X, OWN_SCREEN_Y, OWN_SCREEN_X + 1, OWN_SCREEN_Y + 1, myLife, OWN_LABEL_SHADOW,
                     OWN_LABEL);
}

// The walk column moves on once every 11 frames; the own attack pose ends
// there, and the attack key is free again once the walk column wraps.
void advanceAnimation()
{
    if (frameCounter == LAST_FRAME_COUNT) {
        ++walkFrame;
        if (attackState == 2) {
            attackState = 3;
        }
    }
    if (walkFrame > LAST_WALK_FRAME) {
        walkFrame = 0;
        if (attackState == 3) {
            attackState = 0;
        }
    }
}

}  // namespace

int DrawWorld(int scrollX, int scrollY)
{
    // Wide enough for any own tile a record may set.
    const long long viewLeft = static_cast<long long>(myX) - VIEW_OWN_COLUMN;
    const long long viewTop = static_cast<long long>(myY) - VIEW_OWN_ROW;

    DrawError error = drawMap(viewLeft, viewTop, scrollX, scrollY);
    if (error == DRAWN) {
        error = drawFigures(playerSlots, viewLeft, viewTop, scrollX, scrollY);
    }
    if (error == DRAWN) {
        error = drawFigures(npcSlots, viewLeft, viewTop, scrollX, scrollY);
    }
    if (error == DRAWN) {
        error = drawOwnFigure();
    }
    if (error != DRAWN) {
        return failed(error);
    }
    advanceAnimation();
    return 1;
}

ScreenCell ReadMouseCell()
{
    KitMousePosition(&mouseX, &mouseY);
    return {(mouseX / TILE_PIXELS) * TILE_PIXELS, (mouseY / TILE_PIXELS) * TILE_PIXELS};
}

void DrawCursorBox(ScreenCell cell)
{
    if (cell.x == OWN_SCREEN_X && cell.y == OWN_SCREEN_Y) {
        return;
    }
    KitDrawRect(cell.x, cell.y, cell.x + TILE_PIXELS, cell.y + TILE_PIXELS,
                KitMakeColour(CURSOR_GREY, CURSOR_GREY, CURSOR_GREY), 1);
}
