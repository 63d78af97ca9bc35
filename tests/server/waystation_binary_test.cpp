#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "test_client.h"
#include "tests/support/utf8_text.h"

namespace {

constexpr std::uint16_t SERVER_PORT = 9850;

// Waits, up to a minute, until nothing listens on the port: another program
// may be using it for a while.
bool waitForFreePort(std::uint16_t port)
{
    for (int tries = 0; tries < 300; ++tries) {
        const int probe = socket(AF_INET, SOCK_STREAM, 0);
        const int reuse = 1;
        setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        const bool free = bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        close(probe);
        if (free) {
            return true;
        }
        usleep(200000);
    }
    return false;
}

// The real server, started with standard input closed and standard output on
// a pipe; killed at the end.
class RunningServer {
public:
    RunningServer()
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, 0);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
        char program[] = WAYSTATION_PATH;
        char* arguments[] = {program, nullptr};
        char locale[] = "LC_ALL=C.UTF-8";
        char* environment[] = {locale, nullptr};
        if (posix_spawn(&pid, program, &actions, nullptr, arguments, environment) != 0) {
            pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        output = pipeEnds[0];
    }

    ~RunningServer()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (output >= 0) {
            close(output);
        }
    }

    // Reads standard output until it holds text, waiting a few seconds at most.
    bool waitForOutput(const std::string& text)
    {
        for (int waits = 0; printed.find(text) == std::string::npos; ++waits) {
            pollfd readable{output, POLLIN, 0};
            if (waits == 50 || poll(&readable, 1, 100) < 0) {
                return false;
            }
            if (readable.revents == 0) {
                continue;
            }
            char bytes[512];
            const ssize_t got = read(output, bytes, sizeof bytes);
            if (got <= 0) {
                return false;
            }
            printed.append(bytes, static_cast<std::size_t>(got));
        }
        return true;
    }

    pid_t pid = -1;
    int output = -1;
    std::string printed;
};

}  // namespace

TEST(WaystationBinary, GreetsAClientOnPort9850AndLogsTheConnection)
{
    ASSERT_TRUE(waitForFreePort(SERVER_PORT));
    RunningServer server;
    ASSERT_GT(server.pid, 0);
    ASSERT_TRUE(server.waitForOutput(
        utf8(u8"サーバ待ち受け状態です\nクライアントプログラムを起動してください\n")))
        << server.printed;

    TestClient client(SERVER_PORT);
    const std::optional<Player> login = client.receive();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->type, MSG_LOGIN);
    // Started with standard input closed: the server puts /dev/null there
    // first, so 0 to 2 stay standard descriptors and the listening and UDP
    // sockets take 3 and 4.
    EXPECT_GE(login->id, 5);
    std::int32_t lastNpc = -1;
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
    EXPECT_TRUE(server.waitForOutput("accept 127.0.0.1 sock = " + std::to_string(login->id) + "\n"))
        << server.printed;
}
