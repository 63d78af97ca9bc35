#pragma once

// Drawing of the play area: the map around the own tile, the other players,
// the non-player characters and the own figure, each with its life label,
// and the grey box over the screen cell under the mouse pointer.

// Top-left corner of the own figure's cell, fixed on the screen.
constexpr int OWN_SCREEN_X = 320;
constexpr int OWN_SCREEN_Y = 192;

// frameCounter runs 0 to this value and back to 0; the walk frame moves on
// in the frame that reads it.
constexpr int LAST_FRAME_COUNT = 10;

// Draws this frame's world with the map and other figures shifted by the
// scroll offsets, then advances the shared walk frame and the own attack
// state. 1, or -1 after a failed draw, whose numbered box it has shown.
int DrawWorld(int scrollX, int scrollY);

// Top-left corner of a 64 by 64 cell on the window's fixed grid.
struct ScreenCell {
    int x;
    int y;
};

// Reads the pointer into mouseX and mouseY and gives the cell under it.
ScreenCell ReadMouseCell();

// Covers the cell with an opaque grey box, unless it is the own figure's.
void DrawCursorBox(ScreenCell cell);
