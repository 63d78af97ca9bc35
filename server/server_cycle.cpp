/*
 * Runs the server's main loop. RunCycle accepts at most one newcomer and reads at most one record
 * from each player. Each record goes into that player's stored record and into the cycle's event
 * lists, which RunCycle then broadcasts to every player before one Flush. Player moves go out
 * twice: once as a datagram and once over the connection. Because Flush sends datagrams first, the
 * datagram leaves before its TCP copy. WaitForWork sleeps in Poll between cycles until a socket
 * has work or the next non-player tick is due.
 */
#include "server/server_cycle.h"

#include <time.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "server/world_rules.h"

namespace {

sockaddr_in addressOf(const Player& player)
{
    sockaddr_in address;
    // The address is kept as raw bytes in the record. Copying it out keeps the read well-defined,
    // and the assert fails the build if the two sizes differ.
    static_assert(sizeof address == sizeof player.addr);
    std::memcpy(&address, player.addr, sizeof address);
    return address;
}

void sendRecord(ServerState& state, SOCKET socket, const Player& record)
{
    state.server.Send(socket, &record, RECORD_SIZE);
}

void sendToAll(ServerState& state, const Player& record)
{
    for (const Player& player : state.players) {
        // A player's id is its connection's socket, so it also serves as the target of the send.
        sendRecord(state, player.id, record);
    }
}

// A newcomer's record of a player or character already there: its numbers,
// tile, life and facing, and nothing else of the stored record (no address).
Player describe(const Player& stored, std::int32_t code)
{
    // Value-initialised, so the address, text and padding go out as zeros rather than the stored
    // bytes.
    Player described{};
    described.id = stored.id;
    described.npcId = stored.npcId;
    described.type = code;
    described.x = stored.x;
    described.y = stored.y;
    described.life = stored.life;
    described.dir = stored.dir;
    return described;
}

void logIn(ServerState& state, SOCKET socket, const sockaddr_in& address)
{
    printAccept(state.console, inet_ntoa(address.sin_addr), socket);

    Player login{};
    // Because main keeps descriptors 0 to 2 open, no player gets id 0.
    login.id = socket;
    std::memcpy(login.addr, &address, sizeof login.addr);
    login.type = MSG_LOGIN;
    // This reseeds the shared rand() generator, which later non-player ticks and respawns also
    // draw from.
    const Tile start = loginStartTile(state.clock);
    login.x = start.x;
    login.y = start.y;
    // A player starts at life 0, so its first hit takes it to -1, counts as a death, respawns it
    // and sets it back to 0.
    login.life = 0;
    login.dir = FACE_DOWN;

    // The newcomer gets its own login first, and then the players already there get it. It is
    // listed to itself only afterwards, so it never receives its login twice or a MSG_LIST of
    // itself.
    sendRecord(state, socket, login);
    sendToAll(state, login);
    for (const Player& player : state.players) {
        sendRecord(state, socket, describe(player, MSG_LIST));
    }
    state.players.push_back(login);
    for (const Player& npc : state.npcs) {
        sendRecord(state, socket, describe(npc, MSG_NPC));
    }
}

// A step: the tile the record names, moved by one, becomes the stored tile.
void step(ServerState& state, Player& stored, const Player& received, std::int32_t dx, std::int32_t dy)
{
    // The step starts from the tile the client sent, not the stored one. For example, x =
    // 2147483647 with dx = 1 wraps to -2147483648 instead of overflowing.
    stored.x = wrappingAdd(received.x, dx);
    stored.y = wrappingAdd(received.y, dy);
    stored.dir = received.dir;
    // The event is pushed after the update, so the broadcast carries the new tile.
    state.moveEvents.push_back(stored);
}

void dispatch(ServerState& state, Player& stored, const Player& received)
{
    switch (received.type) {
    case MSG_UP:
        step(state, stored, received, 0, -1);
        break;
    case MSG_DOWN:
        step(state, stored, received, 0, 1);
        break;
    case MSG_LEFT:
        step(state, stored, received, -1, 0);
        break;
    case MSG_RIGHT:
        step(state, stored, received, 1, 0);
        break;
    case MSG_CHAT:
        std::memcpy(stored.text, received.text, sizeof stored.text);
        state.chatEvents.push_back(stored);
        break;
    case MSG_ATTACK:
        // The event is pushed before the attack is resolved. The hit is judged from the received
        // record's tile and facing.
        state.attackEvents.push_back(stored);
        resolveAttack(state.players, state.hitEvents, state.deathEvents, received);
        break;
    // Any other code, including codes only the server sends, is ignored.
    default:
        break;
    }
}

void broadcast(ServerState& state, const std::vector<Player>& events, std::int32_t code, bool emptyText)
{
    // Each event is taken by value, so setting the code and text touches only this copy.
    for (Player copy : events) {
        copy.type = code;
        if (emptyText) {
            copy.text[0] = '\0';
        }
        for (const Player& player : state.players) {
            if (code == MSG_MOVE) {
                // Moves also go by datagram, to the address of each player's TCP connection.
                state.server.SendTo(state.udpSock, &copy, RECORD_SIZE, addressOf(player));
            }
            sendRecord(state, player.id, copy);
        }
    }
}

// Milliseconds until the clock reads `seconds` more than now. The fraction of
// the current second comes from the coarse real-time clock, the one time()
// reads, so that a wake-up never comes before time() has moved on.
int millisecondsUntil(std::int64_t seconds)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    const std::int64_t intoSecond = now.tv_nsec / 1000000;
    // For example, with seconds = 1 at 300 ms into the current second, the wait is 0 + 700 = 700
    // ms. With seconds = 2, it is 1700 ms.
    const std::int64_t wait = (seconds - 1) * 1000 + (1000 - intoSecond);
    // The clamp keeps a far-off tick within Poll's int timeout and stops the wait from going below
    // zero.
    return static_cast<int>(std::clamp<std::int64_t>(wait, 0, INT_MAX));
}

}  // namespace

