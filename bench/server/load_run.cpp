/*
 * Runs one epoll loop over every simulated player's sockets and the server's console. Each
 * registration carries a token that packs the player's slot above two kind bits, so onEvent finds
 * both the player and the kind of event. turn lets due walkers act, feeds flooders, tops up the
 * storm, then waits until the next walker action or at most maxWaitMs. run repeats turns until a
 * deadline or a done condition. connectWalkers must come first: it puts the walkers in slots 0 to
 * walkers - 1, which later code assumes, and takes the broadcast baseline.
 */
#include "load_run.h"

#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>

#include "shared/monotonic_clock.h"

namespace {

// At most 512 events are handled per wait; the rest come back on the next turn.
constexpr int MAX_EVENTS = 512;
// Two bits are enough for the four Kind values.
constexpr std::uint64_t KIND_BITS = 2;

// Walker i draws from seed + i. The silent player and the flooder draw from
// offsets far past any run's number of walkers, so that neither repeats a
// walker's draws; any such offsets would do.
constexpr std::uint32_t SILENT_SEED_OFFSET = 7777;
constexpr std::uint32_t FLOODER_SEED_OFFSET = 9999;

}  // namespace

LoadRun::LoadRun(ServerProcess& server, std::uint16_t port, std::size_t walkers, std::uint32_t seed)
    : ledger(walkers), server(server), port(port), seed(seed), walkers(walkers)
{
    epoll = epoll_create1(EPOLL_CLOEXEC);
    // The console is registered with slot 0. onEvent tests the kind before the slot, so it is
    // never taken for walker 0.
    watch(server.consoleFd(), EPOLLIN, 0, CONSOLE);
}

LoadRun::~LoadRun()
{
    slots.clear();
    close(epoll);
}

void LoadRun::watch(int fd, std::uint32_t events, std::size_t slot, Kind kind, bool modify)
{
    epoll_event event{};
    event.events = events;
    // For example, slot 5 with kind UDP packs to (5 << 2) | 1, which is 21.
    event.data.u64 = (static_cast<std::uint64_t>(slot) << KIND_BITS) | kind;
    epoll_ctl(epoll, modify ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event);
}

std::size_t LoadRun::addPlayer(std::unique_ptr<SimPlayer> player)
{
    // Reuses the most recently freed slot before growing the vector.
    if (!freeSlots.empty()) {
        const std::size_t slot = freeSlots.back();
        freeSlots.pop_back();
        slots[slot] = std::move(player);
        return slot;
    }
    slots.push_back(std::move(player));
    return slots.size() - 1;
}

void LoadRun::connectAndWatch(std::size_t slot)
{
    SimPlayer& player = *slots[slot];
    if (player.startConnect(port)) {
        // The socket becomes writable once the connect has finished, either succeeding or failing,
        // and onEvent then completes it.
        watch(player.tcp, EPOLLOUT, slot, CONNECTING);
    }
}

bool LoadRun::connectWalkers(double timeoutSeconds)
{
    for (std::size_t walker = 0; walker < walkers; ++walker) {
        // freeSlots is empty at this point, so walker i gets slot i.
        connectAndWatch(addPlayer(std::make_unique<SimPlayer>(Role::Walker, walker, walkers, seed + walker)));
    }
    const auto everyoneIn = [&] {
        for (std::size_t walker = 0; walker < walkers; ++walker) {
            // Each walker must be logged in, with a nonzero id, and must know exactly the walkers
            // - 1 other walkers.
            if (slots[walker]->id == 0 || slots[walker]->others.size() != walkers - 1) {
                return false;
            }
        }
        return true;
    };
    run(timeoutSeconds, false, everyoneIn);
    if (!everyoneIn()) {
        return false;
    }
    for (std::size_t walker = 0; walker < walkers; ++walker) {
        const SimPlayer& player = *slots[walker];
        ledger.walkerOfId[player.id] = walker;
        // Everyone there before it came in its list, everyone after it as a login.
        if (player.listed + player.othersJoined != walkers - 1) {
            ledger.fault("a walker's list and later logins do not add up to the other walkers");
        }
    }
    countBroadcastsFromHere();
    // Two walkers with the same id would leave fewer entries in the map, which fails this check.
    return ledger.walkerOfId.size() == walkers;
}

void LoadRun::countBroadcastsFromHere()
{
    // A character tick while the walkers were still coming in reached only
    // those already there. Counting starts just after a tick, when every
    // walker has all of it: ticks are two seconds apart and take a moment.
    const std::uint64_t seen = slots[0]->npcMoves;
    // Waits up to 3 s for walker 0 to see an NPC tick, then 0.2 s more so that the other walkers
    // receive it as well.
    run(3.0, false, [&] { return slots[0]->npcMoves != seen; });
    run(0.2, false);
    baseline.clear();
    for (std::size_t walker = 0; walker < walkers; ++walker) {
        const SimPlayer& player = *slots[walker];
        baseline.push_back({player.hits, player.deaths, player.npcMoves});
    }
}

