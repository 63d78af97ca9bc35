#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "shared/monotonic_clock.h"
#include "live_server.h"
#include "test_client.h"
#include "watcher.h"
#include "support/process_stats.h"
#include "support/utf8_text.h"

namespace {

std::string logoutLine(std::int32_t id)
{
    return utf8(u8"Socket = ") + std::to_string(id) + utf8(u8" がログアウトしました \n");
}

// A client's own login record, read before it starts misbehaving.
std::int32_t loginId(TestClient& client)
{
    const std::optional<Player> login = client.receive();
    EXPECT_TRUE(login && login->type == MSG_LOGIN);
    return login ? login->id : 0;
}

// The real server, abused by some clients while watchers check everything
// they are sent; afterwards a newcomer must still get a sound login sequence.
class LiveFaults : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << "port " << SERVER_PORT << " stays taken"; }

    Watcher& addWatcher()
    {
        std::vector<std::int32_t> already;
        for (const auto& watcher : watchers) {
            already.push_back(watcher->id);
        }
        watchers.push_back(std::make_unique<Watcher>(SERVER_PORT, already));
        return *watchers.back();
    }

    void pumpAll()
    {
        for (const auto& watcher : watchers) {
            watcher->pump();
        }
        server.console();
    }

    // Waits until every watcher knows exactly the other watchers, then checks
    // that a newcomer gets a list record for each of them, in the order they came.
    void expectSoundNewcomer()
    {
        for (const auto& watcher : watchers) {
            ASSERT_TRUE(watcher->pumpUntil([&] { return watcher->others.size() == watchers.size() - 1; }))
                << "watcher " << watcher->id << " still knows " << watcher->others.size() << " others";
            EXPECT_TRUE(watcher->awaitEchoes());
        }
        const Watcher& newcomer = addWatcher();
        EXPECT_GT(newcomer.id, 0);
        for (std::size_t i = 0; i + 1 < watchers.size(); ++i) {
            ASSERT_TRUE(watchers[i]->pumpUntil([&] { return watchers[i]->others.count(newcomer.id) == 1; }));
        }
    }

    LiveServer server;
    std::vector<std::unique_ptr<Watcher>> watchers;
};

TEST_F(LiveFaults, RandomBytesAndRandomRecordsFromSeveralClientsAtOnce)
{
    addWatcher();
    addWatcher();
    std::mt19937 random(20240611);
    std::vector<std::unique_ptr<TestClient>> noisy;
    std::vector<std::int32_t> noisyIds;
    std::vector<std::size_t> bytesSent(4, 0);
    for (int i = 0; i < 4; ++i) {
        noisy.push_back(std::make_unique<TestClient>(SERVER_PORT));
        noisyIds.push_back(loginId(*noisy.back()));
    }

    const std::int32_t handled[] = {MSG_UP, MSG_DOWN, MSG_LEFT, MSG_RIGHT, MSG_CHAT, MSG_ATTACK};
    const auto anyInt = [&] { return static_cast<std::int32_t>(random()); };
    const auto nearMap = [&] { return static_cast<std::int32_t>(random() % 56) - 3; };
    for (int round = 0; round < 300; ++round) {
        for (std::size_t client = 0; client < noisy.size(); ++client) {
            std::vector<std::uint8_t> bytes;
            switch (random() % 3) {
            case 0:
                // Bytes of any length: everything after them is out of step.
                bytes.resize(1 + random() % 300);
                for (std::uint8_t& byte : bytes) {
                    byte = static_cast<std::uint8_t>(random());
                }
                break;
            case 1: {
                // A record the server acts on, every field random, often near the map.
                Player noise;
                auto* raw = reinterpret_cast<std::uint8_t*>(&noise);
                for (std::size_t at = 0; at < sizeof noise; ++at) {
                    raw[at] = static_cast<std::uint8_t>(random());
                }
                noise.type = handled[random() % std::size(handled)];
                if (random() % 2 == 0) {
                    noise.x = nearMap();
                    noise.y = nearMap();
                    noise.dir = static_cast<std::int32_t>(random() % 4) * 3;
                }
                bytes.assign(raw, raw + sizeof noise);
                break;
            }
            default: {
                // A record with any code at all.
                const Player noise = record(anyInt(), anyInt(), anyInt(), anyInt());
                const auto* raw = reinterpret_cast<const std::uint8_t*>(&noise);
                bytes.assign(raw, raw + sizeof noise);
                break;
            }
            }
            noisy[client]->sendBytes(bytes.data(), bytes.size());
            bytesSent[client] += bytes.size();
        }
        if (round % 20 == 0) {
            for (const auto& watcher : watchers) {
                watcher->chat();
            }
        }
        pumpAll();
    }
    // Three of them fill up their last record and end with a chat line, so
    // the watchers can tell when the server has been through all their noise;
    // the fourth leaves in the middle of a record.
    for (std::size_t client = 0; client + 1 < noisy.size(); ++client) {
        const std::vector<std::uint8_t> fill((RECORD_SIZE - bytesSent[client] % RECORD_SIZE) % RECORD_SIZE, 0);
        noisy[client]->sendBytes(fill.data(), fill.size());
        Player last = record(MSG_CHAT);
        std::strcpy(last.text, "end of noise");
        noisy[client]->send(last);
    }
    for (std::size_t client = 0; client + 1 < noisy.size(); ++client) {
        ASSERT_TRUE(watchers[0]->pumpUntil([&] {
            const std::vector<std::string>& lines = watchers[0]->chatsFrom(noisyIds[client]);
            return !lines.empty() && std::string(lines.back().c_str()) == "end of noise";
        }));
    }
    for (std::size_t client = 0; client < noisy.size(); ++client) {
        if (client % 2 == 0) {
            noisy[client]->reset();
        }
    }
    noisy.clear();

    expectSoundNewcomer();
    for (const std::int32_t gone : noisyIds) {
        EXPECT_NE(std::find(watchers[0]->left.begin(), watchers[0]->left.end(), gone), watchers[0]->left.end());
    }
}

