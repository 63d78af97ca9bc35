#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

#include "server/console.h"
#include "server/cserver.h"
#include "shared/player.h"

// Everything the server keeps for its whole life.
struct ServerState {
    CServer server;
    SOCKET udpSock = INVALID_SOCKET;  // every datagram goes out on it
    std::list<Player> players;        // stored records of the connected players, in accept order
    std::list<Player> npcs;           // stored records of the non-player characters
    std::vector<std::uint32_t> loggedOut;  // ids of the connections closed in this cycle
    // Copies of records to broadcast at the end of this cycle.
    std::vector<Player> moveEvents;
    std::vector<Player> chatEvents;
    std::vector<Player> attackEvents;
    std::vector<Player> hitEvents;
    std::vector<Player> deathEvents;
    std::vector<Player> npcMoveEvents;
    std::int64_t lastNpcTick = 0;              // clock of the last non-player-character tick
    std::function<std::int64_t()> clock;       // whole seconds
    Console console;
};

// One cycle: accept and log in at most one newcomer, receive at most one
// record from each player, announce closed connections, tick the
// non-player characters when due, broadcast the cycle's events, and flush.
// True when it accepted, received or logged out anyone.
bool RunCycle(ServerState& state);

// Waits until a socket has work for the cycle or the next tick is due;
// returns at once when a whole record is already collected.
void WaitForWork(ServerState& state);