std::int32_t LoadRun::addSilentPlayer(double timeoutSeconds)
{
    auto player = std::make_unique<SimPlayer>(Role::Silent, 0, walkers, seed + SILENT_SEED_OFFSET);
    if (!player->startConnect(port)) {
        return 0;
    }
    // The connect is awaited here with a 5-second poll. The socket is never added to epoll, so
    // nothing is ever read from it.
    pollfd writable{player->tcp, POLLOUT, 0};
    if (poll(&writable, 1, 5000) != 1 || !player->finishConnect()) {
        return 0;
    }
    addPlayer(std::move(player));
    // walkers others means the walkers - 1 other walkers plus the silent player.
    const auto known = [&] { return slots[0]->others.size() == walkers; };
    run(timeoutSeconds, false, known);
    // The one id that does not belong to a walker is the silent player's. The result is 0 if
    // walker 0 has not seen it.
    for (const std::int32_t other : slots[0]->others) {
        if (ledger.walkerOfId.count(other) == 0) {
            return other;
        }
    }
    return 0;
}

bool LoadRun::addFlooder(double timeoutSeconds)
{
    auto player = std::make_unique<SimPlayer>(Role::Flooder, 0, walkers, seed + FLOODER_SEED_OFFSET);
    if (!player->startConnect(port)) {
        return false;
    }
    pollfd writable{player->tcp, POLLOUT, 0};
    if (poll(&writable, 1, 5000) != 1 || !player->finishConnect()) {
        return false;
    }
    const int tcp = player->tcp;
    const std::size_t slot = addPlayer(std::move(player));
    // Registered straight for TCP reads, because the connect already completed above.
    watch(tcp, EPOLLIN, slot, TCP);
    run(timeoutSeconds, false, [&] { return slots[slot]->id != 0; });
    // It joins the flooders whether or not its login arrived, so turn floods it either way.
    flooders.push_back(slot);
    return slots[slot]->id != 0;
}

void LoadRun::startStorm(std::size_t total, std::size_t inFlight)
{
    stormTotal = total;
    stormInFlightLimit = inFlight;
}

void LoadRun::topUpStorm()
{
    while (stormStarted < stormTotal && stormInFlight < stormInFlightLimit) {
        // The storm index is passed as the walker number. onEvent uses its parity to decide when
        // the client leaves.
        const std::size_t slot = addPlayer(std::make_unique<SimPlayer>(Role::Storm, stormStarted, walkers, seed));
        ++stormStarted;
        ++stormInFlight;
        if (slots[slot]->startConnect(port)) {
            watch(slots[slot]->tcp, EPOLLOUT, slot, CONNECTING);
        } else {
            // A connect that could not even start counts as a finished storm client.
            retire(slot);
        }
    }
}

void LoadRun::retire(std::size_t slot)
{
    slots[slot].reset();
    freeSlots.push_back(slot);
    // Every way a storm client ends passes through here, so stormDone holds only once all of them
    // have ended.
    ++stormFinished;
    --stormInFlight;
}

void LoadRun::run(double seconds, bool walking, const std::function<bool()>& done)
{
    const std::int64_t end = monotonicNs() + static_cast<std::int64_t>(seconds * NS_PER_SECOND);
    // done is checked before every turn. Once the deadline has passed, no further turn runs.
    while (monotonicNs() < end && !(done && done())) {
        turn(walking, 10);
    }
}

void LoadRun::turn(bool walking, int maxWaitMs)
{
    const std::int64_t now = monotonicNs();
    // The wait defaults to maxWaitMs and is pulled earlier by the soonest walker action.
    std::int64_t wake = now + maxWaitMs * NS_PER_MS;
    if (walking) {
        for (std::size_t walker = 0; walker < walkers; ++walker) {
            SimPlayer& player = *slots[walker];
            // A walker whose connection dropped has tcp set to -1 and stops acting.
            if (player.tcp < 0) {
                continue;
            }
            if (player.nextActionNs() <= now) {
                player.act(ledger, now);
            }
            wake = std::min(wake, player.nextActionNs());
        }
    }
    for (const std::size_t slot : flooders) {
        if (slots[slot]->tcp >= 0) {
            slots[slot]->flood();
            // While a flooder is active, the epoll wait gets a zero timeout and the loop never
            // sleeps.
            wake = now;
        }
    }
    // Storm clients start only here, never while a batch of events is being
    // handled, so an event of a client that just left never reaches its successor.
    topUpStorm();
    const std::int64_t waitNs = std::max<std::int64_t>(wake - monotonicNs(), 0);
    // Rounds up to whole milliseconds: 2.3 ms becomes 3, so the wait does not end just before a
    // walker's action is due.
    const int timeout = static_cast<int>((waitNs + NS_PER_MS - 1) / NS_PER_MS);
    epoll_event events[MAX_EVENTS];
    const int ready = epoll_wait(epoll, events, MAX_EVENTS, timeout);
    for (int i = 0; i < ready; ++i) {
        onEvent(events[i].data.u64);
    }
}

