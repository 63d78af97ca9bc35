#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

// The one record of the game: every message on the wire in both directions
// and the server's stored state of each player and non-player character.
// It travels as its raw 128 bytes, little-endian, with no conversion.
struct Player {
    std::int32_t id;           // connection id: the server's socket number for that player
    std::uint8_t addr[16];     // IPv4 socket address of the player's TCP connection
    std::int32_t npcId;        // number of a non-player character, 0 to 98
    std::int32_t type;         // message code
    std::int32_t x;            // tile column, 0 to 49
    std::int32_t y;            // tile row, 0 to 49
    std::int32_t life;
    std::int32_t dir;          // facing
    char text[81];             // zero-terminated CP932 chat text of at most 80 bytes
    std::uint8_t unused[3];    // never written or read
};

constexpr std::size_t RECORD_SIZE = 128;
constexpr std::size_t TEXT_SIZE = 81;
constexpr std::size_t TEXT_MAX_BYTES = 80;

static_assert(sizeof(Player) == RECORD_SIZE);
static_assert(offsetof(Player, id) == 0);
static_assert(offsetof(Player, addr) == 4);
static_assert(offsetof(Player, npcId) == 20);
static_assert(offsetof(Player, type) == 24);
static_assert(offsetof(Player, x) == 28);
static_assert(offsetof(Player, y) == 32);
static_assert(offsetof(Player, life) == 36);
static_assert(offsetof(Player, dir) == 40);
static_assert(offsetof(Player, text) == 44);
static_assert(offsetof(Player, unused) == 125);

// Message codes carried in Player::type. 10 to 13 carry no message.
constexpr std::int32_t MSG_LIST = 0;        // server to newcomer: a player already connected
constexpr std::int32_t MSG_NPC = 1;         // server to newcomer: a non-player character
constexpr std::int32_t MSG_LOGIN = 2;       // server: a newcomer's login record
constexpr std::int32_t MSG_LOGOUT = 3;      // server: a connection has closed
constexpr std::int32_t MSG_MOVE = 4;        // server: a player stepped
constexpr std::int32_t MSG_NPC_MOVE = 5;    // server: a non-player character stands here
constexpr std::int32_t MSG_UP = 6;          // client: step one row up
constexpr std::int32_t MSG_DOWN = 7;        // client: step one row down
constexpr std::int32_t MSG_LEFT = 8;        // client: step one column left
constexpr std::int32_t MSG_RIGHT = 9;       // client: step one column right
constexpr std::int32_t MSG_CHAT = 14;       // client: a chat line
constexpr std::int32_t MSG_CHAT_TEXT = 15;  // server: a chat line to show
constexpr std::int32_t MSG_ATTACKING = 16;  // server: a player attacks, show its pose
constexpr std::int32_t MSG_ATTACK = 17;     // client: attack the neighbouring tile
constexpr std::int32_t MSG_HIT = 18;        // server: a player was hit
constexpr std::int32_t MSG_DEATH = 19;      // server: a player died and stands again

// Every code the server sends.
constexpr std::int32_t SERVER_CODES[] = {MSG_LIST,     MSG_NPC,       MSG_LOGIN,     MSG_LOGOUT, MSG_MOVE,
                                         MSG_NPC_MOVE, MSG_CHAT_TEXT, MSG_ATTACKING, MSG_HIT,    MSG_DEATH};

constexpr bool isServerCode(std::int32_t code)
{
    return std::ranges::find(SERVER_CODES, code) != std::ranges::end(SERVER_CODES);
}

// The server's TCP and UDP port.
constexpr std::uint16_t SERVER_PORT = 9850;

// What one receive of the server's or the client's socket class gives.
enum ReceiveResult : int {
    RECV_NOTHING = 0,  // nothing to read yet: the socket would block
    RECV_RECORD = 1,   // a record arrived
    RECV_CLOSED = 2,   // the peer closed the connection, or the receive failed
};

// Facings carried in Player::dir; each is three times its row in the figure sheet.
constexpr std::int32_t FACE_DOWN = 0;
constexpr std::int32_t FACE_LEFT = 3;
constexpr std::int32_t FACE_RIGHT = 6;
constexpr std::int32_t FACE_UP = 9;
