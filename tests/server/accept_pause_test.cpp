#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstddef>
#include <memory>
#include <optional>

#include "shared/monotonic_clock.h"
#include "server_fixture.h"

namespace {

// The server with an accept that fails when the test says so, and its timers
// on a clock that moves only when the test moves it.
class OutOfDescriptors : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        state.server.timerClock = [this] { return clockNs; };
        state.server.acceptCall = [this](SOCKET listener, sockaddr* address, socklen_t* length) {
            if (failuresLeft > 0) {
                --failuresLeft;
                errno = failure;
                return INVALID_SOCKET;
            }
            return ::accept(listener, address, length);
        };
    }

    // A newcomer whose accept fails once with the error.
    TestClient& connectFailingWith(int error)
    {
        failure = error;
        failuresLeft = 1;
        clients.push_back(std::make_unique<TestClient>(port));
        EXPECT_FALSE(cycleAfterInput()) << "nobody was accepted";
        EXPECT_EQ(failuresLeft, 0);
        return *clients.back();
    }

    // The newcomer is still pending, and nothing wakes the server for it.
    void checkStillWaiting(TestClient& newcomer, std::size_t players)
    {
        EXPECT_FALSE(state.server.HasWorkReady());
        EXPECT_FALSE(state.server.Poll(0));
        EXPECT_FALSE(RunCycle(state));
        ASSERT_EQ(state.players.size(), players);
        EXPECT_TRUE(newcomer.nothingPending());
    }

    std::int64_t clockNs = 0;
    int failure = 0;
    int failuresLeft = 0;
};

TEST_F(OutOfDescriptors, WhenTheSystemsTableIsFullAcceptIsTriedAgainOnATimerWithoutSpinning)
{
    TestClient& newcomer = connectFailingWith(ENFILE);
    clockNs += CServer::ACCEPT_RETRY_NS - 1;
    ASSERT_NO_FATAL_FAILURE(checkStillWaiting(newcomer, 0));

    // A long wait lasts only until the retry is due: a millisecond while the
    // clock stands a nanosecond short of it, nothing once it is there.
    constexpr int LONG_WAIT_MS = 10000;
    const std::int64_t start = monotonicNs();
    EXPECT_FALSE(state.server.Poll(LONG_WAIT_MS));
    clockNs += 1;
    EXPECT_TRUE(state.server.Poll(LONG_WAIT_MS));
    EXPECT_LT(monotonicNs() - start, LONG_WAIT_MS * NS_PER_MS / 2) << "a wait ran to its timeout";

    EXPECT_TRUE(RunCycle(state));
    ASSERT_EQ(state.players.size(), 1u);
    const std::optional<Player> login = newcomer.receive();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->type, MSG_LOGIN);
}

TEST_F(OutOfDescriptors, WhenTheProcessIsOutOfDescriptorsAcceptWaitsForAClose)
{
    join();
    TestClient& newcomer = connectFailingWith(EMFILE);
    clockNs += 100 * CServer::ACCEPT_RETRY_NS;
    ASSERT_NO_FATAL_FAILURE(checkStillWaiting(newcomer, 1));

    clients.front() = nullptr;
    EXPECT_TRUE(cycleAfterInput()) << "the logout";
    EXPECT_TRUE(cycleAfterInput()) << "the newcomer's login";
    ASSERT_EQ(state.players.size(), 1u);
    const std::optional<Player> login = newcomer.receive();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->type, MSG_LOGIN);
}

}  // namespace