TEST_F(LiveFaults, RecordsCutAtEveryByteBoundaryArriveWhole)
{
    Watcher& watcher = addWatcher();
    auto cutter = std::make_unique<TestClient>(SERVER_PORT);
    const std::int32_t cutterId = loginId(*cutter);

    // Chat lines of a full 80 bytes, so every cut that falls in the text splits it.
    std::vector<std::string> sent;
    for (std::size_t cut = 1; cut < RECORD_SIZE; ++cut) {
        Player line = record(MSG_CHAT);
        for (std::size_t i = 0; i < TEXT_MAX_BYTES; ++i) {
            line.text[i] = static_cast<char>('A' + (cut + i) % 26);
        }
        std::snprintf(line.text, 9, "cut %03zu", cut);
        line.text[8] = ' ';
        line.text[TEXT_MAX_BYTES] = '\0';
        sent.emplace_back(line.text, sizeof line.text);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&line);
        cutter->sendBytes(bytes, cut);
        usleep(1000);
        cutter->sendBytes(bytes + cut, RECORD_SIZE - cut);
        cutter->drain();
        pumpAll();
    }

    ASSERT_TRUE(watcher.pumpUntil([&] { return watcher.chatsFrom(cutterId).size() >= sent.size(); }));
    EXPECT_EQ(watcher.chatsFrom(cutterId), sent);
    cutter.reset();
    expectSoundNewcomer();
}

TEST_F(LiveFaults, ClientsKilledInTheMiddleOfARecordAreLoggedOutAndTheirHalfRecordIsDropped)
{
    Watcher& watcher = addWatcher();
    std::vector<std::int32_t> killed;
    for (std::size_t i = 0; i < 12; ++i) {
        TestClient victim(SERVER_PORT);
        const std::int32_t victimId = loginId(victim);
        killed.push_back(victimId);
        // Socket numbers come back: a victim may have the id of an earlier one.
        const std::size_t earlier = watcher.chatsFrom(victimId).size();
        Player whole = record(MSG_CHAT);
        std::snprintf(whole.text, sizeof whole.text, "whole %zu", i);
        victim.send(whole);
        Player half = record(MSG_CHAT);
        std::strcpy(half.text, "never");
        victim.sendBytes(&half, 1 + (i * 11) % (RECORD_SIZE - 1));
        ASSERT_TRUE(watcher.pumpUntil([&] { return watcher.chatsFrom(victimId).size() == earlier + 1; }));
        // A killed process's kernel closes its socket: with a reset when data
        // it never read is waiting (it read only its login), else in order.
        if (i % 3 == 0) {
            victim.reset();
        } else if (i % 3 == 1) {
            victim.drain();
        }
    }

    ASSERT_TRUE(watcher.pumpUntil([&] { return watcher.left.size() == killed.size(); }));
    EXPECT_EQ(watcher.left, killed);
    for (const std::int32_t victimId : killed) {
        const auto victims = static_cast<std::size_t>(std::count(killed.begin(), killed.end(), victimId));
        ASSERT_EQ(watcher.chatsFrom(victimId).size(), victims) << "a half record was handled";
        for (const std::string& text : watcher.chatsFrom(victimId)) {
            EXPECT_EQ(text.rfind("whole ", 0), 0u) << text;
        }
        EXPECT_NE(server.console().find(logoutLine(victimId)), std::string::npos) << victimId;
    }
    expectSoundNewcomer();
}