void LoadRun::onEvent(std::uint64_t token)
{
    // Token 21 splits into kind 1, which is UDP, and slot 5.
    const auto kind = static_cast<Kind>(token & ((1u << KIND_BITS) - 1));
    const auto slot = static_cast<std::size_t>(token >> KIND_BITS);
    if (kind == CONSOLE) {
        server.drainConsole();
        return;
    }
    // Events for a slot already retired in this same batch are dropped here.
    if (slot >= slots.size() || !slots[slot]) {
        return;
    }
    SimPlayer& player = *slots[slot];
    const bool storm = player.role == Role::Storm;
    switch (kind) {
    case CONNECTING:
        if (!player.finishConnect()) {
            if (storm) {
                retire(slot);
            } else {
                // The walker is counted as lost and left with no epoll registration.
                ++walkersLostConnection;
            }
            return;
        }
        // Every other storm client leaves the moment it is connected.
        if (storm && player.walker % 2 == 1) {
            retire(slot);
            return;
        }
        // Switches the existing connect registration over to reads. The UDP socket, if there is
        // one, gets its own registration.
        watch(player.tcp, EPOLLIN, slot, TCP, true);
        if (player.udp >= 0) {
            watch(player.udp, EPOLLIN, slot, UDP);
        }
        return;
    case TCP:
        if (!player.readTcp(ledger)) {
            if (storm) {
                retire(slot);
                return;
            }
            ++walkersLostConnection;
            // The socket is removed from epoll before it is closed. Setting tcp to -1 makes turn
            // skip this walker.
            epoll_ctl(epoll, EPOLL_CTL_DEL, player.tcp, nullptr);
            close(player.tcp);
            player.tcp = -1;
            return;
        }
        // A storm client leaves as soon as a read has given it an id, meaning its login record
        // arrived.
        if (storm && player.id != 0) {
            ++stormLoginsRead;
            retire(slot);
        }
        return;
    case UDP:
        player.readUdp(ledger);
        return;
    case CONSOLE:
        return;
    }
}

bool LoadRun::drain(double seconds)
{
    const std::int64_t end = monotonicNs() + static_cast<std::int64_t>(seconds * NS_PER_SECOND);
    while (monotonicNs() < end) {
        run(0.05, false);
        if (missingRecords() == 0) {
            // A broadcast may be on its way to some walkers still.
            run(1.0, false, [&] { return broadcastDifferences() == 0; });
            return true;
        }
    }
    return false;
}

std::uint64_t LoadRun::missingRecords() const
{
    std::uint64_t count = 0;
    for (std::size_t walker = 0; walker < walkers; ++walker) {
        count += slots[walker]->missing(ledger);
    }
    return count;
}

std::uint64_t LoadRun::broadcastDifferences() const
{
    // Before connectWalkers has taken the baseline, there is nothing to compare, so the result is
    // 0.
    if (baseline.size() != walkers) {
        return 0;
    }
    std::vector<Broadcasts> seen;
    Broadcasts most{};
    for (std::size_t walker = 0; walker < walkers; ++walker) {
        const SimPlayer& player = *slots[walker];
        const Broadcasts& before = baseline[walker];
        seen.push_back({player.hits - before.hits, player.deaths - before.deaths, player.npcMoves - before.npcMoves});
        most.hits = std::max(most.hits, seen.back().hits);
        most.deaths = std::max(most.deaths, seen.back().deaths);
        most.npcMoves = std::max(most.npcMoves, seen.back().npcMoves);
    }
    std::uint64_t count = 0;
    for (const Broadcasts& walker : seen) {
        // Each walker adds how far it falls short of the highest count. Hits of 5, 5 and 3 since
        // the baseline add 2.
        count += (most.hits - walker.hits) + (most.deaths - walker.deaths) + (most.npcMoves - walker.npcMoves);
    }
    return count;
}

bool LoadRun::everyoneKnowsEveryone(std::size_t extra) const
{
    for (std::size_t walker = 0; walker < walkers; ++walker) {
        // extra counts players beyond the walkers. The storm passes 0 to check that no storm
        // player is still listed.
        if (slots[walker]->others.size() != walkers - 1 + extra) {
            return false;
        }
    }
    return true;
}
