#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "server/server_cycle.h"
#include "test_client.h"

// A server on a free port with a fake clock and its console in memory, for
// tests that step its cycle one at a time.
class ServerTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Waits until the server has input (or the next tick is due), then runs one cycle.
    bool cycleAfterInput();

    // Connects a client and logs it in, reading its login sequence and the
    // newcomer's login record at every earlier client. Returns its id.
    std::int32_t join(TestClient::Options options = {});

    std::string consoleText();

    std::int64_t now = 1000;
    ServerState state;
    CServer::SetupReport setup;
    std::uint16_t port = 0;
    std::vector<std::unique_ptr<TestClient>> clients;

private:
    std::FILE* consoleOut = nullptr;
    char* consoleBuffer = nullptr;
    std::size_t consoleSize = 0;
};

// A non-player character standing on (x, y).
Player npcAt(std::int32_t npcId, std::int32_t x, std::int32_t y);

// The bytes of the text field as a string.
std::string textOf(const Player& record);
