#include "watcher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "shared/world_map.h"

namespace {

// Login and respawn tiles: walkable, in rows 2 to 41.
bool startTile(std::int32_t column, std::int32_t row)
{
    return isWalkableOnMap(column, row) && row >= 2 && row <= 41;
}

bool facing(std::int32_t dir)
{
    return dir == FACE_DOWN || dir == FACE_LEFT || dir == FACE_RIGHT || dir == FACE_UP;
}

std::string describe(const Player& record)
{
    char line[128];
    std::snprintf(line, sizeof line, "type %d id %d npcId %d x %d y %d life %d dir %d", record.type, record.id,
                  record.npcId, record.x, record.y, record.life, record.dir);
    return line;
}

std::string textOf(const Player& record)
{
    return std::string(record.text, sizeof record.text);
}

}  // namespace

Watcher::Watcher(std::uint16_t port, const std::vector<std::int32_t>& already) : client(port)
{
    const std::optional<Player> login = client.receive();
    if (!login || login->type != MSG_LOGIN || login->id <= 0 || !startTile(login->x, login->y) ||
        login->life != 0 || login->dir != FACE_DOWN) {
        ADD_FAILURE() << "first record is not a sound login: " << (login ? describe(*login) : "none");
        return;
    }
    id = login->id;
    everSeen.insert(id);
    for (const std::int32_t expected : already) {
        const std::optional<Player> listed = client.receive();
        if (!listed || listed->type != MSG_LIST || listed->id != expected || !isWalkableOnMap(listed->x, listed->y) ||
            listed->life != 0) {
            ADD_FAILURE() << "expected the list record of " << expected << ", got "
                          << (listed ? describe(*listed) : "none");
            return;
        }
        others.insert(expected);
        everSeen.insert(expected);
    }
    chat();
    if (!awaitEchoes()) {
        ADD_FAILURE() << "the first chat line did not come back";
    }
    EXPECT_GT(npcs, 0u) << "the login sequence ends with the non-player characters";
}

void Watcher::pump()
{
    for (const Player& record : client.drain()) {
        check(record);
    }
}

bool Watcher::pumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; ++waited) {
        pump();
        if (done()) {
            return true;
        }
        usleep(1000);
    }
    return false;
}

void Watcher::chat()
{
    Player line = record(MSG_CHAT);
    line.id = id;
    std::snprintf(line.text, sizeof line.text, "watcher %d line %zu", id, sentChats.size());
    sentChats.push_back(textOf(line));
    client.send(line);
}

bool Watcher::awaitEchoes()
{
    return pumpUntil([this] { return allEchoesBack(); });
}

bool Watcher::known(std::int32_t player) const
{
    return everSeen.count(player) != 0;
}

void Watcher::check(const Player& record)
{
    if (!inWorld) {
        if (record.type == MSG_NPC) {
            if (record.npcId <= lastNpcId || record.npcId > 98 || !isWalkableOnMap(record.x, record.y) ||
                record.life != 0 || !facing(record.dir)) {
                ADD_FAILURE() << "bad or out-of-order character record: " << describe(record);
            }
            lastNpcId = record.npcId;
            ++npcs;
            return;
        }
        inWorld = true;
    }
    switch (record.type) {
    case MSG_LOGIN:
        if (record.id <= 0 || record.id == id || !others.insert(record.id).second || !startTile(record.x, record.y) ||
            record.life != 0 || record.dir != FACE_DOWN) {
            ADD_FAILURE() << "bad login of another player: " << describe(record);
        }
        everSeen.insert(record.id);
        joined.push_back(record.id);
        return;
    case MSG_LOGOUT:
        if (others.erase(record.id) != 1) {
            ADD_FAILURE() << "logout of a player not connected: " << describe(record);
        }
        left.push_back(record.id);
        return;
    case MSG_NPC_MOVE:
        if (record.npcId < 0 || record.npcId > 98 || !isWalkableOnMap(record.x, record.y) || record.life != 0 ||
            !facing(record.dir) || record.text[0] != '\0') {
            ADD_FAILURE() << "bad character move: " << describe(record);
        }
        return;
    case MSG_MOVE:
        // A step takes the tile its sender named, whatever it was.
        if (!known(record.id) || record.text[0] != '\0') {
            ADD_FAILURE() << "bad move: " << describe(record);
        }
        return;
    case MSG_CHAT_TEXT:
        if (!known(record.id)) {
            ADD_FAILURE() << "chat line of nobody: " << describe(record);
            return;
        }
        chats[record.id].push_back(textOf(record));
        if (record.id == id) {
            if (echoed >= sentChats.size() || textOf(record) != sentChats[echoed]) {
                ADD_FAILURE() << "own chat line " << echoed << " came back changed or unasked";
            }
            ++echoed;
        }
        return;
    case MSG_ATTACKING:
        if (!known(record.id)) {
            ADD_FAILURE() << "attack of nobody: " << describe(record);
        }
        return;
    case MSG_HIT:
    case MSG_DEATH:
        // Every hit kills: life 0 and a respawn tile.
        if (!known(record.id) || record.life != 0 || !startTile(record.x, record.y)) {
            ADD_FAILURE() << "bad hit or death: " << describe(record);
        }
        return;
    default:
        ADD_FAILURE() << "record out of place or misaligned: " << describe(record);
        return;
    }
}
