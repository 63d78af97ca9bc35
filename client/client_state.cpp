/*
 * Defines the client-wide globals declared in the header with their start values, and
 * ResetClientState writes the same values back, so a start value changed here must be changed in
 * both places.
 */
#include "client/client_state.h"

#include <cstring>

int myX = 2;
int myY = 2;
int myLife = 100;
int myDir = FACE_DOWN;
int walkFrame = 0;
int frameCounter = 0;
int attackState = 0;
int moving = 0;
int stepDx = 0;
int stepDy = 0;
int stepCount = 0;
int mouseX = 0;
int mouseY = 0;
Player myRecord = {};
int mapTiles[MAP_TILE_HANDLES] = {};
int charaFrames[CHARA_FRAME_HANDLES] = {};
int swordFrames[SWORD_FRAME_HANDLES] = {};
int attackSound = 0;

void ResetClientState()
{
    myX = 2;
    myY = 2;
    myLife = 100;
    myDir = FACE_DOWN;
    walkFrame = 0;
    frameCounter = 0;
    attackState = 0;
    moving = 0;
    stepDx = 0;
    stepDy = 0;
    stepCount = 0;
    mouseX = 0;
    mouseY = 0;
    // memset zeroes the whole record, padding included, which matches its zero initialiser above.
    std::memset(&myRecord, 0, sizeof myRecord);
    std::memset(mapTiles, 0, sizeof mapTiles);
    std::memset(charaFrames, 0, sizeof charaFrames);
    std::memset(swordFrames, 0, sizeof swordFrames);
    attackSound = 0;
}
