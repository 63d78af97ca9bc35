/*
 * Game rules over the record lists, all drawing from the program's shared rand() generator, so the
 * count and order of draws in each function decide what later draws return. Placement and ticks of
 * non-player characters check walkability on the world map. Attacks pick a target by tile and
 * facing, and a death respawns the target.
 */
#include "server/world_rules.h"

#include <cstdlib>

#include "shared/world_map.h"

namespace {

// A try on an unwalkable tile places nothing, so there can be fewer characters than tries and gaps
// in their npcId numbers.
constexpr int NPC_TRIES = 99;

// The facing after a taken step: the horizontal part of a diagonal wins.
std::int32_t facingAfterStep(int dx, int dy, std::int32_t facing)
{
    if (dx > 0) {
        return FACE_RIGHT;
    }
    if (dx < 0) {
        return FACE_LEFT;
    }
    if (dy > 0) {
        return FACE_DOWN;
    }
    if (dy < 0) {
        return FACE_UP;
    }
    return facing;
}

}  // namespace

std::int32_t wrappingAdd(std::int32_t value, std::int32_t delta)
{
    // Unsigned addition wraps modulo 2^32 and the conversion back is two's complement, so
    // INT32_MAX + 1 gives INT32_MIN without undefined behaviour.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(delta));
}

void placeNpcs(std::list<Player>& npcs)
{
    for (int attempt = 0; attempt < NPC_TRIES; ++attempt) {
        // rand() % 46 gives 0 to 45, and adding 2 gives 2 to 47. The column is always drawn before
        // the row.
        const int column = std::rand() % 46 + 2;
        const int row = std::rand() % 46 + 2;
        if (isWalkable(column, row)) {
            Player npc{};
            npc.npcId = attempt;
            npc.x = column;
            npc.y = row;
            npc.life = 0;
            npc.dir = FACE_DOWN;
            npcs.push_back(npc);
        }
    }
}

Tile loginStartTile(const std::function<std::int64_t()>& clock)
{
    std::srand(static_cast<unsigned>(clock()));
    return randomWalkableTile();
}

void resolveAttack(std::list<Player>& players, std::vector<Player>& hitEvents,
                   std::vector<Player>& deathEvents, const Player& attack)
{
    std::int32_t targetX = attack.x;
    std::int32_t targetY = attack.y;
    switch (attack.dir) {
    case FACE_DOWN:
        targetY = wrappingAdd(targetY, 1);
        break;
    case FACE_LEFT:
        targetX = wrappingAdd(targetX, -1);
        break;
    case FACE_RIGHT:
        targetX = wrappingAdd(targetX, 1);
        break;
    case FACE_UP:
        targetY = wrappingAdd(targetY, -1);
        break;
    default:
        // A facing that is not one of the four hits nobody.
        return;
    }
    for (Player& target : players) {
        if (target.x != targetX || target.y != targetY) {
            continue;
        }
        target.life -= 1;
        if (target.life < 0) {
            target.life = 0;
            const Tile respawn = randomWalkableTile();
            target.x = respawn.x;
            target.y = respawn.y;
            // The death is pushed before the hit, and both carry the respawned tile with life 0.
            deathEvents.push_back(target);
        }
        hitEvents.push_back(target);
        return;
    }
}

void moveNpcs(std::list<Player>& npcs, std::vector<Player>& npcMoveEvents)
{
    for (Player& npc : npcs) {
        // A resting character uses one draw and skips the two step draws, so the number of draws
        // in a tick varies.
        if (std::rand() % 2 != 0) {
            continue;
        }
        const int dx = std::rand() % 3 - 1;
        const int dy = std::rand() % 3 - 1;
        // dx = dy = 0 can pass this check, so an unmoved character with its facing unchanged still
        // produces an event.
        if (!isWalkable(npc.x + dx, npc.y + dy)) {
            continue;
        }
        npc.x += dx;
        npc.y += dy;
        npc.dir = facingAfterStep(dx, dy, npc.dir);
        npcMoveEvents.push_back(npc);
    }
}