TEST_F(LiveFaults, AClientThatNeverReadsIsLoggedOutWhileTheOthersGetEverything)
{
    Watcher& first = addWatcher();
    Watcher& second = addWatcher();
    TestClient silent(SERVER_PORT, {.receiveBuffer = 4096});
    ASSERT_TRUE(first.pumpUntil([&] { return first.others.size() == 2; }));
    std::int32_t silentId = 0;
    for (const std::int32_t other : first.others) {
        if (other != second.id) {
            silentId = other;
        }
    }

    // Chat lines keep coming, every one sent to the silent client as well,
    // until its backlog passes the bound.
    const auto silentGone = [&] { return first.others.count(silentId) == 0; };
    for (int burst = 0; burst < 4000 && !silentGone(); ++burst) {
        for (int i = 0; i < 16; ++i) {
            first.chat();
            second.chat();
        }
        first.awaitEchoes();
        second.awaitEchoes();
        server.console();
    }
    ASSERT_TRUE(silentGone()) << "the client that never reads is still logged in";
    EXPECT_NE(server.console().find(logoutLine(silentId)), std::string::npos);
    expectSoundNewcomer();
}

TEST_F(LiveFaults, TwoHundredQuickConnectsAndDisconnects)
{
    Watcher& watcher = addWatcher();
    constexpr std::size_t STORM = 200;
    for (std::size_t i = 0; i < STORM; ++i) {
        TestClient quick(SERVER_PORT);
        switch (i % 4) {
        case 0:  // gone at once, in order
            break;
        case 1:  // gone at once, with a reset
            quick.reset();
            break;
        case 2:  // gone once its login is there
            loginId(quick);
            break;
        default:  // gone right after a record
            quick.send(record(MSG_RIGHT, 10, 10, FACE_RIGHT));
            break;
        }
        if (i % 10 == 0) {
            pumpAll();
        }
    }

    ASSERT_TRUE(watcher.pumpUntil([&] { return watcher.left.size() == STORM; }))
        << watcher.joined.size() << " joined, " << watcher.left.size() << " left";
    EXPECT_EQ(watcher.joined.size(), STORM);
    EXPECT_TRUE(watcher.others.empty());
    expectSoundNewcomer();
}

}  // namespace

namespace {

// How many descriptor numbers below the limit the process has free. It may
// have inherited some above the limit, which take no room below it.
std::size_t freeDescriptors(pid_t pid, rlim_t limit)
{
    std::size_t used = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        used += std::stoul(entry.path().filename().string()) < limit ? 1 : 0;
    }
    return limit - used;
}

// The process's soft limit on descriptors, 0 when it cannot be read.
unsigned long softDescriptorLimit(pid_t pid)
{
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    for (std::string line; std::getline(limits, line);) {
        if (line.rfind("Max open files", 0) == 0) {
            return std::stoul(line.substr(std::strlen("Max open files")));
        }
    }
    return 0;
}

// The most processor time the server may use while it should be waiting, as
// a share of the time waited. A spinning server burns a whole core, a share of
// 1; waiting as it should, it uses about 0.03 under a chat flood and 0.01
// with connections held in the listen queue (0.08 and 0.01 in the sanitizer
// build). A quarter lies well apart from both, so a slow or busy machine does
// not fail these tests and a spin does not pass them.
constexpr double MOST_CPU_SHARE_WHILE_WAITING = 0.25;

constexpr rlim_t HARD_DESCRIPTOR_LIMIT = 64;

// The server started with a soft descriptor limit of 16 under a hard one of 64.
class LiveDescriptorLimit : public LiveFaults {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start({16, HARD_DESCRIPTOR_LIMIT})) << "port " << SERVER_PORT << " stays taken";
    }
};

