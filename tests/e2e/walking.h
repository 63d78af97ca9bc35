#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/random_tile.h"
#include "support/game.h"
#include "support/raw_peer.h"

bool operator==(const Tile& a, const Tile& b);

// One step of a walk: the key that makes it, the way it goes and the facing it gives.
struct Step {
    const char* key;
    int dx;
    int dy;
    std::int32_t facing;
};

extern const Step STEP_RIGHT;
extern const Step STEP_LEFT;
extern const Step STEP_DOWN;
extern const Step STEP_UP;
extern const Step STEPS[4];

Tile after(const Tile& tile, const Step& step, int times = 1);

// A shortest way over walkable tiles, as steps; nullopt when there is none.
std::optional<std::vector<Step>> route(const Tile& from, const Tile& to);

// Whether the record is a MSG_MOVE of the player.
bool isMoveOf(const Player& record, std::int32_t id);

// A real client's figure as the observer follows it.
struct Walker {
    GameClient* client;
    std::int32_t id;
    Tile at;
    Tile goal;
    std::string held;  // the key held down, if any
};

Tile tileOf(const Player& record);

// Learns where the client stands: tries each way in turn with its key held
// until one step is taken, and returns the step's MSG_MOVE as the observer
// saw it, naming the tile reached and the facing.
std::optional<Player> takeFirstStep(GameClient& client, RawPeer& observer, std::int32_t id);

// Walks the clients to their goals at once, holding each key until the
// observer has seen the step, and stops on the goal. False when a client
// does not move on (the observer's waitFailure() then tells) or has no way
// to its goal.
bool walk(RawPeer& observer, std::vector<Walker>& walkers);
