/*
 * Runs whole server cycles over real sockets through the ServerTest fixture, and checks what each
 * client receives and what the server stores. The cases cover logins and the lists a newcomer
 * gets, steps, chat, attacks, closes, unknown codes and the NPC tick. Expected tiles are found by
 * replaying the server's random draws. rand is seeded with the clock's `now`, from which a login
 * reseeds, or with a fixed seed that is set again just before the cycle. randomWalkableTile and
 * moveNpcs are then called in the order the server calls them. Records are compared byte for byte
 * with sameBytes, or as summary strings so that a wrong order shows up as a list difference.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <stdexcept>
#include <string>

#include "server/world_rules.h"
#include "server_fixture.h"
#include "shared/random_tile.h"
#include "support/utf8_text.h"

namespace {

bool sameBytes(const Player& a, const Player& b)
{
    // Every byte counts, the text past its terminator included, so this only holds for copies of
    // one record.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A linear search by id. It throws when the id is gone, so the test fails instead of holding a
// reference to nothing.
const Player& storedRecord(const ServerState& state, std::int32_t id)
{
    for (const Player& player : state.players) {
        if (player.id == id) {
            return player;
        }
    }
    throw std::runtime_error("no such player");
}

// What the order tests compare of a record: its code, whose it is, its tile,
// facing and life.
std::string summary(const Player& r)
{
    // NPC codes are named by npcId and all other codes by id. For example, an NPC record with
    // npcId 4 at (6, 7) gives "<code> npc 4 at 6,7 facing <dir> life 0".
    const bool npc = r.type == MSG_NPC || r.type == MSG_NPC_MOVE;
    return std::to_string(r.type) + (npc ? " npc " + std::to_string(r.npcId) : " id " + std::to_string(r.id)) +
           " at " + std::to_string(r.x) + "," + std::to_string(r.y) + " facing " + std::to_string(r.dir) +
           " life " + std::to_string(r.life);
}

std::string summary(std::int32_t code, std::int32_t number, std::int32_t x, std::int32_t y, std::int32_t dir)
{
    Player r = record(code, x, y, dir);
    r.id = number;
    // Both numbers are set, so one helper serves players and NPCs alike. The summary picks the
    // number that fits the code.
    r.npcId = number;
    return summary(r);
}

// The summaries of the next `count` records the client receives.
std::vector<std::string> receiveSummaries(TestClient& client, std::size_t count)
{
    std::vector<std::string> got;
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<Player> next = client.receive();
        // Stops at the first receive that gets nothing. A short stream then shows as a shorter
        // vector in the comparison instead of a crash.
        if (!next) {
            break;
        }
        got.push_back(summary(*next));
    }
    return got;
}

}  // namespace

using Cycle = ServerTest;

TEST_F(Cycle, LoginSequenceWithNoneOneAndTwoPlayersAlreadyConnected)
{
    state.npcs = {npcAt(0, 5, 5), npcAt(4, 6, 7), npcAt(7, 2, 20)};
    // The last NPC faces up, so the test sees that facing is passed on and not reset.
    state.npcs.back().dir = FACE_UP;
    // The login reseeds from the clock, so this replay gives the tile that every login in this
    // second receives.
    std::srand(static_cast<unsigned>(now));
    const Tile start = randomWalkableTile();

    std::vector<Player> logins;
    for (std::size_t already = 0; already < 3; ++already) {
        SCOPED_TRACE(testing::Message() << already << " players already connected");
        clients.push_back(std::make_unique<TestClient>(port));
        TestClient& newcomer = *clients.back();
        // One cycle both accepts the newcomer and sends all of its records.
        EXPECT_TRUE(cycleAfterInput());

        const std::optional<Player> login = newcomer.receive();
        ASSERT_TRUE(login);
        EXPECT_EQ(login->type, MSG_LOGIN);
        // The id is the number of the server's own socket for this connection.
        EXPECT_NE(login->id, 0);
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        // The server runs in this process, so the id is a live socket here. Its peer must be the
        // newcomer's own address.
        ASSERT_EQ(getpeername(login->id, reinterpret_cast<sockaddr*>(&peer), &peerLength), 0);
        EXPECT_EQ(peer.sin_port, newcomer.localAddress().sin_port);
        EXPECT_EQ(login->x, start.x) << "logins in the same second get the same tile";
        EXPECT_EQ(login->y, start.y);
        EXPECT_EQ(login->life, 0);
        EXPECT_EQ(login->dir, FACE_DOWN);
        sockaddr_in address;
        // addr carries the client's sockaddr_in byte for byte.
        std::memcpy(&address, login->addr, sizeof address);
        EXPECT_EQ(address.sin_family, AF_INET);
        EXPECT_EQ(address.sin_port, newcomer.localAddress().sin_port);
        EXPECT_EQ(address.sin_addr.s_addr, htonl(INADDR_LOOPBACK));

        // The newcomer hears of the earlier players in join order, then of the NPCs in list order.
        for (const Player& earlier : logins) {
            const std::optional<Player> listed = newcomer.receive();
            ASSERT_TRUE(listed);
            EXPECT_EQ(listed->type, MSG_LIST);
            EXPECT_EQ(listed->id, earlier.id);
            EXPECT_EQ(listed->x, earlier.x);
            EXPECT_EQ(listed->y, earlier.y);
            EXPECT_EQ(listed->life, 0);
        }
        for (const Player& npc : state.npcs) {
            const std::optional<Player> described = newcomer.receive();
            ASSERT_TRUE(described);
            EXPECT_EQ(described->type, MSG_NPC);
            EXPECT_EQ(described->npcId, npc.npcId);
            EXPECT_EQ(described->x, npc.x);
            EXPECT_EQ(described->y, npc.y);
            EXPECT_EQ(described->dir, npc.dir);
            EXPECT_EQ(described->life, 0);
            EXPECT_EQ(described->text[0], '\0');
        }
        for (std::size_t i = 0; i < already; ++i) {
            const std::optional<Player> notice = clients[i]->receive();
            ASSERT_TRUE(notice);
            EXPECT_TRUE(sameBytes(*notice, *login)) << "the others get the newcomer's login record unchanged";
        }
        for (const auto& client : clients) {
            // Nobody got anything beyond the records checked above.
            EXPECT_TRUE(client->nothingPending());
        }
        EXPECT_NE(consoleText().find("accept 127.0.0.1 sock = " + std::to_string(login->id) + "\n"),
                  std::string::npos);
        for (const Player& earlier : logins) {
            EXPECT_NE(earlier.id, login->id);
        }
        logins.push_back(*login);
    }
    ASSERT_EQ(state.players.size(), 3u);
    // Each new player is appended at the back of the list.
    EXPECT_EQ(state.players.back().id, logins.back().id);
}

TEST_F(Cycle, NewcomerIsToldWhereEveryoneStandsNowAsTheOthersWereTold)
{
    for (std::int32_t i = 0; i < 8; ++i) {
        // All eight NPCs start on the same tile. The check below uses that tile to see whether any
        // of them moved.
        state.npcs.push_back(npcAt(i * 3, 2, 20));
    }
    std::map<std::int32_t, Player> npcsSeen;
    for (const Player& npc : state.npcs) {
        // Seeded with the placed positions, so an NPC the tick leaves alone keeps its starting
        // record.
        npcsSeen[npc.npcId] = npc;
    }
    const std::int32_t ids[] = {join(), join()};

    // Two steps and a tick in one cycle.
    clients[0]->send(record(MSG_RIGHT, 10, 20, FACE_RIGHT));
    clients[1]->send(record(MSG_UP, 30, 30, FACE_UP));
    // Two seconds since the last tick makes this cycle tick. srand(99) fixes which moves it draws.
    state.lastNpcTick = now - 2;
    std::srand(99);
    EXPECT_TRUE(cycleAfterInput());
    // One record for each NPC move, plus the two step copies.
    const std::size_t told = state.npcMoveEvents.size() + 2;
    std::map<std::int32_t, Player> playersSeen;
    for (std::size_t i = 0; i < told; ++i) {
        const std::optional<Player> news = clients[0]->receive();
        ASSERT_TRUE(news);
        (news->type == MSG_NPC_MOVE ? npcsSeen[news->npcId] : playersSeen[news->id]) = *news;
    }
    // At least one NPC must have moved, or the comparison below could not tell current positions
    // from starting ones.
    ASSERT_TRUE(std::any_of(npcsSeen.begin(), npcsSeen.end(),
                            [](const auto& seen) { return seen.second.x != 2 || seen.second.y != 20; }));

    // The newcomer's picture of the world is the one the first client has.
    std::vector<std::string> expected;
    for (const std::int32_t id : ids) {
        Player listed = playersSeen.at(id);
        listed.type = MSG_LIST;
        expected.push_back(summary(listed));
    }
    // The map orders NPCs by npcId. The ids were pushed in rising order, so this matches the
    // server's list order.
    for (const auto& seen : npcsSeen) {
        Player described = seen.second;
        described.type = MSG_NPC;
        expected.push_back(summary(described));
    }
    clients.push_back(std::make_unique<TestClient>(port));
    EXPECT_TRUE(cycleAfterInput());
    // Skips the newcomer's own login record.
    ASSERT_TRUE(clients.back()->receive());
    EXPECT_EQ(receiveSummaries(*clients.back(), expected.size()), expected);
}

TEST_F(Cycle, StepStoresTheNamedTileMovedByOneAndEchoesItToEveryoneByUdpThenTcp)
{
    // Both players have UDP, so each echo goes out as a datagram as well as over TCP.
    const std::int32_t mover = join({.udp = true});
    join({.udp = true});
    struct Case {
        std::int32_t code, x, y, dir;
        std::int32_t storedX, storedY;
    };
    // The stored tile is the sent tile moved one step in the code's direction. The last two cases
    // expect INT_MAX + 1 to wrap to INT_MIN, and INT_MIN - 1 to wrap to INT_MAX.
    const Case cases[] = {
        {MSG_RIGHT, 10, 20, FACE_RIGHT, 11, 20},
        {MSG_UP, 10, 20, FACE_UP, 10, 19},
        {MSG_DOWN, 10, 20, FACE_DOWN, 10, 21},
        {MSG_LEFT, 10, 20, FACE_LEFT, 9, 20},
        {MSG_RIGHT, INT_MAX, 5, FACE_RIGHT, INT_MIN, 5},
        {MSG_UP, 3, INT_MIN, FACE_UP, 3, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " from (" << c.x << ", " << c.y << ")");
        clients[0]->send(record(c.code, c.x, c.y, c.dir));
        EXPECT_TRUE(cycleAfterInput());

        const Player& stored = storedRecord(state, mover);
        EXPECT_EQ(stored.x, c.storedX);
        EXPECT_EQ(stored.y, c.storedY);
        EXPECT_EQ(stored.dir, c.dir);
        // The stored record keeps its login type whatever code moved it.
        EXPECT_EQ(stored.type, MSG_LOGIN);
        // The mover gets its own echo too.
        for (const auto& client : clients) {
            const std::optional<Player> move = client->receive();
            ASSERT_TRUE(move);
            EXPECT_EQ(move->type, MSG_MOVE);
            EXPECT_EQ(move->id, mover);
            EXPECT_EQ(move->x, c.storedX);
            EXPECT_EQ(move->y, c.storedY);
            EXPECT_EQ(move->dir, c.dir);
            // The datagram left first, so it is there by the time the TCP copy is.
            const std::optional<Player> datagram = client->receiveDatagram();
            ASSERT_TRUE(datagram);
            EXPECT_TRUE(sameBytes(*datagram, *move));
            // Exactly one TCP copy and one datagram per step.
            EXPECT_TRUE(client->nothingPending());
            EXPECT_FALSE(client->receiveDatagram());
        }
    }
}

TEST_F(Cycle, ChatTextOf81BytesWithNoZeroIsRelayedWholeToEveryoneTheSenderIncluded)
{
    const std::int32_t sender = join();
    join();
    Player chat = record(MSG_CHAT);
    // Fills bytes 0 to 79 with pairs. With an 81-byte text, byte 80 is then set to 'x', so no zero
    // byte is left anywhere.
    for (std::size_t i = 0; i + 1 < sizeof chat.text; i += 2) {
        chat.text[i] = '\x82';  // CP932 "あ"
        chat.text[i + 1] = '\xa0';
    }
    chat.text[80] = 'x';
    clients[0]->send(chat);
    EXPECT_TRUE(cycleAfterInput());
    for (const auto& client : clients) {
        const std::optional<Player> line = client->receive();
        ASSERT_TRUE(line);
        EXPECT_EQ(line->type, MSG_CHAT_TEXT);
        EXPECT_EQ(line->id, sender);
        EXPECT_EQ(textOf(*line), textOf(chat));
    }

    // A later step's copy has its text emptied; the stored text stays.
    clients[0]->send(record(MSG_DOWN, 4, 4, FACE_DOWN));
    EXPECT_TRUE(cycleAfterInput());
    for (const auto& client : clients) {
        const std::optional<Player> move = client->receive();
        ASSERT_TRUE(move);
        EXPECT_EQ(move->type, MSG_MOVE);
        EXPECT_EQ(move->text[0], '\0');
    }
    EXPECT_EQ(textOf(storedRecord(state, sender)), textOf(chat));
}

TEST_F(Cycle, AttackBroadcastsHitThenTheAttackersRecordFromBeforeTheHitThenDeath)
{
    const std::int32_t ids[] = {join(), join(), join()};
    // Sends a step right from x to x + 1 on row 20 and reads one copy per client, so later
    // receives start clean.
    const auto stepAndDrain = [&](std::size_t who, std::int32_t x) {
        clients[who]->send(record(MSG_RIGHT, x, 20, FACE_RIGHT));
        EXPECT_TRUE(cycleAfterInput());
        for (const auto& client : clients) {
            EXPECT_TRUE(client->receive());
        }
    };
    // The attack records name a tile and facing unlike the attacker's stored
    // ones; the attacker always stands on (10, 20) facing right.
    struct Case {
        const char* name;
        Player attack;
        std::size_t target;
    };
    // The attacker stands on (10, 20) facing right. Naming (12, 21) facing up hits (12, 20), where
    // client 1 stands. Naming (10, 19) facing down hits (10, 20), the attacker itself.
    const Case cases[] = {
        {"the player on (12, 20), above the named tile", record(MSG_ATTACK, 12, 21, FACE_UP), 1},
        {"the attacker itself, below the named tile", record(MSG_ATTACK, 10, 19, FACE_DOWN), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both players are placed again for each case, since the previous hit moved its target to
        // a respawn tile.
        stepAndDrain(1, 11);  // onto (12, 20)
        stepAndDrain(0, 9);   // onto (10, 20) facing right

        // Draws the respawn tile, then reseeds, so the server's draw during the cycle gives the
        // same tile.
        std::srand(4242);
        const Tile respawn = randomWalkableTile();
        std::srand(4242);
        clients[0]->send(c.attack);
        EXPECT_TRUE(cycleAfterInput());

        // The target keeps its facing; the attacker's copy is its record
        // from before the hit, even when the hit moved it.
        const std::int32_t target = ids[c.target];
        // Both players last stepped right, which is why the target's copies face right.
        const std::vector<std::string> expected = {
            summary(MSG_HIT, target, respawn.x, respawn.y, FACE_RIGHT),
            summary(MSG_ATTACKING, ids[0], 10, 20, FACE_RIGHT),
            summary(MSG_DEATH, target, respawn.x, respawn.y, FACE_RIGHT),
        };
        for (const auto& client : clients) {
            EXPECT_EQ(receiveSummaries(*client, expected.size()), expected);
            EXPECT_TRUE(client->nothingPending());
        }
        EXPECT_EQ(storedRecord(state, target).x, respawn.x);
        EXPECT_EQ(storedRecord(state, target).y, respawn.y);
        // When the attacker hits itself, the respawn is its stored tile. Otherwise it stays on
        // (10, 20).
        EXPECT_EQ(storedRecord(state, ids[0]).x, c.target == 0 ? respawn.x : 10)
            << "the tile an attack names is never stored";
    }
}

TEST_F(Cycle, OneCycleOfEveryKindArrivesKindByKindAndEachKindInListOrder)
{
    for (std::int32_t i = 0; i < 8; ++i) {
        state.npcs.push_back(npcAt(i * 3, 2, 20));
    }
    // The newcomer is accepted before the tick, so it is told of the NPCs where they were placed.
    const std::list<Player> placed = state.npcs;
    std::vector<std::int32_t> ids;
    for (int i = 0; i < 6; ++i) {
        ids.push_back(join());
    }

    // The cycle's draws: the newcomer's tile (all logins share this second's
    // tile), the respawns in the order their attacks are received, the tick.
    std::srand(static_cast<unsigned>(now));
    const Tile start = randomWalkableTile();
    const Tile respawn0 = randomWalkableTile();
    const Tile respawn1 = randomWalkableTile();
    std::list<Player> npcs = state.npcs;
    std::vector<Player> npcMoves;
    moveNpcs(npcs, npcMoves);
    ASSERT_GE(npcMoves.size(), 2u);
    ASSERT_FALSE(respawn0.x == 20 && respawn0.y == 11) << "player 0 would take player 1's hit";

    // Sent against list order: only the server's walk of its list orders them.
    clients[5].reset();
    clients[4]->send(record(MSG_ATTACK, 20, 12, FACE_UP));     // hits player 1 on (20, 11)
    clients[3]->send(record(MSG_ATTACK, 10, 20, FACE_RIGHT));  // hits player 0 on (11, 20)
    clients[2]->send(record(MSG_CHAT));
    clients[1]->send(record(MSG_DOWN, 20, 10, FACE_DOWN));     // onto (20, 11)
    clients[0]->send(record(MSG_RIGHT, 10, 20, FACE_RIGHT));   // onto (11, 20)
    clients.push_back(std::make_unique<TestClient>(port));
    // Makes the tick due in this same cycle.
    state.lastNpcTick = now - 2;
    EXPECT_TRUE(cycleAfterInput());

    TestClient& newcomer = *clients.back();
    const std::optional<Player> login = newcomer.receive();
    ASSERT_TRUE(login);
    EXPECT_EQ(summary(*login), summary(MSG_LOGIN, login->id, start.x, start.y, FACE_DOWN));

    // Each move copy shows the step, the hit and death copies the respawn
    // after it; the attackers' copies their records as they stood.
    std::vector<std::string> news = {summary(MSG_LOGOUT, ids[5], 0, 0, 0)};
    for (Player moved : npcMoves) {
        moved.type = MSG_NPC_MOVE;
        news.push_back(summary(moved));
    }
    news.insert(news.end(), {
                                summary(MSG_MOVE, ids[0], 11, 20, FACE_RIGHT),
                                summary(MSG_MOVE, ids[1], 20, 11, FACE_DOWN),
                                summary(MSG_CHAT_TEXT, ids[2], start.x, start.y, FACE_DOWN),
                                summary(MSG_HIT, ids[0], respawn0.x, respawn0.y, FACE_RIGHT),
                                summary(MSG_HIT, ids[1], respawn1.x, respawn1.y, FACE_DOWN),
                                summary(MSG_ATTACKING, ids[3], start.x, start.y, FACE_DOWN),
                                summary(MSG_ATTACKING, ids[4], start.x, start.y, FACE_DOWN),
                                summary(MSG_DEATH, ids[0], respawn0.x, respawn0.y, FACE_RIGHT),
                                summary(MSG_DEATH, ids[1], respawn1.x, respawn1.y, FACE_DOWN),
                            });

    // The closing player was still listed when the newcomer was accepted.
    std::vector<std::string> toNewcomer;
    for (const std::int32_t id : ids) {
        toNewcomer.push_back(summary(MSG_LIST, id, start.x, start.y, FACE_DOWN));
    }
    for (Player described : placed) {
        described.type = MSG_NPC;
        toNewcomer.push_back(summary(described));
    }
    // The newcomer gets the lists and NPCs first, then the same news as everyone else.
    toNewcomer.insert(toNewcomer.end(), news.begin(), news.end());
    EXPECT_EQ(receiveSummaries(newcomer, toNewcomer.size()), toNewcomer);
    EXPECT_TRUE(newcomer.nothingPending());

    // The others hear the newcomer's login before the news.
    std::vector<std::string> toOthers = {summary(*login)};
    toOthers.insert(toOthers.end(), news.begin(), news.end());
    // Only the first five are read, because the sixth connection is closed.
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(testing::Message() << "player " << i);
        EXPECT_EQ(receiveSummaries(*clients[i], toOthers.size()), toOthers);
        EXPECT_TRUE(clients[i]->nothingPending());
    }
}

TEST_F(Cycle, ClosedConnectionsAreLoggedOutAndAnnouncedToTheOthers)
{
    const std::int32_t first = join();
    const std::int32_t closing = join();
    const std::int32_t resetting = join();
    const std::int32_t last = join();
    // unique_ptr::reset destroys the client, so its socket is closed normally.
    clients[1].reset();    // an orderly close
    clients[2]->reset();   // a reset
    clients[3]->send(record(MSG_CHAT));
    EXPECT_TRUE(cycleAfterInput());

    // Both closed players are removed, and the two that remain keep their order.
    ASSERT_EQ(state.players.size(), 2u);
    EXPECT_EQ(state.players.front().id, first);
    EXPECT_EQ(state.players.back().id, last);
    for (const std::size_t survivor : {0u, 3u}) {
        TestClient& client = *clients[survivor];
        const std::optional<Player> one = client.receive();
        const std::optional<Player> two = client.receive();
        const std::optional<Player> chat = client.receive();
        ASSERT_TRUE(one && two && chat);
        EXPECT_EQ(one->type, MSG_LOGOUT);
        EXPECT_EQ(one->id, closing);
        EXPECT_EQ(two->type, MSG_LOGOUT);
        EXPECT_EQ(two->id, resetting);
        EXPECT_EQ(chat->type, MSG_CHAT_TEXT) << "the entry after a removed one is still received from";
        EXPECT_EQ(chat->id, last);
    }
    const std::string console = consoleText();
    // Each close, orderly or reset, writes a logout line for its socket.
    EXPECT_NE(console.find(utf8(u8"Socket = ") + std::to_string(closing) + utf8(u8" がログアウトしました \n")),
              std::string::npos);
    EXPECT_NE(console.find(utf8(u8"Socket = ") + std::to_string(resetting) + utf8(u8" がログアウトしました \n")),
              std::string::npos);
}

TEST_F(Cycle, UnknownCodesAreIgnoredAndTheConnectionKept)
{
    const std::int32_t sender = join();
    join();
    // An idle cycle returns false, so the true returns below come from the odd records.
    EXPECT_FALSE(RunCycle(state)) << "nothing to do";
    const Player before = storedRecord(state, sender);
    // Codes the server does not handle, including negative values and INT_MIN.
    for (const std::int32_t code : {0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 15, 16, 18, 19, 20, 255, -1, INT_MIN}) {
        SCOPED_TRACE(code);
        Player odd = record(code, 30, 30, FACE_RIGHT);
        // A text byte is set, so any copy into the stored record would show in the byte
        // comparison.
        odd.text[0] = 'z';
        clients[0]->send(odd);
        EXPECT_TRUE(cycleAfterInput());
        EXPECT_TRUE(sameBytes(storedRecord(state, sender), before));
        for (const auto& client : clients) {
            EXPECT_TRUE(client->nothingPending());
        }
    }
    // The connection still works after all the odd records.
    clients[0]->send(record(MSG_CHAT));
    EXPECT_TRUE(cycleAfterInput());
    for (const auto& client : clients) {
        const std::optional<Player> chat = client->receive();
        ASSERT_TRUE(chat);
        EXPECT_EQ(chat->type, MSG_CHAT_TEXT);
    }
}

TEST_F(Cycle, NpcsTickOnTheFirstCycleAndAgainTwoSecondsLater)
{
    for (std::int32_t i = 0; i < 8; ++i) {
        state.npcs.push_back(npcAt(i * 3, 2, 20));
    }
    // A last tick at 0 makes the first cycle tick.
    state.lastNpcTick = 0;
    clients.push_back(std::make_unique<TestClient>(port));

    // The first cycle logs the client in (reseeding from the clock), then ticks.
    std::list<Player> npcs = state.npcs;
    std::vector<Player> expected;
    std::srand(static_cast<unsigned>(now));
    // Replays the login's tile draw, so moveNpcs below draws what the server's tick draws.
    randomWalkableTile();
    moveNpcs(npcs, expected);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(cycleAfterInput());
    EXPECT_EQ(state.lastNpcTick, now);

    TestClient& client = *clients.back();
    // Skips the login and one MSG_NPC record per NPC.
    for (std::size_t i = 0; i < 1 + state.npcs.size(); ++i) {
        ASSERT_TRUE(client.receive());
    }
    for (const Player& want : expected) {
        const std::optional<Player> moved = client.receive();
        ASSERT_TRUE(moved);
        EXPECT_EQ(moved->type, MSG_NPC_MOVE);
        EXPECT_EQ(moved->npcId, want.npcId);
        EXPECT_EQ(moved->x, want.x);
        EXPECT_EQ(moved->y, want.y);
        EXPECT_EQ(moved->dir, want.dir);
        EXPECT_EQ(moved->text[0], '\0');
    }
    EXPECT_TRUE(client.nothingPending());

    // One second later the tick is not due, since it needs two.
    ++now;
    RunCycle(state);
    EXPECT_TRUE(state.npcMoveEvents.empty()) << "one second later: no tick";
    EXPECT_EQ(state.lastNpcTick, now - 1);
    EXPECT_TRUE(client.nothingPending());

    ++now;
    expected.clear();
    std::srand(99);
    // npcs still holds the positions from the first tick, as the server's list does, so the second
    // tick replays from the same start.
    moveNpcs(npcs, expected);
    ASSERT_FALSE(expected.empty());
    // Reseeds so the cycle draws what the replay just drew.
    std::srand(99);
    RunCycle(state);
    EXPECT_EQ(state.lastNpcTick, now);
    ASSERT_EQ(state.npcMoveEvents.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::optional<Player> moved = client.receive();
        ASSERT_TRUE(moved);
        EXPECT_EQ(moved->npcId, expected[i].npcId);
        EXPECT_EQ(moved->x, expected[i].x);
        EXPECT_EQ(moved->y, expected[i].y);
    }
}