TEST_F(LiveDescriptorLimit, ConnectionsPastTheLimitWaitWithoutSpinningAndLogInAsOthersLeave)
{
    EXPECT_EQ(softDescriptorLimit(server.pid()), HARD_DESCRIPTOR_LIMIT) << "the soft limit is raised to the hard one";
    Watcher& first = addWatcher();
    Watcher& second = addWatcher();
    const std::size_t free = freeDescriptors(server.pid(), HARD_DESCRIPTOR_LIMIT);

    // More connections than the server has descriptors left: the first ones
    // log in, the rest wait in the listen queue.
    std::vector<std::unique_ptr<TestClient>> crowd;
    for (std::size_t i = 0; i < free + 20; ++i) {
        crowd.push_back(std::make_unique<TestClient>(SERVER_PORT));
    }
    ASSERT_TRUE(first.pumpUntil([&] { return first.others.size() == 1 + free; }))
        << first.others.size() << " others for " << free << " free descriptors";
    ASSERT_TRUE(second.pumpUntil([&] { return second.others.size() == 1 + free; }));

    // While they wait, the server idles and those in keep playing.
    const double cpuBefore = processCpuSeconds(server.pid());
    const std::int64_t start = monotonicNs();
    for (int round = 0; round < 20; ++round) {
        first.chat();
        second.chat();
        ASSERT_TRUE(first.awaitEchoes());
        ASSERT_TRUE(second.awaitEchoes());
        usleep(100000);
    }
    const double waited = static_cast<double>(monotonicNs() - start) / NS_PER_SECOND;
    const double used = processCpuSeconds(server.pid()) - cpuBefore;
    EXPECT_LT(used, waited * MOST_CPU_SHARE_WHILE_WAITING) << "processor seconds used in " << waited << " s of waiting connections";
    EXPECT_EQ(first.others.size(), 1 + free) << "nobody more was let in";
    EXPECT_TRUE(crowd[free]->nothingPending()) << "the first one waiting has no login yet";

    // Each one that leaves lets one waiting connection in, in the order they came.
    for (std::size_t leaver = 0; leaver < 3; ++leaver) {
        crowd[leaver] = nullptr;
        const std::optional<Player> login = crowd[free + leaver]->receive();
        ASSERT_TRUE(login) << "waiting connection " << leaver;
        EXPECT_EQ(login->type, MSG_LOGIN);
    }
    ASSERT_TRUE(first.pumpUntil([&] { return first.left.size() == 3 && first.others.size() == 1 + free; }));
    for (const std::int32_t gone : first.left) {
        EXPECT_NE(server.console().find(logoutLine(gone)), std::string::npos) << gone;
    }
}

TEST_F(LiveFaults, AChatFloodIsHeldBackWithoutSpinningAndNobodyIsDropped)
{
    Watcher& watcher = addWatcher();
    TestClient flooder(SERVER_PORT);
    const std::int32_t flooderId = loginId(flooder);
    ASSERT_TRUE(watcher.pumpUntil([&] { return watcher.others.count(flooderId) == 1; }));

    // The flooder keeps its socket full of chat lines and reads all it is
    // sent; the watcher chats beside it, its lines coming back each time.
    Player line = record(MSG_CHAT);
    std::strcpy(line.text, "flood");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&line);
    std::size_t offset = 0;  // bytes of the current line already sent
    std::size_t echoes = 0;
    const double cpuBefore = processCpuSeconds(server.pid());
    const std::int64_t start = monotonicNs();
    while (monotonicNs() - start < 2 * NS_PER_SECOND) {
        for (std::size_t taken; (taken = flooder.sendWithoutWaiting(bytes + offset, RECORD_SIZE - offset)) > 0;) {
            offset = (offset + taken) % RECORD_SIZE;
        }
        echoes += flooder.drain().size();
        watcher.chat();
        ASSERT_TRUE(watcher.awaitEchoes());
        usleep(10000);
    }
    const double flooded = static_cast<double>(monotonicNs() - start) / NS_PER_SECOND;
    const double used = processCpuSeconds(server.pid()) - cpuBefore;
    EXPECT_LT(used, flooded * MOST_CPU_SHARE_WHILE_WAITING) << "processor seconds used in " << flooded << " s of flooding";
    EXPECT_GT(watcher.chatsFrom(flooderId).size(), 0u);
    EXPECT_GT(echoes, 0u);
    EXPECT_EQ(watcher.others.count(flooderId), 1u) << "the flooder was dropped";
}

}  // namespace
