/*
 * Moves test clients over the shared map by holding arrow keys, and follows their progress through
 * an observer's record stream. route finds a shortest path by breadth-first search over walkable
 * tiles. steer keeps each walker's held key set to the first step of a fresh route. walk
 * alternates steering every walker with waiting for the next MSG_MOVE of any of them, which
 * updates that walker's tile. takeFirstStep probes the four ways in turn until one yields a move.
 */
#include "tests/e2e/walking.h"

#include <array>
#include <deque>

#include "shared/world_map.h"
#include "support/wait_limits.h"

namespace {

bool walkable(const Tile& tile)
{
    return isWalkableOnMap(tile.x, tile.y);
}

Walker* walkerOf(std::vector<Walker>& walkers, std::int32_t id)
{
    for (Walker& walker : walkers) {
        if (walker.id == id) {
            return &walker;
        }
    }
    return nullptr;
}

// Holds the key of the next step towards the goal, or lets go on the goal.
bool steer(Walker& walker)
{
    std::string wanted;
    // On the goal, wanted stays empty, so the held key is released below.
    if (!(walker.at == walker.goal)) {
        // The route is recomputed from the last seen tile each time, and only its first step is
        // used.
        const std::optional<std::vector<Step>> way = route(walker.at, walker.goal);
        if (!way) {
            return false;
        }
        wanted = way->front().key;
    }
    // When the wanted key is already held, nothing is sent.
    if (wanted == walker.held) {
        return true;
    }
    if (!walker.held.empty() && !walker.client->release(walker.held)) {
        return false;
    }
    walker.held = wanted;
    return wanted.empty() || walker.client->hold(wanted);
}

}  // namespace

bool operator==(const Tile& a, const Tile& b)
{
    return a.x == b.x && a.y == b.y;
}

const Step STEP_RIGHT{"Right", 1, 0, FACE_RIGHT};
const Step STEP_LEFT{"Left", -1, 0, FACE_LEFT};
const Step STEP_DOWN{"Down", 0, 1, FACE_DOWN};
const Step STEP_UP{"Up", 0, -1, FACE_UP};
const Step STEPS[4] = {STEP_RIGHT, STEP_LEFT, STEP_DOWN, STEP_UP};

Tile after(const Tile& tile, const Step& step, int times)
{
    return Tile{tile.x + step.dx * times, tile.y + step.dy * times};
}

std::optional<std::vector<Step>> route(const Tile& from, const Tile& to)
{
    if (!walkable(from) || !walkable(to)) {
        return std::nullopt;
    }
    constexpr int NONE = -1;
    // There is one entry per tile, indexed y * MAP_WIDTH + x. Each holds the index in STEPS of the
    // step that first reached the tile, or NONE if the tile is unreached.
    std::array<int, MAP_WIDTH * MAP_HEIGHT> cameBy{};
    cameBy.fill(NONE);
    const auto index = [](const Tile& tile) { return tile.y * MAP_WIDTH + tile.x; };
    std::deque<Tile> frontier{from};
    // The start is marked so it is never queued again. The walk back stops at from before reading
    // this entry.
    cameBy[index(from)] = 0;
    // Tiles leave the queue in order of distance, so the path recorded to to is shortest. The loop
    // stops with to still queued, so an empty queue means no way.
    while (!frontier.empty() && !(frontier.front() == to)) {
        const Tile tile = frontier.front();
        frontier.pop_front();
        for (int way = 0; way < 4; ++way) {
            const Tile next = after(tile, STEPS[way]);
            if (walkable(next) && cameBy[index(next)] == NONE) {
                cameBy[index(next)] = way;
                frontier.push_back(next);
            }
        }
    }
    if (frontier.empty()) {
        return std::nullopt;
    }
    std::vector<Step> steps;
    // Undoes the recorded steps from to back to from, prepending each. From (2,2) to (3,1) on open
    // ground, (3,1) is reached by Up from (3,2), which is reached by Right, giving [Right, Up].
    for (Tile tile = to; !(tile == from);) {
        const Step& step = STEPS[cameBy[index(tile)]];
        steps.insert(steps.begin(), step);
        tile = Tile{tile.x - step.dx, tile.y - step.dy};
    }
    return steps;
}

bool isMoveOf(const Player& record, std::int32_t id)
{
    return record.type == MSG_MOVE && record.id == id;
}

Tile tileOf(const Player& record)
{
    return Tile{record.x, record.y};
}

std::optional<Player> takeFirstStep(GameClient& client, RawPeer& observer, std::int32_t id)
{
    for (const Step& step : STEPS) {
        // Only records after this point count, so an earlier move is not taken for this key's
        // step.
        const std::size_t from = observer.records().size();
        if (!client.hold(step.key)) {
            return std::nullopt;
        }
        const std::optional<std::size_t> move =
            observer.waitFor([id](const Player& r) { return isMoveOf(r, id); }, STEP_PROBE_SECONDS, from);
        // The key is released whether or not a move came, so the next way starts with no key held.
        client.release(step.key);
        if (move) {
            return observer.records()[*move];
        }
    }
    return std::nullopt;
}

bool walk(RawPeer& observer, std::vector<Walker>& walkers)
{
    std::size_t from = observer.records().size();
    const auto anyMoveOfWalkers = [&walkers](const Player& r) {
        return r.type == MSG_MOVE && walkerOf(walkers, r.id) != nullptr;
    };
    for (;;) {
        bool walking = false;
        for (Walker& walker : walkers) {
            if (!steer(walker)) {
                return false;
            }
            walking = walking || !walker.held.empty();
        }
        const std::optional<std::size_t> move =
            observer.waitFor(anyMoveOfWalkers, walking ? RECORD_WAIT_SECONDS : STEP_SETTLE_SECONDS, from);
        if (!move) {
            for (Walker& walker : walkers) {
                if (!walker.held.empty()) {
                    walker.client->release(walker.held);
                    walker.held.clear();
                }
            }
            // Silence counts as success only when no key was held, meaning every walker stood on
            // its goal.
            return !walking;
        }
        // The next wait starts after this record, so each move is applied once.
        from = *move + 1;
        const Player& record = observer.records()[*move];
        // The result is not null, because the wait's predicate accepts only ids of these walkers.
        Walker* walker = walkerOf(walkers, record.id);
        walker->at = tileOf(record);
    }
}
