/*
 * Drives the server one cycle at a time through faults at startup and on the wire: a datagram
 * socket that cannot be made, records split or joined across TCP sends, random bytes, a client
 * that stops reading, and peers that vanish with a reset. Each test uses the ServerTest fixture,
 * which holds the server state, a fake clock and the connected clients. join logs a client in, and
 * cycleAfterInput waits for input and then runs one cycle. The tests check both the server's lists
 * (players, move and chat events) and the records each client reads back, in order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "server_fixture.h"
#include "support/descriptor_room.h"
#include "support/utf8_text.h"

using Faults = ServerTest;

namespace {

// The next record the client receives is the mover's step, stored at (x, y).
void expectMove(TestClient& client, std::int32_t mover, std::int32_t x, std::int32_t y)
{
    // receive blocks only up to the client's timeout, so a missing broadcast fails the ASSERT
    // instead of hanging the test.
    const std::optional<Player> move = client.receive();
    ASSERT_TRUE(move);
    EXPECT_EQ(move->type, MSG_MOVE);
    EXPECT_EQ(move->id, mover);
    EXPECT_EQ(move->x, x);
    EXPECT_EQ(move->y, y);
}

}  // namespace

// A server started with room for its wait set and its TCP socket alone, so
// that its datagram socket cannot be made, as where datagram sockets are denied.
class WithoutDatagramSocket : public ServerTest {
protected:
    void SetUp() override
    {
        // The limit must be in place before the fixture's SetUp, because Init makes the sockets
        // there. The test then expects the datagram socket to be the one that fails, with EMFILE.
        DescriptorRoom room(2);
        ASSERT_TRUE(room.set());
        ServerTest::SetUp();
    }
};

TEST_F(WithoutDatagramSocket, ReportsTheSocketItCouldNotMakeAndPlaysOverTcp)
{
    // The failure comes back in the setup report with the call and errno, not as a fatal setup,
    // and the state keeps INVALID_SOCKET for UDP.
    ASSERT_TRUE(setup.datagramPort);
    EXPECT_STREQ(setup.datagramPort->call, "socket");
    EXPECT_EQ(setup.datagramPort->error, EMFILE);
    EXPECT_EQ(state.udpSock, INVALID_SOCKET);

    // The client asks for a datagram socket, so any copy the server sent would reach it.
    // receiveDatagram does not wait, so the check at the end is immediate.
    const std::int32_t mover = join({.udp = true});
    clients[0]->send(record(MSG_RIGHT, 10, 20, FACE_RIGHT));
    EXPECT_TRUE(cycleAfterInput());
    expectMove(*clients[0], mover, 11, 20);
    EXPECT_FALSE(clients[0]->receiveDatagram()) << "no copy without a datagram socket";
}

TEST_F(Faults, RecordSplitAcrossTwoSendsIsHandledOnceWhole)
{
    const std::int32_t mover = join();
    const Player step = record(MSG_RIGHT, 10, 20, FACE_RIGHT);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&step);
    // 50 bytes is less than one record, so the cycle wakes on input but has no whole record. This
    // relies on sizeof(Player) being larger than 50.
    clients[0]->sendBytes(bytes, 50);
    WaitForWork(state);
    EXPECT_FALSE(RunCycle(state)) << "half a record is not a record";
    EXPECT_TRUE(state.moveEvents.empty());

    // The remaining bytes complete the record, and exactly one move should follow.
    clients[0]->sendBytes(bytes + 50, sizeof step - 50);
    EXPECT_TRUE(cycleAfterInput());
    expectMove(*clients[0], mover, 11, 20);
}

TEST_F(Faults, TwoRecordsInOneSendAreHandledOnePerCycle)
{
    join();
    Player pair[2] = {record(MSG_RIGHT, 10, 20, FACE_RIGHT), record(MSG_CHAT)};
    std::strcpy(pair[1].text, "hello");
    // Both records go out in one send, so a single read on the server can collect both.
    clients[0]->sendBytes(pair, sizeof pair);

    // The first cycle handles only the step, and the chat stays buffered.
    EXPECT_TRUE(cycleAfterInput());
    EXPECT_EQ(state.moveEvents.size(), 1u);
    EXPECT_TRUE(state.chatEvents.empty());
    // The second record is already collected: the wait must not block for it.
    state.lastNpcTick = now + 1000000;
    // With the last tick moved far past the fake clock, no tick is due. The wait can therefore end
    // only because of the chat already collected.
    WaitForWork(state);
    EXPECT_TRUE(RunCycle(state));
    EXPECT_TRUE(state.moveEvents.empty());
    EXPECT_EQ(state.chatEvents.size(), 1u);

    // The move arrives before the chat, in the order the cycles handled them. The chat comes back
    // as MSG_CHAT_TEXT carrying its text.
    const std::optional<Player> move = clients[0]->receive();
    const std::optional<Player> chat = clients[0]->receive();
    ASSERT_TRUE(move && chat);
    EXPECT_EQ(move->type, MSG_MOVE);
    EXPECT_EQ(chat->type, MSG_CHAT_TEXT);
    EXPECT_STREQ(chat->text, "hello");
}

TEST_F(Faults, GarbageFromOneClientLeavesTheServerAndTheOthersSound)
{
    const std::int32_t sender = join();
    join();
    // A fixed seed makes the bytes and the piece sizes the same on every run.
    std::mt19937 random(7);
    // Eight records' worth of random bytes. Only whole records are counted.
    std::vector<std::uint8_t> garbage(8 * sizeof(Player));
    for (std::uint8_t& byte : garbage) {
        byte = static_cast<std::uint8_t>(random());
    }
    // Give most records a code the server acts on, with random words around it.
    const std::int32_t codes[] = {MSG_UP, MSG_DOWN, MSG_LEFT, MSG_RIGHT, MSG_CHAT, MSG_ATTACK};
    // Each of the first six records gets one code in its type field. The last two keep random
    // types.
    for (std::size_t i = 0; i < std::size(codes); ++i) {
        std::memcpy(garbage.data() + i * sizeof(Player) + offsetof(Player, type), &codes[i], sizeof codes[i]);
    }
    // Each cycle that receives takes one record.
    std::size_t records = 0;
    // Pieces of 1 to 60 bytes are sent between cycles, so records are cut at random points. A
    // single read may then hold part of a record or several records.
    for (std::size_t sent = 0; sent < garbage.size();) {
        const std::size_t piece = std::min<std::size_t>(1 + random() % 60, garbage.size() - sent);
        clients[0]->sendBytes(garbage.data() + sent, piece);
        sent += piece;
        // A cycle after a piece may handle nothing, because no record is whole yet.
        records += RunCycle(state) ? 1 : 0;
    }
    // Records still buffered after the last piece are handled one per cycle until all eight have
    // been counted.
    while (records < garbage.size() / sizeof(Player)) {
        WaitForWork(state);
        records += RunCycle(state) ? 1 : 0;
    }
    // An empty chat from the sender marks the end of the stream for every client.
    clients[0]->send(record(MSG_CHAT));
    EXPECT_TRUE(cycleAfterInput());

    // Both players stay logged in, and the sender is still first in list order.
    ASSERT_EQ(state.players.size(), 2u);
    EXPECT_EQ(state.players.front().id, sender);
    // Every record a client reads before the sender's empty chat must carry a code the server
    // sends. receive asserts if that marker never arrives.
    for (const auto& client : clients) {
        for (;;) {
            const std::optional<Player> received = client->receive();
            ASSERT_TRUE(received);
            EXPECT_TRUE(isServerCode(received->type)) << received->type;
            if (received->type == MSG_CHAT_TEXT && received->id == sender && received->text[0] == '\0') {
                break;
            }
        }
    }
}

TEST_F(Faults, AClientThatStopsReadingIsLoggedOutOnceItsBacklogPassesTheBound)
{
    // Many characters, so that each tick sends a good many records.
    for (std::int32_t i = 0; i < 1000; ++i) {
        // A thousand characters, all starting on (2, 20), so that each tick produces a large batch
        // of move records for both clients.
        state.npcs.push_back(npcAt(i, 2, 20));
    }
    const std::int32_t reader = join();
    // The small receive buffer on the client that never reads lets its backlog at the server grow
    // quickly.
    const std::int32_t stuck = join({.receiveBuffer = 4096});
    TestClient& active = *clients[0];

    std::vector<Player> expected;
    std::vector<Player> received;
    // Runs one cycle and appends, in order, what the active client should get from it: a logout
    // for each id the cycle logged out, then each character move as MSG_NPC_MOVE.
    const auto runCycle = [&] {
        RunCycle(state);
        for (const std::uint32_t id : state.loggedOut) {
            Player logout{};
            logout.id = static_cast<std::int32_t>(id);
            logout.type = MSG_LOGOUT;
            expected.push_back(logout);
        }
        for (Player moved : state.npcMoveEvents) {
            moved.type = MSG_NPC_MOVE;
            expected.push_back(moved);
        }
    };
    // Tick after tick, the active client reads all it is sent before the
    // next tick; the stuck one reads nothing.
    for (int tick = 0; tick < 500 && state.players.size() == 2; ++tick) {
        // The fake clock moves by 2 each round so the cycle can run a tick. The loop gives up
        // after 500 rounds, and it ends as soon as only one player is left.
        now += 2;
        runCycle();
        // Further cycles flush what the server still holds for the active client. The spin limit
        // stops a stalled flush from hanging the test, and the ASSERT below then fails instead.
        for (int spin = 0; received.size() < expected.size() && spin < 100000; ++spin) {
            runCycle();
            for (const Player& record : active.drain()) {
                received.push_back(record);
            }
        }
        ASSERT_EQ(received.size(), expected.size());
    }

    // The bound was passed: only the reader remains, and it got every record byte for byte and in
    // order, including the stuck client's logout.
    ASSERT_EQ(state.players.size(), 1u);
    EXPECT_EQ(state.players.front().id, reader);
    ASSERT_EQ(received.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(std::memcmp(&received[i], &expected[i], sizeof(Player)), 0) << "record " << i;
    }
    EXPECT_TRUE(std::any_of(received.begin(), received.end(), [&](const Player& r) {
        return r.type == MSG_LOGOUT && r.id == stuck;
    }));
    // The console also carries the logout line for the stuck client's id.
    EXPECT_NE(consoleText().find(utf8(u8"Socket = ") + std::to_string(stuck) + utf8(u8" がログアウトしました \n")),
              std::string::npos);
}

TEST_F(Faults, SendingToAPeerThatVanishedFailsQuietlyAndItsReceiveReportsTheClose)
{
    const std::int32_t gone = join();
    join();
    // A reset close. The server's later sends to this id then meet a dead peer.
    clients[0]->reset();
    const Player notice = record(MSG_LOGOUT);
    // A hundred sends and flushes make sure some of them come after the reset has arrived. None of
    // them may stop the test process.
    for (int i = 0; i < 100; ++i) {
        state.server.Send(gone, &notice, sizeof notice);
        state.server.Flush();
    }
    // The next receive sees the close: the cycle logs the player out and tells the remaining
    // client.
    EXPECT_TRUE(cycleAfterInput());
    ASSERT_EQ(state.players.size(), 1u);
    const std::optional<Player> logout = clients[1]->receive();
    ASSERT_TRUE(logout);
    EXPECT_EQ(logout->type, MSG_LOGOUT);
    EXPECT_EQ(logout->id, gone);
}

TEST_F(Faults, RecordsSentRightBeforeAResetAreHandledOnePerCycleBeforeTheLogout)
{
    const std::int32_t leaver = join();
    join();
    TestClient& observer = *clients[1];
    // A client's last frame: a step and three chat lines, then it is gone
    // with a reset. The step's broadcast back to it is the send that fails.
    Player last[4] = {record(MSG_RIGHT, 10, 20, FACE_RIGHT), record(MSG_CHAT), record(MSG_CHAT), record(MSG_CHAT)};
    // Each chat line gets distinct text, so the order of arrival can be checked.
    for (int line = 1; line <= 3; ++line) {
        std::snprintf(last[line].text, sizeof last[line].text, "last words %d", line);
    }
    // The records and the reset go out back to back, so the server finds the data buffered ahead
    // of the reset.
    clients[0]->sendBytes(last, sizeof last);
    clients[0]->reset();

    // Up to ten cycles are allowed. Five are expected: four for the records and one for the close.
    // That count holds only if the failed broadcast to the leaver does not log it out early.
    int cycles = 0;
    while (state.players.size() == 2 && cycles < 10) {
        EXPECT_TRUE(cycleAfterInput());
        ++cycles;
    }
    EXPECT_EQ(cycles, 5) << "one record a cycle, then the close";

    // The observer sees the step, the three lines in order, then the logout, so no buffered record
    // was lost to the reset.
    const std::optional<Player> move = observer.receive();
    ASSERT_TRUE(move);
    EXPECT_EQ(move->type, MSG_MOVE);
    EXPECT_EQ(move->id, leaver);
    EXPECT_EQ(move->x, 11);
    for (int line = 1; line <= 3; ++line) {
        const std::optional<Player> chat = observer.receive();
        ASSERT_TRUE(chat) << "line " << line;
        EXPECT_EQ(chat->type, MSG_CHAT_TEXT);
        EXPECT_EQ(chat->id, leaver);
        EXPECT_STREQ(chat->text, last[line].text);
    }
    const std::optional<Player> logout = observer.receive();
    ASSERT_TRUE(logout);
    EXPECT_EQ(logout->type, MSG_LOGOUT);
    EXPECT_EQ(logout->id, leaver);
}
