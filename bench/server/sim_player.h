#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "ledger.h"
#include "shared/player.h"

// How a simulated player behaves.
enum class Role {
    Walker,  // walks, chats and attacks like a player, reads everything
    Silent,  // logs in and never reads a byte
    Storm,   // connects, reads its login record (or not), and leaves
    Flooder, // sends chat lines as fast as the connection takes them, reads everything
};

// One simulated player over real sockets: a non-blocking TCP connection and
// a UDP socket bound to the TCP socket's own address and port, where the
// server sends its datagram copies of moves (the real client takes none of
// them). It checks every record it receives against the ledger.
class SimPlayer {
public:
    // walker is its index in a ledger of walkers entries.
    SimPlayer(Role role, std::size_t walker, std::size_t walkers, std::uint32_t seed);
    ~SimPlayer();

    SimPlayer(const SimPlayer&) = delete;
    SimPlayer& operator=(const SimPlayer&) = delete;

    // Starts a non-blocking connect to 127.0.0.1:port.
    bool startConnect(std::uint16_t port);
    // After the socket became writable: true when the connection stands; the
    // UDP socket is bound then.
    bool finishConnect();

    // Reads what the connection has; false when it closed or failed.
    bool readTcp(Ledger& ledger);
    void readUdp(Ledger& ledger);

    // Tops up the chat lines waiting to go out and hands the socket what it takes.
    void flood();

    // When the next step, chat line or attack is due, and doing what is due.
    std::int64_t nextActionNs() const;
    void act(Ledger& ledger, std::int64_t now);

    // Records of every walker that have not arrived here yet.
    std::uint64_t missing(const Ledger& ledger) const;

    Role role;
    std::size_t walker;  // index in the ledger (walkers)
    int tcp = -1;
    int udp = -1;
    std::int32_t id = 0;  // from the own login record
    std::size_t listed = 0;  // MSG_LIST records of the login sequence
    std::size_t othersJoined = 0;  // MSG_LOGIN records of later players
    std::set<std::int32_t> others;  // players it knows to be connected
    std::uint64_t hits = 0;
    std::uint64_t deaths = 0;
    std::uint64_t npcMoves = 0;
    std::uint64_t logins = 0;
    std::uint64_t logouts = 0;

private:
    enum class Phase { AwaitLogin, Listing, Npcs, InWorld };

    void handle(const Player& record, std::int64_t now, Ledger& ledger);
    void handleInWorld(const Player& record, std::int64_t now, Ledger& ledger);
    void handleDatagram(const Player& record, std::int64_t now, Ledger& ledger);
    void step(Ledger& ledger, std::int64_t now);
    void send(const Player& record);
    void flushUnsent();

    Phase phase = Phase::AwaitLogin;
    std::int32_t lastNpcId = -1;
    std::vector<std::uint8_t> received;
    std::vector<std::uint8_t> unsent;

    // Receipt position per walker: the next step, datagram, chat and attack expected.
    std::vector<std::size_t> nextStep;
    std::vector<std::size_t> nextDatagram;
    std::vector<std::size_t> nextChat;
    std::vector<std::size_t> nextAttack;

    Player mine{};  // the own record every message is sent from
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t facing = FACE_DOWN;
    int stepsLeft = 0;
    std::int64_t nextStepNs = 0;
    std::int64_t nextChatNs = 0;
    std::int64_t nextAttackNs = 0;
    bool started = false;
    std::mt19937 random;
};
