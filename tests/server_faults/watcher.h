#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "test_client.h"

// A well-behaved player: it reads everything the server sends it and checks
// each record as it comes, reporting any that is not whole, aligned and sane
// as a test failure. Its own chat lines must come back byte for byte, in order.
class Watcher {
public:
    // Connects and checks the login sequence: its own MSG_LOGIN, one MSG_LIST
    // for each id of `already` in that order, then MSG_NPC records in rising
    // npcId (ended by the echo of a first chat line).
    Watcher(std::uint16_t port, const std::vector<std::int32_t>& already);

    // Reads what has arrived and checks it.
    void pump();

    // Pumps until done() holds; false when it does not within timeoutMs.
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 20000);

    // Sends a chat line whose echo must come back.
    void chat();
    bool allEchoesBack() const { return echoed == sentChats.size(); }
    // Pumps until every chat line it sent has come back.
    bool awaitEchoes();

    // Every chat text, all 81 bytes, relayed for the given player.
    const std::vector<std::string>& chatsFrom(std::int32_t player) { return chats[player]; }

    std::int32_t id = 0;
    std::set<std::int32_t> others;          // players it knows to be connected
    std::vector<std::int32_t> joined;       // ids of MSG_LOGIN records after its own, in order
    std::vector<std::int32_t> left;         // ids of MSG_LOGOUT records, in order
    std::size_t npcs = 0;

private:
    void check(const Player& record);
    bool known(std::int32_t player) const;

    TestClient client;
    bool inWorld = false;
    std::int32_t lastNpcId = -1;
    std::set<std::int32_t> everSeen;  // a hit may name a player whose logout came first
    std::vector<std::string> sentChats;
    std::size_t echoed = 0;
    std::map<std::int32_t, std::vector<std::string>> chats;
};
