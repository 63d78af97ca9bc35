#pragma once

#include <cstdint>

// One other player or non-player character as the client shows it.
struct Chara {
    std::int32_t id;           // player id, or npcId
    std::int32_t life;
    std::int32_t targetX;      // tile the server last reported
    std::int32_t targetY;
    double posX;               // drawn position, in tiles
    double posY;
    std::int32_t dir;
    std::int32_t attackFrame;  // 0 no pose; 1 to 8 while the attack pose shows
    std::int32_t used;         // nonzero while the slot holds a figure
};

constexpr int SLOT_COUNT = 99;

extern Chara playerSlots[SLOT_COUNT];
extern Chara npcSlots[SLOT_COUNT];

// Acts on the 128-byte record in ioBuf by its message code.
void DispatchRecord(const unsigned char* ioBuf);

// Back to all-free, zeroed tables (tests).
void ResetFigureTables();
