#pragma once

#include <cstring>

#include "client/chat_log.h"
#include "client/client_state.h"
#include "shared/player.h"

// The own figure's steps and attacks, and the glide of every other figure.
// All speeds are per frame: a step takes 8 frames, a glide moves 0.1 tile.

constexpr int TILE_PIXELS = 64;
constexpr int STEP_FRAMES = 8;

// Reads the direction keys and Tab. With no step under way, the last set
// direction bit in the order right, left, down, up turns the figure and starts
// a step, which the walkable test may refuse at once; with no direction bit,
// Tab starts an attack when the attack state is idle. True when a direction
// key was taken in this frame, refused or not.
bool HandleOwnInput();

// Advances the step under way by one frame. The map scrolls against the step
// by 8 pixels a frame; in the eighth frame the own tile moves on and the
// offsets return to 0. With no step under way the offsets are 0.
void AdvanceOwnStep(int& scrollX, int& scrollY);

// One glide step of every used slot of playerSlots, then of npcSlots, towards
// its reported tile.
void InterpolateFigures();

// The heading from (posX, posY) towards (targetX, targetY) in whole degrees,
// counter-clockwise from +x with y counted upwards, the angle off the vertical
// truncated towards the vertical: 1 to 179 or 181 to 359, or 90 on the spot.
int DirectionAngle(double targetX, double targetY, double posX, double posY);

// Sends myRecord through ioBuf when a step was accepted or an attack taken in
// this frame: the record names the tile the figure stands on (for a step, the
// tile it leaves). A failed send is tried once more and logged. Any type with
// bool Send(const void*, int) serves as the connection.
template <typename Connection>
void SendOwnRecord(Connection& connection, bool keyTaken, unsigned char* ioBuf)
{
    const bool stepAccepted = keyTaken && moving != 0;
    if (!stepAccepted && attackState != 1) {
        return;
    }
    if (attackState != 0) {
        attackState = 2;
    }
    myRecord.x = myX;
    myRecord.y = myY;
    myRecord.text[0] = '\0';
    std::memcpy(ioBuf, &myRecord, RECORD_SIZE);
    if (!connection.Send(ioBuf, static_cast<int>(RECORD_SIZE))) {
        connection.Send(ioBuf, static_cast<int>(RECORD_SIZE));
        AddChatLine("送れなかった");
    }
}
