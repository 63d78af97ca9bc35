/*
 * Builds and tears down the in-process server for ServerTest. Console output goes to a memory
 * stream, the clock reads the fixture's now, and the server binds a port the system picks. join
 * runs the cycle that accepts a client and reads the whole login exchange off every client, so
 * each test starts with the clients' queues empty.
 */
#include "server_fixture.h"

#include <cstdlib>

void ServerTest::SetUp()
{
    // open_memstream grows consoleBuffer as the server writes, and consoleText flushes it before
    // reading.
    consoleOut = open_memstream(&consoleBuffer, &consoleSize);
    state.console = Console{consoleOut, true};
    state.clock = [this] { return now; };
    // The datagram socket may miss the port, which another program can hold
    // for UDP alone; its datagrams then leave from another.
    setup = state.server.Init(0);
    // Init(0) lets the system pick the TCP port, which is then read back from localAddr. A
    // datagram failure is reported in setup but is not fatal.
    ASSERT_FALSE(setup.fatal);
    state.udpSock = state.server.udpSock;
    port = ntohs(state.server.localAddr.sin_port);
    ASSERT_NE(port, 0);
    // No tick until a test asks for one.
    state.lastNpcTick = now;
}

void ServerTest::TearDown()
{
    // The clients close first, then each player's server socket, then the server's own two
    // sockets.
    clients.clear();
    for (const Player& player : state.players) {
        state.server.Close(player.id);
    }
    closesocket(state.server.tcpSock);
    closesocket(state.udpSock);
    std::fclose(consoleOut);
    std::free(consoleBuffer);
}

bool ServerTest::cycleAfterInput()
{
    WaitForWork(state);
    return RunCycle(state);
}

std::int32_t ServerTest::join(TestClient::Options options)
{
    clients.push_back(std::make_unique<TestClient>(port, options));
    EXPECT_TRUE(cycleAfterInput());
    const std::optional<Player> login = clients.back()->receive();
    EXPECT_TRUE(login.has_value());
    if (!login) {
        return 0;
    }
    // After its own login, the newcomer receives one record for each earlier client and one for
    // each character. Each earlier client receives the newcomer's login.
    const std::size_t others = clients.size() - 1;
    for (std::size_t i = 0; i < others + state.npcs.size(); ++i) {
        EXPECT_TRUE(clients.back()->receive().has_value());
    }
    for (std::size_t i = 0; i < others; ++i) {
        const std::optional<Player> notice = clients[i]->receive();
        EXPECT_TRUE(notice && notice->type == MSG_LOGIN && notice->id == login->id);
    }
    return login->id;
}

std::string ServerTest::consoleText()
{
    std::fflush(consoleOut);
    return std::string(consoleBuffer, consoleSize);
}

Player npcAt(std::int32_t npcId, std::int32_t x, std::int32_t y)
{
    Player npc{};
    npc.npcId = npcId;
    npc.x = x;
    npc.y = y;
    return npc;
}

std::string textOf(const Player& record)
{
    // All bytes of the field, including the NUL padding after the text.
    return std::string(record.text, sizeof record.text);
}
