#include "client/own_movement.h"

#include <cmath>
#include <cstdint>

#include "client/figures.h"
#include "client/kit/kit.h"
#include "shared/world_map.h"

namespace {

struct DirectionKey {
    int bit;
    int dx;
    int dy;
    std::int32_t type;
    std::int32_t dir;
};

// Tested in this order, each set bit overwriting the one before, so up wins
// over down, down over left and left over right: a step is never diagonal.
constexpr DirectionKey directionKeys[] = {
    {KIT_PAD_RIGHT, 1, 0, MSG_RIGHT, FACE_RIGHT},
    {KIT_PAD_LEFT, -1, 0, MSG_LEFT, FACE_LEFT},
    {KIT_PAD_DOWN, 0, 1, MSG_DOWN, FACE_DOWN},
    {KIT_PAD_UP, 0, -1, MSG_UP, FACE_UP},
};

// Rest window of a glide on each axis, and the length factor of a glide step.
constexpr double GLIDE_STEP = 0.1;
// Degrees to radians, a little above pi/180.
constexpr double DEGREES_TO_RADIANS = 0.017453293;
// Radians to degrees, a little below 180/pi, so that an exact diagonal
// truncates to 44 degrees off the vertical.
constexpr double RADIANS_TO_DEGREES = 57.29577951;
// Stands in for an infinite slope on a level offset; held at extended
// precision, the product rounded to double before the arc tangent.
constexpr long double LEVEL_SLOPE = 1000000.0L + 0x31Cp-44L;

void glide(Chara& figure)
{
    const double targetX = figure.targetX;
    const double targetY = figure.targetY;
    if (figure.posX > targetX + GLIDE_STEP || figure.posX < targetX) {
        const int angle = DirectionAngle(targetX, targetY, figure.posX, figure.posY);
        figure.posX = figure.posX + std::cos(angle * DEGREES_TO_RADIANS) * GLIDE_STEP;
    }
    if (figure.posY > targetY + GLIDE_STEP || figure.posY < targetY) {
        const int angle = DirectionAngle(targetX, targetY, figure.posX, figure.posY);
        figure.posY = figure.posY - std::sin(angle * DEGREES_TO_RADIANS) * GLIDE_STEP;
    }
}

}  // namespace

bool HandleOwnInput()
{
    const int bits = KitReadPad(KIT_INPUT_KEY_PAD1);
    bool keyTaken = false;
    if (moving != 0) {
        return keyTaken;
    }

    for (const DirectionKey& key : directionKeys) {
        if ((bits & key.bit) != 0) {
            stepDx = key.dx;
            stepDy = key.dy;
            myRecord.type = key.type;
            myRecord.dir = key.dir;
            myDir = key.dir;
            moving = 1;
            keyTaken = true;
        }
    }

    if (KitKeyDown(KIT_KEY_TAB) != 0 && attackState == 0 && moving == 0) {
        attackState = 1;
        myRecord.type = MSG_ATTACK;
        myRecord.dir = myDir;
        KitPlaySound(attackSound, KIT_PLAY_BACKGROUND, 1);
    }

    if (moving == 1) {
        // Widened, since a record may have set any own tile.
        const long long column = static_cast<long long>(myX) + stepDx;
        const long long row = static_cast<long long>(myY) + stepDy;
        if (isWalkableOnMap(column, row)) {
            stepCount = 0;
        } else {
            moving = 0;
        }
    }
    return keyTaken;
}

void AdvanceOwnStep(int& scrollX, int& scrollY)
{
    if (moving != 1) {
        // Also ends the scroll of a step that the own respawn cut short.
        scrollX = 0;
        scrollY = 0;
        return;
    }
    attackState = 0;
    ++stepCount;
    if (stepCount == STEP_FRAMES) {
        moving = 0;
        myX += stepDx;
        myY += stepDy;
        scrollX = 0;
        scrollY = 0;
    } else {
        scrollX = -((stepDx * TILE_PIXELS * stepCount) / STEP_FRAMES);
        scrollY = -((stepDy * TILE_PIXELS * stepCount) / STEP_FRAMES);
    }
}

void InterpolateFigures()
{
    for (Chara& figure : playerSlots) {
        if (figure.used != 0) {
            glide(figure);
        }
    }
    for (Chara& figure : npcSlots) {
        if (figure.used != 0) {
            glide(figure);
        }
    }
}

int DirectionAngle(double targetX, double targetY, double posX, double posY)
{
    const double dx = posX - targetX;
    const double dy = posY - targetY;
    double degrees;
    if (dy != 0) {
        degrees = std::atan(dx / dy) * RADIANS_TO_DEGREES;
    } else {
        degrees = std::atan(static_cast<double>(dx * LEVEL_SLOPE)) * RADIANS_TO_DEGREES;
    }
    // Truncated to a 64-bit integer, of which the low 32 bits count.
    const int offVertical = static_cast<int>(static_cast<std::int64_t>(degrees));
    return posY >= targetY ? offVertical + 90 : offVertical + 270;
}
