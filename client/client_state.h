#pragma once

#include "shared/player.h"

// The client-wide state: one instance for the whole program, with the values
// it holds when the program starts.

constexpr int MAP_TILE_HANDLES = 1000;
constexpr int CHARA_FRAME_HANDLES = 100;
constexpr int SWORD_FRAME_HANDLES = 10;

extern int myX;            // own tile column (2 until start-up picks the start tile)
extern int myY;            // own tile row
extern int myLife;         // own life number, 100 until the first MSG_LOGIN
extern int myDir;          // own facing
extern int walkFrame;      // walk-animation column 0 to 2, shared by every figure
extern int frameCounter;   // 0 to 10, advanced once per frame after the present
extern int attackState;    // own attack state 0 to 3
extern int moving;         // 1 while an own step is under way
extern int stepDx;         // direction of the own step, -1, 0 or +1
extern int stepDy;
extern int stepCount;      // frames of the current own step, 0 to 8
extern int mouseX;         // pointer position in drawing-area pixels
extern int mouseY;
extern Player myRecord;    // the own record, all zero at start; its id is the own id
extern int mapTiles[MAP_TILE_HANDLES];
extern int charaFrames[CHARA_FRAME_HANDLES];
extern int swordFrames[SWORD_FRAME_HANDLES];
extern int attackSound;

// Puts every value above back to its value at program start (for tests that
// run the client's steps more than once in one process).
void ResetClientState();
