/*
 * Judges each record the server sends on its own: fieldsInRange picks a rule by the record's type
 * code, and the character codes share isSoundNpc. Any code not listed is rejected. describeRecord
 * flattens the numbers onto one line for a failure message.
 */
#include "support/record_checks.h"

#include <cstdio>

#include "shared/world_map.h"

namespace {

// Characters are numbered by their placement try, of which there are 99.
constexpr std::int32_t LAST_NPC_ID = 98;

bool isFacing(std::int32_t dir)
{
    return dir == FACE_DOWN || dir == FACE_LEFT || dir == FACE_RIGHT || dir == FACE_UP;
}

// A character record needs an npcId from 0 to LAST_NPC_ID, a walkable tile, life 0 and one of the
// four facings, so npcId 99 or life 3 fails.
bool isSoundNpc(const Player& record)
{
    return record.npcId >= 0 && record.npcId <= LAST_NPC_ID && isWalkableOnMap(record.x, record.y) &&
           record.life == 0 && isFacing(record.dir);
}

}  // namespace

bool isStartTile(std::int32_t column, std::int32_t row)
{
    return isWalkableOnMap(column, row) && row >= 2 && row <= 41;
}

bool fieldsInRange(const Player& record)
{
    switch (record.type) {
    case MSG_NPC:
        return isSoundNpc(record);
    case MSG_NPC_MOVE:
        // A character's move keeps the rule for its placement, and its text must also be empty.
        return isSoundNpc(record) && record.text[0] == '\0';
    case MSG_LOGIN:
        return record.id > 0 && isStartTile(record.x, record.y) && record.life == 0 && record.dir == FACE_DOWN;
    case MSG_LIST:
        return record.id > 0 && isWalkableOnMap(record.x, record.y) && record.life == 0;
    case MSG_MOVE:
        // A step takes the tile its sender named, whatever it was.
        return record.id > 0 && record.text[0] == '\0';
    case MSG_HIT:
    case MSG_DEATH:
        // Every hit kills: life 0 and a respawn tile.
        return record.id > 0 && record.life == 0 && isStartTile(record.x, record.y);
    case MSG_LOGOUT:
    case MSG_CHAT_TEXT:
    case MSG_ATTACKING:
        return record.id > 0;
    default:
        return false;
    }
}

std::string describeRecord(const Player& record)
{
    char line[128];
    std::snprintf(line, sizeof line, "type %d id %d npcId %d x %d y %d life %d dir %d", record.type, record.id,
                  record.npcId, record.x, record.y, record.life, record.dir);
    return line;
}
