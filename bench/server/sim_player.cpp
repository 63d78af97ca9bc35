/*
 * Drives one simulated player over real sockets against the server and checks every record it
 * receives against a ledger shared by all players, which holds what each walker sent and when.
 * Connecting takes two calls: startConnect begins a non-blocking TCP connect and finishConnect
 * confirms it, then binds the UDP socket for every role but Storm. readTcp cuts the stream into
 * whole records for handle's phase machine (own login, list, NPCs, in world), and readUdp passes
 * batches of datagrams to handleDatagram. act schedules steps, chat lines and attacks, adding each
 * to the ledger before sending it, so receivers can match it and time its delay; missing counts
 * what has not yet been matched.
 */
#include "sim_player.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "clock.h"
#include "shared/world_map.h"
#include "support/record_checks.h"

namespace {

// A player holding a direction key steps once per 8 frames at 60 frames a second.
constexpr std::int64_t STEP_NS = 8 * NS_PER_SECOND / 60;

// One recvmsg takes at most this many stream bytes into a stack buffer.
constexpr std::size_t READ_BYTES = 64 * 1024;
// The most datagrams one recvmmsg call takes.
constexpr unsigned DATAGRAM_BATCH = 64;

// Pairs the message code a step sends with the facing it leaves and the tile offset it moves; step
// picks entries by random() % 4.
struct Direction {
    std::int32_t code;
    std::int32_t facing;
    std::int32_t dx;
    std::int32_t dy;
};

constexpr Direction DIRECTIONS[] = {
    {MSG_UP, FACE_UP, 0, -1},
    {MSG_DOWN, FACE_DOWN, 0, 1},
    {MSG_LEFT, FACE_LEFT, -1, 0},
    {MSG_RIGHT, FACE_RIGHT, 1, 0},
};

// Draws whole milliseconds uniformly from the inclusive range and converts them: (300, 2500)
// yields a pause between 0.3 and 2.5 seconds.
std::int64_t uniformNs(std::mt19937& random, std::int64_t lowMs, std::int64_t highMs)
{
    return std::uniform_int_distribution<std::int64_t>(lowMs, highMs)(random) * NS_PER_MS;
}

std::string describe(const char* what, const Player& record)
{
    return std::string(what) + ": " + describeRecord(record);
}

}  // namespace

// Every per-walker receipt position starts at 0; the seed makes a player's tiles and timings
// repeat from run to run.
SimPlayer::SimPlayer(Role role, std::size_t walker, std::size_t walkers, std::uint32_t seed)
    : role(role),
      walker(walker),
      nextStep(walkers, 0),
      nextDatagram(walkers, 0),
      nextChat(walkers, 0),
      nextAttack(walkers, 0),
      random(seed)
{
    // The client's own start tile: a random cell, then rightwards to the first walkable one.
    x = std::uniform_int_distribution<std::int32_t>(2, 41)(random);
    // x is advanced along row y until a walkable tile is found, so the row must hold one to the
    // right of the drawn cell.
    y = std::uniform_int_distribution<std::int32_t>(2, 41)(random);
    while (!isWalkableOnMap(x, y)) {
        ++x;
    }
}

// A descriptor of -1 was never opened; a Storm player's udp stays -1.
SimPlayer::~SimPlayer()
{
    if (tcp >= 0) {
        close(tcp);
    }
    if (udp >= 0) {
        close(udp);
    }
}

