#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shared/monotonic_clock.h"
#include "server_fixture.h"

namespace {

// The server with its receive limit on a clock that moves only when the test
// moves it.
class ReceiveLimit : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        state.server.timerClock = [this] { return clockNs; };
    }

    std::int64_t interval() const { return NS_PER_SECOND / state.server.receiveLimit.perSecond; }

    // Runs cycles while they find something to do; the chat lines handled.
    std::size_t chatsUntilIdle()
    {
        std::size_t handled = 0;
        while (RunCycle(state)) {
            handled += state.chatEvents.size();
        }
        return handled;
    }

    std::int64_t clockNs = 0;
};

TEST_F(ReceiveLimit, AFloodIsRelayedNoFasterThanTheLimitInOrderAndNoneIsLost)
{
    const auto burst = static_cast<std::size_t>(state.server.receiveLimit.burst);
    const std::int32_t flooder = join();
    join();
    TestClient& observer = *clients[1];
    std::vector<Player> flood(3 * burst, record(MSG_CHAT));
    for (std::size_t i = 0; i < flood.size(); ++i) {
        std::snprintf(flood[i].text, sizeof flood[i].text, "flood %zu", i);
    }
    clients[0]->sendBytes(flood.data(), flood.size() * sizeof(Player));
    clients[0]->drain();

    // While the clock stands, one burst goes out, one record a cycle; then
    // the flooder, its socket still readable, gives the wait nothing to do.
    EXPECT_TRUE(cycleAfterInput());
    EXPECT_EQ(1 + chatsUntilIdle(), burst);
    EXPECT_FALSE(state.server.HasWorkReady());
    EXPECT_FALSE(state.server.Poll(0));

    // From then on, a record an interval.
    constexpr std::size_t SPAN_INTERVALS = 50;
    std::size_t handled = 0;
    for (std::size_t step = 0; step < SPAN_INTERVALS * 10; ++step) {
        clockNs += interval() / 10;
        handled += chatsUntilIdle();
    }
    EXPECT_LE(handled, SPAN_INTERVALS);
    EXPECT_GE(handled, SPAN_INTERVALS - 1);

    // The flooder leaves; its close is found behind all it sent, as time goes on.
    clients[0] = nullptr;
    for (int step = 0; step < 100000 && state.players.size() == 2; ++step) {
        clockNs += interval();
        chatsUntilIdle();
    }
    ASSERT_EQ(state.players.size(), 1u);
    for (const Player& sent : flood) {
        const std::optional<Player> relayed = observer.receive();
        ASSERT_TRUE(relayed);
        ASSERT_EQ(relayed->type, MSG_CHAT_TEXT);
        EXPECT_EQ(relayed->id, flooder);
        ASSERT_STREQ(relayed->text, sent.text);
    }
    const std::optional<Player> logout = observer.receive();
    ASSERT_TRUE(logout);
    EXPECT_EQ(logout->type, MSG_LOGOUT);
    EXPECT_EQ(logout->id, flooder);
}

TEST_F(ReceiveLimit, AClientSendingAsFastAsARealOneIsNeverHeldBack)
{
    join();
    // A step and a chat line in every frame at 60 frames a second, each
    // frame's pair in one write, handled in two cycles straight away.
    for (int frame = 0; frame < 3 * 60; ++frame) {
        clockNs = frame * NS_PER_SECOND / 60;
        Player pair[2] = {record(MSG_RIGHT, 10, 20, FACE_RIGHT), record(MSG_CHAT)};
        clients[0]->sendBytes(pair, sizeof pair);
        ASSERT_TRUE(cycleAfterInput()) << "frame " << frame;
        EXPECT_EQ(state.moveEvents.size(), 1u);
        ASSERT_TRUE(RunCycle(state)) << "frame " << frame;
        EXPECT_EQ(state.chatEvents.size(), 1u);
        clients[0]->drain();
    }
}

}  // namespace
