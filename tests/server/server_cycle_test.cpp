#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <list>
#include <stdexcept>
#include <string>

#include "server/world_rules.h"
#include "server_fixture.h"
#include "shared/random_tile.h"
#include "tests/support/utf8_text.h"

namespace {

bool sameBytes(const Player& a, const Player& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

const Player& storedRecord(const ServerState& state, std::int32_t id)
{
    for (const Player& player : state.players) {
        if (player.id == id) {
            return player;
        }
    }
    throw std::runtime_error("no such player");
}

}  // namespace

using Cycle = ServerTest;

TEST_F(Cycle, LoginSequenceWithNoneOneAndTwoPlayersAlreadyConnected)
{
    state.npcs = {npcAt(0, 5, 5), npcAt(4, 6, 7), npcAt(7, 2, 20)};
    state.npcs.back().dir = FACE_UP;
    std::srand(static_cast<unsigned>(now));
    const Tile start = randomWalkableTile();

    std::vector<Player> logins;
    for (std::size_t already = 0; already < 3; ++already) {
        SCOPED_TRACE(testing::Message() << already << " players already connected");
        clients.push_back(std::make_unique<TestClient>(port));
        TestClient& newcomer = *clients.back();
        EXPECT_TRUE(cycleAfterInput());

        const std::optional<Player> login = newcomer.receive();
        ASSERT_TRUE(login);
        EXPECT_EQ(login->type, MSG_LOGIN);
        EXPECT_GE(login->id, 3);
        EXPECT_EQ(login->x, start.x) << "logins in the same second get the same tile";
        EXPECT_EQ(login->y, start.y);
        EXPECT_EQ(login->life, 0);
        EXPECT_EQ(login->dir, FACE_DOWN);
        sockaddr_in address;
        std::memcpy(&address, login->addr, sizeof address);
        EXPECT_EQ(address.sin_family, AF_INET);
        EXPECT_EQ(address.sin_port, newcomer.localAddress().sin_port);
        EXPECT_EQ(address.sin_addr.s_addr, htonl(INADDR_LOOPBACK));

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
    EXPECT_EQ(state.players.back().id, logins.back().id);
}

TEST_F(Cycle, StepStoresTheNamedTileMovedByOneAndEchoesItToEveryoneByUdpThenTcp)
{
    const std::int32_t mover = join({.udp = true});
    join({.udp = true});
    struct Case {
        std::int32_t code, x, y, dir;
        std::int32_t storedX, storedY;
    };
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
        EXPECT_EQ(stored.type, MSG_LOGIN);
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

TEST_F(Cycle, AttackBroadcastsHitThenAttackingThenDeath)
{
    const std::int32_t attacker = join();
    const std::int32_t target = join();
    join();
    const auto stepAndDrain = [&](std::size_t who, std::int32_t x) {
        clients[who]->send(record(MSG_RIGHT, x, 20, FACE_RIGHT));
        EXPECT_TRUE(cycleAfterInput());
        for (const auto& client : clients) {
            EXPECT_TRUE(client->receive());
        }
    };
    stepAndDrain(1, 11);  // target now on (12, 20)
    stepAndDrain(0, 9);   // attacker now on (10, 20) facing right

    std::srand(4242);
    const Tile respawn = randomWalkableTile();
    std::srand(4242);
    // The record names a tile and facing unlike the attacker's stored ones:
    // the target is the tile above (12, 21).
    clients[0]->send(record(MSG_ATTACK, 12, 21, FACE_UP));
    EXPECT_TRUE(cycleAfterInput());

    for (const auto& client : clients) {
        const std::optional<Player> hit = client->receive();
        const std::optional<Player> attacking = client->receive();
        const std::optional<Player> death = client->receive();
        ASSERT_TRUE(hit && attacking && death);
        EXPECT_EQ(hit->type, MSG_HIT);
        EXPECT_EQ(hit->id, target);
        EXPECT_EQ(hit->life, 0);
        EXPECT_EQ(hit->x, respawn.x);
        EXPECT_EQ(hit->y, respawn.y);
        EXPECT_EQ(attacking->type, MSG_ATTACKING);
        EXPECT_EQ(attacking->id, attacker);
        EXPECT_EQ(attacking->x, 10) << "the attacker's stored record, unchanged";
        EXPECT_EQ(attacking->y, 20);
        EXPECT_EQ(attacking->dir, FACE_RIGHT);
        EXPECT_EQ(death->type, MSG_DEATH);
        EXPECT_EQ(death->id, target);
        EXPECT_EQ(death->x, respawn.x);
        EXPECT_EQ(death->y, respawn.y);
        EXPECT_TRUE(client->nothingPending());
    }
    EXPECT_EQ(storedRecord(state, target).x, respawn.x);
    EXPECT_EQ(storedRecord(state, attacker).x, 10);
}

TEST_F(Cycle, ClosedConnectionsAreLoggedOutAndAnnouncedToTheOthers)
{
    const std::int32_t first = join();
    const std::int32_t closing = join();
    const std::int32_t resetting = join();
    const std::int32_t last = join();
    clients[1].reset();    // an orderly close
    clients[2]->reset();   // a reset
    clients[3]->send(record(MSG_CHAT));
    EXPECT_TRUE(cycleAfterInput());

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
    EXPECT_NE(console.find(utf8(u8"Socket = ") + std::to_string(closing) + utf8(u8" がログアウトしました \n")),
              std::string::npos);
    EXPECT_NE(console.find(utf8(u8"Socket = ") + std::to_string(resetting) + utf8(u8" がログアウトしました \n")),
              std::string::npos);
}

TEST_F(Cycle, UnknownCodesAreIgnoredAndTheConnectionKept)
{
    const std::int32_t sender = join();
    join();
    EXPECT_FALSE(RunCycle(state)) << "nothing to do";
    const Player before = storedRecord(state, sender);
    for (const std::int32_t code : {0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 15, 16, 18, 19, 20, 255, -1, INT_MIN}) {
        SCOPED_TRACE(code);
        Player odd = record(code, 30, 30, FACE_RIGHT);
        odd.text[0] = 'z';
        clients[0]->send(odd);
        EXPECT_TRUE(cycleAfterInput());
        EXPECT_TRUE(sameBytes(storedRecord(state, sender), before));
        for (const auto& client : clients) {
            EXPECT_TRUE(client->nothingPending());
        }
    }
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
    state.lastNpcTick = 0;
    clients.push_back(std::make_unique<TestClient>(port));

    // The first cycle logs the client in (reseeding from the clock), then ticks.
    std::list<Player> npcs = state.npcs;
    std::vector<Player> expected;
    std::srand(static_cast<unsigned>(now));
    randomWalkableTile();
    moveNpcs(npcs, expected);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(cycleAfterInput());
    EXPECT_EQ(state.lastNpcTick, now);

    TestClient& client = *clients.back();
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

    ++now;
    RunCycle(state);
    EXPECT_TRUE(state.npcMoveEvents.empty()) << "one second later: no tick";
    EXPECT_EQ(state.lastNpcTick, now - 1);
    EXPECT_TRUE(client.nothingPending());

    ++now;
    expected.clear();
    std::srand(99);
    moveNpcs(npcs, expected);
    ASSERT_FALSE(expected.empty());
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
