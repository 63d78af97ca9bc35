#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ledger.h"
#include "server_process.h"
#include "sim_player.h"

// Drives simulated players against a running server from one thread with
// epoll: the walkers' steps, chat lines and attacks on their timers, every
// record and datagram read as it arrives, and an optional storm of short
// connections.
class LoadRun {
public:
    LoadRun(ServerProcess& server, std::uint16_t port, std::size_t walkers, std::uint32_t seed);
    ~LoadRun();

    LoadRun(const LoadRun&) = delete;
    LoadRun& operator=(const LoadRun&) = delete;

    // Connects the walkers and waits until each has its login sequence and
    // knows every other walker.
    bool connectWalkers(double timeoutSeconds);

    // Connects a player that never reads; its id once the walkers know it.
    std::int32_t addSilentPlayer(double timeoutSeconds);

    // Connects a player that floods chat from then on, on every turn of the loop.
    bool addFlooder(double timeoutSeconds);

    // Keeps total storm clients coming, inFlight at a time: half leave once
    // their login record arrives, half as soon as they are connected.
    void startStorm(std::size_t total, std::size_t inFlight);
    bool stormDone() const { return stormFinished == stormTotal; }
    std::size_t stormLogins() const { return stormLoginsRead; }

    // Runs the loop for up to seconds, the walkers acting when walking is on;
    // stops early once done() holds.
    void run(double seconds, bool walking, const std::function<bool()>& done = {});

    // Reads until every walker has every record the walkers sent, or the time is up.
    bool drain(double seconds);

    // Records the walkers sent that some walker never got.
    std::uint64_t missingRecords() const;
    // How far the walkers' counts differ in the broadcasts all of them must
    // see alike once all were in: hits, deaths and non-player-character moves.
    std::uint64_t broadcastDifferences() const;

    // True when every walker knows exactly the other walkers (and extra more).
    bool everyoneKnowsEveryone(std::size_t extra) const;

    const SimPlayer& walker(std::size_t index) const { return *slots[index]; }

    Ledger ledger;
    std::size_t walkersLostConnection = 0;

private:
    enum Kind : std::uint64_t { TCP = 0, UDP = 1, CONNECTING = 2, CONSOLE = 3 };

    void turn(bool walking, int maxWaitMs);
    void onEvent(std::uint64_t token);
    void watch(int fd, std::uint32_t events, std::size_t slot, Kind kind, bool modify = false);
    std::size_t addPlayer(std::unique_ptr<SimPlayer> player);
    void connectAndWatch(std::size_t slot);
    void topUpStorm();
    void retire(std::size_t slot);
    void countBroadcastsFromHere();

    // What one walker has seen of the broadcasts everyone must see alike.
    struct Broadcasts {
        std::uint64_t hits;
        std::uint64_t deaths;
        std::uint64_t npcMoves;
    };

    ServerProcess& server;
    std::uint16_t port;
    int epoll = -1;
    std::uint32_t seed;
    std::size_t walkers;
    // Every player by slot: the walkers first, then the others; a slot is
    // empty once its storm client has gone, and taken again by the next.
    std::vector<std::unique_ptr<SimPlayer>> slots;
    std::vector<std::size_t> freeSlots;
    std::vector<std::size_t> flooders;
    std::vector<Broadcasts> baseline;  // each walker's counts once all were in
    std::size_t stormTotal = 0;
    std::size_t stormInFlightLimit = 0;
    std::size_t stormStarted = 0;
    std::size_t stormFinished = 0;
    std::size_t stormInFlight = 0;
    std::size_t stormLoginsRead = 0;
};
