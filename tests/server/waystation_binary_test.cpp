/*
 * Runs the built server as a child process and talks to it on SERVER_PORT. The tests check its
 * ready banner, login sequence, accept line and the descriptors it holds. They also check how it
 * reports a taken TCP or UDP port on standard error. Each test first waits for the port to be
 * free, because every test uses the same port.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "test_client.h"
#include "support/free_port.h"
#include "support/loopback_sockets.h"
#include "support/utf8_text.h"
#include "support/waystation_process.h"

TEST(WaystationBinary, GreetsAClientOnPort9850AndLogsTheConnection)
{
    // An earlier test's server or holder may still occupy the port.
    ASSERT_TRUE(waitForFreePort(SERVER_PORT));
    WaystationProcess server(WAYSTATION_PATH, ServerInput::Closed);
    ASSERT_TRUE(server.started());
    // Waiting for the banner first ensures the listen is in place before the client connects.
    ASSERT_TRUE(server.waitForConsole(
        utf8(u8"サーバ待ち受け状態です\nクライアントプログラムを起動してください\n")))
        << server.console();

    TestClient client(SERVER_PORT);
    const std::optional<Player> login = client.receive();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->type, MSG_LOGIN);
    // Started with standard input closed: the server puts /dev/null there
    // first, so 0 to 2 stay standard descriptors, no socket takes 0 and the
    // id is the number of one of the server's sockets.
    const auto openAs = [&](std::int32_t fd) {
        // Reads where the server's descriptor points through /proc. A link that cannot be read
        // gives an empty string.
        std::error_code error;
        return std::filesystem::read_symlink("/proc/" + std::to_string(server.pid()) + "/fd/" + std::to_string(fd),
                                             error)
            .string();
    };
    EXPECT_EQ(openAs(0), "/dev/null");
    EXPECT_TRUE(openAs(1).starts_with("pipe:")) << openAs(1);
    EXPECT_NE(openAs(2), "");
    // With 0 filled by /dev/null, an id of 0 would mean a socket took standard input.
    EXPECT_NE(login->id, 0);
    EXPECT_TRUE(openAs(login->id).starts_with("socket:")) << openAs(login->id);
    std::int32_t lastNpc = -1;
    // Character records follow the login, each with a larger npcId than the one before. The first
    // record of another type ends the loop.
    for (;;) {
        const std::optional<Player> next = client.receive();
        ASSERT_TRUE(next);
        if (next->type != MSG_NPC) {
            break;
        }
        EXPECT_GT(next->npcId, lastNpc);
        lastNpc = next->npcId;
    }
    EXPECT_GE(lastNpc, 0) << "some characters were placed";
    // The accept line names the same number the login gave as the id.
    EXPECT_TRUE(server.waitForConsole("accept 127.0.0.1 sock = " + std::to_string(login->id) + "\n"))
        << server.console();
}

TEST(WaystationBinary, EndsWithOneLineOnStandardErrorWhenItsTcpPortIsTaken)
{
    ASSERT_TRUE(waitForFreePort(SERVER_PORT));
    // A TCP listener on the port makes the server's own bind fail.
    const int holder = listenOnLoopback(SERVER_PORT, 1);
    ASSERT_GE(holder, 0);

    WaystationProcess server(WAYSTATION_PATH, ServerInput::DevNull, {}, ServerErrors::Captured);
    ASSERT_TRUE(server.started());
    // Exit code 1, a single line naming bind and EADDRINUSE, and no banner.
    EXPECT_EQ(server.waitForExit(), 1);
    EXPECT_EQ(server.errors(), utf8(u8"ポート 9850 で待ち受けできません: bind: ") + std::strerror(EADDRINUSE) + "\n");
    EXPECT_EQ(server.console(), "") << "no banner for a server that cannot be reached";
    close(holder);
}

TEST(WaystationBinary, RunsOnTcpAloneWithOneLineOnStandardErrorWhenOnlyItsUdpPortIsTaken)
{
    ASSERT_TRUE(waitForFreePort(SERVER_PORT));
    // Only UDP is held, so the TCP bind still succeeds.
    const int holder = udpOnLoopback(SERVER_PORT);
    ASSERT_GE(holder, 0);

    WaystationProcess server(WAYSTATION_PATH, ServerInput::DevNull, {}, ServerErrors::Captured);
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(server.waitForConsole(
        utf8(u8"サーバ待ち受け状態です\nクライアントプログラムを起動してください\n")))
        << server.console() << server.errors();
    EXPECT_EQ(server.errors(), utf8(u8"ポート 9850 (UDP) で待ち受けできません。TCP だけで続けます: bind: ") +
                                   std::strerror(EADDRINUSE) + "\n");

    // It plays: a step comes back over TCP, and its datagram copy still
    // reaches the player's own address.
    TestClient client(SERVER_PORT, {.udp = true});
    // The login comes first, and the test asserts on its type before sending the step.
    const std::optional<Player> login = client.receive();
    ASSERT_TRUE(login);
    ASSERT_EQ(login->type, MSG_LOGIN);
    client.send(record(MSG_RIGHT, 10, 20, FACE_RIGHT));
    std::optional<Player> move;
    // Records of other types are skipped until the move arrives or receive times out.
    do {
        move = client.receive();
    } while (move && move->type != MSG_MOVE);
    ASSERT_TRUE(move) << "the step was not relayed";
    EXPECT_EQ(move->id, login->id);
    EXPECT_EQ(move->x, 11);
    // The datagram left first, so it is there by the time the TCP copy is.
    const std::optional<Player> datagram = client.receiveDatagram();
    ASSERT_TRUE(datagram);
    // The datagram copy matches the TCP move byte for byte.
    EXPECT_EQ(std::memcmp(&*datagram, &*move, sizeof(Player)), 0);
    close(holder);
}
