/*
 * Connects one TestClient and checks every record the server sends it. The constructor reads the
 * login sequence strictly in order; after that, pump drains whatever has arrived and passes each
 * record to check, which keeps others, everSeen, joined, left and chats up to date. chat records
 * each sent text in sentChats, and check advances echoed as those texts come back, so awaitEchoes
 * is how the tests wait until the server has handled everything sent before it.
 */
#include "watcher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "support/record_checks.h"
#include "support/waiting.h"

namespace {

std::string textOf(const Player& record)
{
    // Takes the whole fixed-size buffer, bytes after the terminator included, so comparisons are
    // byte for byte.
    return std::string(record.text, sizeof record.text);
}

}  // namespace

Watcher::Watcher(std::uint16_t port, const std::vector<std::int32_t>& already) : client(port)
{
    const std::optional<Player> login = client.receive();
    if (!login || login->type != MSG_LOGIN || !fieldsInRange(*login)) {
        ADD_FAILURE() << "first record is not a sound login: " << (login ? describeRecord(*login) : "none");
        // On failure id stays 0 and others holds only the list records read so far.
        return;
    }
    id = login->id;
    everSeen.insert(id);
    for (const std::int32_t expected : already) {
        const std::optional<Player> listed = client.receive();
        if (!listed || listed->type != MSG_LIST || listed->id != expected || !fieldsInRange(*listed)) {
            ADD_FAILURE() << "expected the list record of " << expected << ", got "
                          << (listed ? describeRecord(*listed) : "none");
            return;
        }
        others.insert(expected);
        everSeen.insert(expected);
    }
    // The echo of this chat line marks the end of the login sequence: awaitEchoes pumps through
    // the MSG_NPC records sent before it, so npcs is counted by the check below.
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
    // Polls once a millisecond; the timeout is turned from milliseconds into seconds.
    return eventually(
        [&] {
            pump();
            return done();
        },
        timeoutMs / 1000.0, 0.001);
}

void Watcher::chat()
{
    Player line = record(MSG_CHAT);
    line.id = id;
    // Numbering by sentChats.size() makes each line distinct, so a reordered or repeated echo
    // fails.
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
    // Until the first record that is not MSG_NPC, character records are only counted; after it the
    // login phase is over for good, and a later MSG_NPC falls to the default case.
    if (!inWorld) {
        if (record.type == MSG_NPC) {
            // npcId must strictly rise; lastNpcId starts at -1.
            if (record.npcId <= lastNpcId || !fieldsInRange(record)) {
                ADD_FAILURE() << "bad or out-of-order character record: " << describeRecord(record);
            }
            lastNpcId = record.npcId;
            ++npcs;
            return;
        }
        inWorld = true;
    }
    if (!fieldsInRange(record)) {
        ADD_FAILURE() << "record out of place or misaligned: " << describeRecord(record);
        return;
    }
    switch (record.type) {
    case MSG_LOGIN:
        // A login with its own id, or a second one for an id already connected, fails but is still
        // recorded.
        if (record.id == id || !others.insert(record.id).second) {
            ADD_FAILURE() << "bad login of another player: " << describeRecord(record);
        }
        everSeen.insert(record.id);
        joined.push_back(record.id);
        return;
    case MSG_LOGOUT:
        if (others.erase(record.id) != 1) {
            ADD_FAILURE() << "logout of a player not connected: " << describeRecord(record);
        }
        left.push_back(record.id);
        return;
    case MSG_NPC_MOVE:
        // Its fields are all there is to check.
        return;
    case MSG_MOVE:
        // everSeen keeps ids after their logout, so late records about them still pass.
        if (!known(record.id)) {
            ADD_FAILURE() << "move of nobody: " << describeRecord(record);
        }
        return;
    case MSG_CHAT_TEXT:
        if (!known(record.id)) {
            ADD_FAILURE() << "chat line of nobody: " << describeRecord(record);
            return;
        }
        chats[record.id].push_back(textOf(record));
        if (record.id == id) {
            // Own lines must come back in sending order: echoed indexes the next expected text.
            if (echoed >= sentChats.size() || textOf(record) != sentChats[echoed]) {
                ADD_FAILURE() << "own chat line " << echoed << " came back changed or unasked";
            }
            ++echoed;
        }
        return;
    case MSG_ATTACKING:
        if (!known(record.id)) {
            ADD_FAILURE() << "attack of nobody: " << describeRecord(record);
        }
        return;
    case MSG_HIT:
    case MSG_DEATH:
        if (!known(record.id)) {
            ADD_FAILURE() << "hit or death of nobody: " << describeRecord(record);
        }
        return;
    default:
        // MSG_LIST and MSG_NPC after the login sequence.
        ADD_FAILURE() << "record out of place: " << describeRecord(record);
        return;
    }
}