bool RunCycle(ServerState& state)
{
    bool worked = false;
    // This runs before Accept and Recv so that both act on current readiness.
    state.server.RefreshReadiness();

    SOCKET socket;
    sockaddr_in address;
    if (state.server.Accept(socket, address)) {
        worked = true;
        logIn(state, socket, address);
    }

    // The lists are cleared after logIn, which sends its records directly and adds nothing to
    // them.
    state.loggedOut.clear();
    state.moveEvents.clear();
    state.npcMoveEvents.clear();
    state.chatEvents.clear();
    state.hitEvents.clear();
    state.deathEvents.clear();
    state.attackEvents.clear();

    // The iterator is advanced by hand because erase invalidates it and returns the next entry.
    for (auto entry = state.players.begin(); entry != state.players.end();) {
        Player received{};
        std::int32_t count = 0;
        switch (state.server.Recv(entry->id, &received, RECORD_SIZE, count)) {
        case RECV_RECORD:
            worked = true;
            dispatch(state, *entry, received);
            ++entry;
            break;
        case RECV_CLOSED:
            worked = true;
            printLogout(state.console, entry->id);
            // The closed player is erased here and its id queued. Its logout goes to the players
            // still listed after this loop, including those that come before it in the list.
            state.server.Close(entry->id);
            state.loggedOut.push_back(static_cast<std::uint32_t>(entry->id));
            entry = state.players.erase(entry);
            break;
        case RECV_NOTHING:
            ++entry;
            break;
        }
    }

    for (const std::uint32_t id : state.loggedOut) {
        Player logout{};
        logout.id = static_cast<std::int32_t>(id);
        logout.type = MSG_LOGOUT;
        sendToAll(state, logout);
    }

    const std::int64_t now = state.clock();
    // The clock is in whole seconds. With lastNpcTick = 10, the tick runs once now reaches 12. The
    // first cycle ticks at once because lastNpcTick starts at 0.
    if (now > state.lastNpcTick + 1) {
        state.lastNpcTick = now;
        moveNpcs(state.npcs, state.npcMoveEvents);
    }

    // Clients receive each cycle's events in this order: non-player moves, player moves, chat,
    // hits, attacks and deaths.
    broadcast(state, state.npcMoveEvents, MSG_NPC_MOVE, true);
    broadcast(state, state.moveEvents, MSG_MOVE, true);
    broadcast(state, state.chatEvents, MSG_CHAT_TEXT, false);
    broadcast(state, state.hitEvents, MSG_HIT, false);
    broadcast(state, state.attackEvents, MSG_ATTACKING, false);
    broadcast(state, state.deathEvents, MSG_DEATH, false);

    state.server.Flush();
    return worked;
}

void WaitForWork(ServerState& state)
{
    while (!state.server.HasWorkReady()) {
        // The tick is due once the clock passes lastNpcTick + 1.
        const std::int64_t dueIn = state.lastNpcTick + 2 - state.clock();
        // If Poll times out with nothing ready, the loop runs again. Once the clock has moved on,
        // dueIn is at most 0 and the wait ends.
        if (dueIn <= 0 || state.server.Poll(millisecondsUntil(dueIn))) {
            return;
        }
    }
}