bool SimPlayer::startConnect(std::uint16_t port)
{
    // Non-blocking, so connect returns at once with EINPROGRESS, and the caller waits for the
    // socket to become writable before calling finishConnect.
    tcp = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (tcp < 0) {
        return false;
    }
    // Each record goes out as it is sent, so the delays measured are the server's.
    const int on = 1;
    setsockopt(tcp, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Receipts are timed by the kernel's stamp, not by when this one thread
    // gets round to reading them.
    setsockopt(tcp, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // True on an immediate connect or one still in progress; any other errno is a failure.
    return connect(tcp, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0 || errno == EINPROGRESS;
}

bool SimPlayer::finishConnect()
{
    int error = 0;
    socklen_t length = sizeof error;
    // SO_ERROR carries the outcome of the pending connect, such as a refusal.
    if (getsockopt(tcp, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        return false;
    }
    if (role == Role::Storm) {
        return true;
    }
    // TCP and UDP ports are separate spaces, so the UDP socket can take the very address and port
    // the kernel gave the TCP connection.
    sockaddr_in own{};
    socklen_t ownLength = sizeof own;
    getsockname(tcp, reinterpret_cast<sockaddr*>(&own), &ownLength);
    udp = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    const int on = 1;
    setsockopt(udp, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    return bind(udp, reinterpret_cast<const sockaddr*>(&own), sizeof own) == 0;
}

bool SimPlayer::readTcp(Ledger& ledger)
{
    std::uint8_t bytes[READ_BYTES];
    iovec part{bytes, sizeof bytes};
    // Receives the SO_TIMESTAMPNS stamp, which arrivalNs reads together with the read time.
    alignas(cmsghdr) char control[STAMP_CONTROL_SIZE];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(tcp, &message, 0);
    // A return of 0 is the server closing the connection; a would-block error only means nothing
    // is waiting.
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
        return false;
    }
    if (got < 0) {
        return true;
    }
    const std::int64_t read = wallNs();
    // The stamp is that of the last segment read: records that came earlier
    // in the same read count as later than they were.
    const std::int64_t arrived = arrivalNs(message, read);
    // How long the bytes waited in the kernel before this thread read them.
    ledger.readerLag.add(read - arrived);
    received.insert(received.end(), bytes, bytes + got);
    std::size_t offset = 0;
    // Only whole records are handled: with two and a half records buffered, two go to handle and
    // the half stays for the next read.
    for (; received.size() - offset >= RECORD_SIZE; offset += RECORD_SIZE) {
        Player record;
        std::memcpy(&record, received.data() + offset, RECORD_SIZE);
        ++ledger.tcpRecords;
        handle(record, arrived, ledger);
    }
    // The consumed prefix is erased once, after the loop, instead of once per record.
    received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
}

void SimPlayer::readUdp(Ledger& ledger)
{
    Player records[DATAGRAM_BATCH];
    iovec parts[DATAGRAM_BATCH];
    alignas(cmsghdr) char controls[DATAGRAM_BATCH][STAMP_CONTROL_SIZE];
    mmsghdr headers[DATAGRAM_BATCH]{};
    // Each slot is exactly one record long, so a longer datagram comes back cut short with
    // MSG_TRUNC set.
    for (unsigned i = 0; i < DATAGRAM_BATCH; ++i) {
        parts[i] = {&records[i], sizeof records[i]};
        headers[i].msg_hdr.msg_iov = &parts[i];
        headers[i].msg_hdr.msg_iovlen = 1;
        headers[i].msg_hdr.msg_control = controls[i];
        headers[i].msg_hdr.msg_controllen = sizeof controls[i];
    }
    // A negative result, whether nothing is waiting or an error, runs the loop zero times.
    const int got = recvmmsg(udp, headers, DATAGRAM_BATCH, MSG_DONTWAIT, nullptr);
    const std::int64_t read = wallNs();
    for (int i = 0; i < got; ++i) {
        ++ledger.datagrams;
        // A short datagram fails on its length, and a long one fails on MSG_TRUNC; both are
        // counted and skipped.
        if (headers[i].msg_len != RECORD_SIZE || (headers[i].msg_hdr.msg_flags & MSG_TRUNC) != 0) {
            ledger.fault("datagram of " + std::to_string(headers[i].msg_len) + " bytes");
            continue;
        }
        handleDatagram(records[i], arrivalNs(headers[i].msg_hdr, read), ledger);
    }
}

// The server's login sequence is the own login, any number of MSG_LIST records, then MSG_NPC
// records; the first record of another type ends a phase and falls through, so the next phase
// handles it.
void SimPlayer::handle(const Player& record, std::int64_t now, Ledger& ledger)
{
    switch (phase) {
    case Phase::AwaitLogin:
        // The phase stays at AwaitLogin, so the next record is checked as a login again.
        if (record.type != MSG_LOGIN || !fieldsInRange(record)) {
            ledger.fault(describe("first record is not a login", record));
            return;
        }
        id = record.id;
        mine.id = id;
        phase = Phase::Listing;
        return;
    case Phase::Listing:
        if (record.type == MSG_LIST) {
            // A faulty list record, such as its own id or a repeated id, still counts in listed.
            if (!fieldsInRange(record) || record.id == id || !others.insert(record.id).second) {
                ledger.fault(describe("bad list record", record));
            }
            ++listed;
            return;
        }
        phase = Phase::Npcs;
        [[fallthrough]];
    case Phase::Npcs:
        if (record.type == MSG_NPC) {
            // NPC ids must rise strictly; lastNpcId starts at -1, so a first id of 0 passes.
            if (record.npcId <= lastNpcId || !fieldsInRange(record)) {
                ledger.fault(describe("bad npc record", record));
            }
            lastNpcId = record.npcId;
            return;
        }
        phase = Phase::InWorld;
        [[fallthrough]];
    case Phase::InWorld:
        handleInWorld(record, now, ledger);
        return;
    }
}

void SimPlayer::handleInWorld(const Player& record, std::int64_t now, Ledger& ledger)
{
    if (!fieldsInRange(record)) {
        ledger.fault(describe("unexpected record", record));
        return;
    }
    // A storm client joined in the middle of everything: it checks only each
    // record by itself.
    if (role != Role::Walker) {
        // Silent and Flooder players also return here, since only Walker goes on.
        return;
    }
    // Maps a player id to its walker index in the ledger, or null for an id that no walker holds.
    const auto walkerOf = [&](std::int32_t playerId) -> const std::size_t* {
        const auto found = ledger.walkerOfId.find(playerId);
        return found == ledger.walkerOfId.end() ? nullptr : &found->second;
    };
    switch (record.type) {
    case MSG_LOGIN:
        if (record.id == id || !others.insert(record.id).second) {
            ledger.fault(describe("bad login of another player", record));
        }
        ++othersJoined;
        ++logins;
        return;
    case MSG_LOGOUT:
        if (others.erase(record.id) != 1) {
            ledger.fault(describe("logout of a player not connected", record));
        }
        ++logouts;
        return;
    case MSG_NPC_MOVE:
        ++npcMoves;
        return;
    case MSG_MOVE: {
        const std::size_t* mover = walkerOf(record.id);
        // TCP moves from each walker must arrive in exactly the order it sent them, its own echoed
        // moves included.
        if (mover == nullptr || nextStep[*mover] >= ledger.steps[*mover].size()) {
            ledger.fault(describe("move nobody sent", record));
            return;
        }
        const SentStep& sent = ledger.steps[*mover][nextStep[*mover]];
        // The ledger holds the tile reached by each step, so a server move is matched on that tile
        // and facing.
        if (record.x != sent.x || record.y != sent.y || record.dir != sent.dir) {
            const std::size_t at = nextStep[*mover];
            const SentStep& before = at > 0 ? ledger.steps[*mover][at - 1] : sent;
            ledger.fault(describe("move out of order", record) + " at walker " + std::to_string(walker) +
                         ", step " + std::to_string(at) + " of " + std::to_string(ledger.steps[*mover].size()) +
                         " expected " + std::to_string(sent.x) + "," + std::to_string(sent.y) + "," +
                         std::to_string(sent.dir) + " after " + std::to_string(before.x) + "," +
                         std::to_string(before.y) + "," + std::to_string(before.dir));
            return;
        }
        ++nextStep[*mover];
        // Echoes of its own moves advance the position but add no delay.
        if (*mover != walker) {
            ledger.delays.add(now - sent.sentNs);
        }
        return;
    }
    case MSG_CHAT_TEXT: {
        const std::size_t* sender = walkerOf(record.id);
        const void* end = std::memchr(record.text, '\0', sizeof record.text);
        std::size_t from = 0;
        std::size_t sequence = 0;
        // The text must end inside the field and read "load <walker> <sequence>", from the sender
        // whose id it carries, with the sequence next in line for that sender.
        if (sender == nullptr || end == nullptr ||
            std::sscanf(record.text, "load %zu %zu", &from, &sequence) != 2 || from != *sender ||
            sequence != nextChat[*sender] || sequence >= ledger.chats[*sender].size()) {
            ledger.fault(describe("chat line out of order", record));
            return;
        }
        ++nextChat[*sender];
        if (*sender != walker) {
            ledger.delays.add(now - ledger.chats[*sender][sequence]);
        }
        return;
    }
    case MSG_ATTACKING: {
        const std::size_t* attacker = walkerOf(record.id);
        // Attacks are matched by count alone; the delay is read before the position moves past
        // that attack.
        if (attacker == nullptr || nextAttack[*attacker] >= ledger.attacks[*attacker].size()) {
            ledger.fault(describe("attack nobody made", record));
            return;
        }
        if (*attacker != walker) {
            ledger.delays.add(now - ledger.attacks[*attacker][nextAttack[*attacker]]);
        }
        ++nextAttack[*attacker];
        return;
    }
    case MSG_HIT:
    case MSG_DEATH:
        // Allowed for its own id or any player it knows to be connected.
        if (record.id != id && others.count(record.id) == 0) {
            ledger.fault(describe("bad hit or death", record));
            return;
        }
        if (record.type == MSG_HIT) {
            ++hits;
            return;
        }
        ++deaths;
        // Its own death sets its tile to the one the record carries.
        if (record.id == id) {
            x = record.x;
            y = record.y;
        }
        return;
    default:
        ledger.fault(describe("unexpected record", record));
        return;
    }
}

// Datagrams have their own positions in nextDatagram, apart from the TCP ones. With nextDatagram
// at 4 and a match at index 6, two steps count as skipped and the next search starts at 7.
void SimPlayer::handleDatagram(const Player& record, std::int64_t now, Ledger& ledger)
{
    const auto found = ledger.walkerOfId.find(record.id);
    if (record.type != MSG_MOVE || found == ledger.walkerOfId.end()) {
        ledger.fault(describe("datagram that is no walker's move", record));
        return;
    }
    const std::size_t mover = found->second;
    // A datagram may be lost (never on loopback with a reader this quick, but
    // the protocol allows it): find the step it copies at or after the next one.
    const std::vector<SentStep>& sent = ledger.steps[mover];
    for (std::size_t index = nextDatagram[mover]; index < sent.size(); ++index) {
        if (sent[index].x == record.x && sent[index].y == record.y && sent[index].dir == record.dir) {
            ledger.datagramsSkipped += index - nextDatagram[mover];
            nextDatagram[mover] = index + 1;
            if (mover != walker) {
                ledger.datagramDelays.add(now - sent[index].sentNs);
            }
            return;
        }
    }
    ledger.fault(describe("datagram of a move nobody sent", record));
}

std::int64_t SimPlayer::nextActionNs() const
{
    // The earliest of the three deadlines; the caller waits until then.
    return std::min({nextStepNs, nextChatNs, nextAttackNs});
}

void SimPlayer::act(Ledger& ledger, std::int64_t now)
{
    // The backlog goes out first, even when nothing is due yet.
    flushUnsent();
    if (!started) {
        // Spread the players out so they do not all step in the same instant.
        started = true;
        // The first call only sets deadlines and sends nothing: a step within 1 s, a chat line in
        // 1 to 20 s, an attack in 1 to 30 s.
        nextStepNs = now + uniformNs(random, 0, 1000);
        nextChatNs = now + uniformNs(random, 1000, 20000);
        nextAttackNs = now + uniformNs(random, 1000, 30000);
        return;
    }
    if (now >= nextStepNs) {
        step(ledger, now);
    }
    if (now >= nextChatNs) {
        // The sequence is the count of this walker's chat lines so far; it goes in the ledger
        // before sending, so any receiver can find it.
        const std::size_t sequence = ledger.chats[walker].size();
        mine.type = MSG_CHAT;
        std::snprintf(mine.text, sizeof mine.text, "load %zu %zu", walker, sequence);
        ledger.chats[walker].push_back(wallNs());
        send(mine);
        nextChatNs = now + uniformNs(random, 10000, 30000);
    }
    if (now >= nextAttackNs) {
        // The attack carries the current tile and facing; the text is emptied so an earlier chat
        // line is not sent along with it.
        mine.type = MSG_ATTACK;
        mine.x = x;
        mine.y = y;
        mine.dir = facing;
        mine.text[0] = '\0';
        ledger.attacks[walker].push_back(wallNs());
        send(mine);
        nextAttackNs = now + uniformNs(random, 15000, 45000);
    }
}

void SimPlayer::flood()
{
    // Enough queued that the socket never runs dry between two calls.
    constexpr std::size_t FLOOD_QUEUE = 64 * RECORD_SIZE;
    mine.type = MSG_CHAT;
    std::snprintf(mine.text, sizeof mine.text, "flood");
    // Only whole records are appended after whatever partial record flushUnsent left at the front,
    // so the stream stays aligned on record boundaries.
    while (unsent.size() < FLOOD_QUEUE) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&mine);
        unsent.insert(unsent.end(), bytes, bytes + RECORD_SIZE);
    }
    flushUnsent();
}

void SimPlayer::step(Ledger& ledger, std::int64_t now)
{
    // A run of 3 to 12 steps starts with a random facing.
    if (stepsLeft == 0) {
        stepsLeft = std::uniform_int_distribution<int>(3, 12)(random);
        facing = DIRECTIONS[random() % 4].facing;
    }
    // Keep the facing while the way is free, else turn to another free way.
    const Direction* chosen = nullptr;
    for (const Direction& direction : DIRECTIONS) {
        if (direction.facing == facing && isWalkableOnMap(x + direction.dx, y + direction.dy)) {
            chosen = &direction;
        }
    }
    // Up to 8 random draws for a free way; if all fail, the run ends and the next try comes after
    // a pause.
    for (std::size_t tries = 0; chosen == nullptr && tries < 8; ++tries) {
        const Direction& direction = DIRECTIONS[random() % 4];
        if (isWalkableOnMap(x + direction.dx, y + direction.dy)) {
            chosen = &direction;
        }
    }
    if (chosen == nullptr) {
        stepsLeft = 0;
        nextStepNs = now + uniformNs(random, 300, 2500);
        return;
    }
    facing = chosen->facing;
    // The record sent carries the tile before the step; the ledger gets the tile after it.
    mine.type = chosen->code;
    mine.x = x;
    mine.y = y;
    mine.dir = facing;
    mine.text[0] = '\0';
    x += chosen->dx;
    y += chosen->dy;
    ledger.steps[walker].push_back({x, y, facing, wallNs()});
    send(mine);
    --stepsLeft;
    // STEP_NS is 8 000 000 000 / 60 = 133 333 333 ns; after a run's last step, a pause of 0.3 to
    // 2.5 s is added on top.
    nextStepNs = now + STEP_NS + (stepsLeft == 0 ? uniformNs(random, 300, 2500) : 0);
}

void SimPlayer::send(const Player& record)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    // Appending behind the backlog keeps the records in the order they were made, even while
    // earlier bytes wait.
    unsent.insert(unsent.end(), bytes, bytes + RECORD_SIZE);
    flushUnsent();
}

void SimPlayer::flushUnsent()
{
    if (unsent.empty()) {
        return;
    }
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. A failed or would-block send leaves
    // the backlog as it is, and a partial send removes only the bytes taken.
    const ssize_t sent = ::send(tcp, unsent.data(), unsent.size(), MSG_NOSIGNAL);
    if (sent > 0) {
        unsent.erase(unsent.begin(), unsent.begin() + sent);
    }
}

// Adds, for every walker, the steps, chat lines and attacks in the ledger that this player has not
// matched yet; datagrams are not counted.
std::uint64_t SimPlayer::missing(const Ledger& ledger) const
{
    std::uint64_t count = 0;
    for (std::size_t other = 0; other < ledger.steps.size(); ++other) {
        count += ledger.steps[other].size() - nextStep[other];
        count += ledger.chats[other].size() - nextChat[other];
        count += ledger.attacks[other].size() - nextAttack[other];
    }
    return count;
}
