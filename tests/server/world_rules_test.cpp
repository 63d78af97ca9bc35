/*
 * Checks the world rules against the C library generator. Each test seeds srand, replays the draws
 * a rule is expected to make, and compares both the rule's result and the next rand value. A rule
 * that draws once more or once less therefore fails. The rules work on lists of Player records and
 * report changes through event vectors. The helpers here build records whose fields are all zero
 * except the ones they set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <list>
#include <set>
#include <utility>
#include <vector>

#include "server/world_rules.h"
#include "shared/world_map.h"

namespace {

// MSG_LOGIN is the type a logged-in player's record carries here.
Player standingAt(std::int32_t id, std::int32_t x, std::int32_t y)
{
    Player player{};
    player.id = id;
    player.type = MSG_LOGIN;
    player.x = x;
    player.y = y;
    return player;
}

Player npcAt(std::int32_t npcId, std::int32_t x, std::int32_t y, std::int32_t dir)
{
    Player npc{};
    npc.npcId = npcId;
    npc.x = x;
    npc.y = y;
    npc.dir = dir;
    return npc;
}

Player attackFrom(std::int32_t x, std::int32_t y, std::int32_t dir)
{
    Player attack{};
    attack.type = MSG_ATTACK;
    attack.x = x;
    attack.y = y;
    attack.dir = dir;
    return attack;
}

}  // namespace

TEST(PlaceNpcs, NumbersEachTryAndKeepsOnlyWalkableTiles)
{
    for (unsigned seed : {1u, 77u, 20240601u}) {
        std::srand(seed);
        std::vector<Player> expected;
        // 99 tries, each drawing a column and then a row in 2 to 47. For example, a draw of 93
        // gives 93 % 46 + 2 = 3. A try on an unwalkable tile is dropped but still uses up its
        // number.
        for (int attempt = 0; attempt < 99; ++attempt) {
            const int column = std::rand() % 46 + 2;
            const int row = std::rand() % 46 + 2;
            if (isWalkable(column, row)) {
                expected.push_back(npcAt(attempt, column, row, FACE_DOWN));
            }
        }
        // The value after all 198 draws. placeNpcs must leave the generator at this same point.
        const int after = std::rand();

        std::srand(seed);
        std::list<Player> npcs;
        placeNpcs(npcs);
        EXPECT_EQ(std::rand(), after) << "two draws per try, 99 tries";

        ASSERT_EQ(npcs.size(), expected.size());
        // Fewer than 99 characters are kept, so these seeds actually produce gaps in the
        // numbering.
        ASSERT_LT(npcs.size(), 99u) << "some tries are lost, leaving gaps in the numbering";
        auto want = expected.begin();
        for (const Player& npc : npcs) {
            EXPECT_EQ(npc.npcId, want->npcId);
            EXPECT_EQ(npc.x, want->x);
            EXPECT_EQ(npc.y, want->y);
            EXPECT_EQ(npc.life, 0);
            EXPECT_EQ(npc.dir, FACE_DOWN);
            ++want;
        }
    }
}

TEST(LoginStartTile, ReseedsFromTheClockThenDrawsARandomWalkableTile)
{
    std::srand(5);
    // The clock gives 1700000000. The rule must reseed with it, so the earlier seed of 5 has no
    // effect on the tile.
    const Tile tile = loginStartTile([] { return std::int64_t{1700000000}; });
    const int after = std::rand();

    std::srand(1700000000u);
    const Tile expected = randomWalkableTile();
    EXPECT_EQ(tile.x, expected.x);
    EXPECT_EQ(tile.y, expected.y);
    EXPECT_EQ(std::rand(), after) << "the generator continues from the new seed";
}

TEST(ResolveAttack, TargetsTheNeighbourInTheAttackFacing)
{
    struct Case {
        std::int32_t x, y, dir;
        std::int32_t targetX, targetY;
    };
    // The last two cases expect the coordinate to wrap: x = INT_MAX facing right targets INT_MIN,
    // and y = INT_MIN facing up targets INT_MAX.
    const Case cases[] = {
        {10, 20, FACE_DOWN, 10, 21},
        {10, 20, FACE_LEFT, 9, 20},
        {10, 20, FACE_RIGHT, 11, 20},
        {10, 20, FACE_UP, 10, 19},
        {INT_MAX, 20, FACE_RIGHT, INT_MIN, 20},
        {10, INT_MIN, FACE_UP, 10, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "attack from (" << c.x << ", " << c.y << ") facing " << c.dir);
        std::list<Player> players{standingAt(4, 30, 30), standingAt(5, c.targetX, c.targetY)};
        std::vector<Player> hits;
        std::vector<Player> deaths;

        // Seeding 9 twice gives the respawn tile the rule should draw for the player it hits.
        std::srand(9);
        const Tile respawn = randomWalkableTile();
        std::srand(9);
        resolveAttack(players, hits, deaths, attackFrom(c.x, c.y, c.dir));

        ASSERT_EQ(hits.size(), 1u);
        ASSERT_EQ(deaths.size(), 1u);
        EXPECT_EQ(hits[0].id, 5);
        // The hit and the death are the same record, byte for byte.
        EXPECT_EQ(0, std::memcmp(&hits[0], &deaths[0], sizeof(Player)));
        EXPECT_EQ(hits[0].x, respawn.x);
        EXPECT_EQ(hits[0].y, respawn.y);
        EXPECT_EQ(players.back().x, respawn.x);
        EXPECT_EQ(players.front().x, 30) << "the bystander is untouched";
    }
}

TEST(ResolveAttack, FacingOutsideTheFourHitsNobodyAndDrawsNothing)
{
    // Values the test treats as outside the four facings. None of them picks a target or moves the
    // generator.
    for (const std::int32_t dir : {1, 2, 4, 7, 8, 10, 12, -3, INT_MIN}) {
        SCOPED_TRACE(dir);
        // Someone stands on every neighbour and on the tile itself.
        std::list<Player> players{standingAt(1, 10, 20), standingAt(2, 10, 21), standingAt(3, 9, 20),
                                  standingAt(4, 11, 20), standingAt(5, 10, 19)};
        // The copy lets the test check that no field of any player changed.
        const std::list<Player> before = players;
        std::vector<Player> hits;
        std::vector<Player> deaths;
        std::srand(3);
        const int next = std::rand();
        std::srand(3);
        resolveAttack(players, hits, deaths, attackFrom(10, 20, dir));
        EXPECT_TRUE(hits.empty());
        EXPECT_TRUE(deaths.empty());
        EXPECT_EQ(std::rand(), next);
        EXPECT_TRUE(std::equal(players.begin(), players.end(), before.begin(), [](const Player& a, const Player& b) {
            return std::memcmp(&a, &b, sizeof a) == 0;
        }));
    }
}

TEST(ResolveAttack, HitsOnlyTheFirstPlayerInListOrder)
{
    // Players 8 and 9 share the target tile (11, 20). Only 8, first in the list, is hit, and 9
    // keeps its tile.
    std::list<Player> players{standingAt(7, 3, 3), standingAt(8, 11, 20), standingAt(9, 11, 20)};
    std::vector<Player> hits;
    std::vector<Player> deaths;
    resolveAttack(players, hits, deaths, attackFrom(10, 20, FACE_RIGHT));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].id, 8);
    auto third = std::prev(players.end());
    EXPECT_EQ(third->x, 11);
    EXPECT_EQ(third->y, 20);
}

TEST(ResolveAttack, AnAttackerOnTheTargetTileHitsItself)
{
    // The attack names a tile one row above the attacker's stored tile.
    std::list<Player> players{standingAt(7, 15, 15)};
    // Facing down from (15, 14) targets (15, 15), the attacker's own tile.
    std::vector<Player> hits;
    std::vector<Player> deaths;
    resolveAttack(players, hits, deaths, attackFrom(15, 14, FACE_DOWN));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].id, 7);
    EXPECT_EQ(deaths.size(), 1u);
}

TEST(ResolveAttack, NobodyOnTheTargetTileChangesNothing)
{
    std::list<Player> players{standingAt(7, 15, 15)};
    std::vector<Player> hits;
    std::vector<Player> deaths;
    // Facing left from (15, 15) targets (14, 15), where nobody stands.
    resolveAttack(players, hits, deaths, attackFrom(15, 15, FACE_LEFT));
    EXPECT_TRUE(hits.empty());
    EXPECT_TRUE(deaths.empty());
    EXPECT_EQ(players.front().x, 15);
}

TEST(ResolveAttack, EveryHitIsADeathWithARespawnInRowsTwoToFortyOne)
{
    // Across 300 seeds, every respawn must land on a walkable tile in rows 2 to 41, with life 0
    // and the facing unchanged.
    for (unsigned seed = 0; seed < 300; ++seed) {
        std::srand(seed);
        std::list<Player> players{standingAt(7, 20, 20)};
        players.front().dir = FACE_LEFT;
        std::vector<Player> hits;
        std::vector<Player> deaths;
        resolveAttack(players, hits, deaths, attackFrom(19, 20, FACE_RIGHT));
        ASSERT_EQ(hits.size(), 1u);
        ASSERT_EQ(deaths.size(), 1u);
        const Player& dead = deaths[0];
        EXPECT_EQ(dead.life, 0);
        EXPECT_EQ(dead.dir, FACE_LEFT) << "the facing stays";
        EXPECT_GE(dead.y, 2);
        EXPECT_LE(dead.y, 41);
        EXPECT_TRUE(isWalkable(dead.x, dead.y));
        EXPECT_EQ(hits[0].x, dead.x);
        EXPECT_EQ(hits[0].y, dead.y);
    }
}

TEST(MoveNpcs, DrawsInOrderAndFacesByTheStep)
{
    // On (2, 20) all eight neighbours are walkable; on (1, 1) only those
    // right of it and below it are.
    for (const auto& [x, y] : {std::pair{2, 20}, std::pair{1, 1}}) {
        // Confirms the map facts the replay relies on, so a map change fails here instead of
        // later.
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                ASSERT_EQ(isWalkable(x + dx, y + dy), x == 2 || (dx >= 0 && dy >= 0));
            }
        }
    }
    // Marks a step that keeps the old facing. It is never stored in a record.
    constexpr std::int32_t KEEP = -1;  // the facing the character had
    // Any horizontal step faces left or right. A purely vertical step faces up or down. No step
    // keeps the old facing.
    const std::int32_t facing[3][3] = {
        // dy:   -1         0          +1
        {FACE_LEFT, FACE_LEFT, FACE_LEFT},     // dx = -1
        {FACE_UP, KEEP, FACE_DOWN},            // dx = 0
        {FACE_RIGHT, FACE_RIGHT, FACE_RIGHT},  // dx = +1
    };

    std::set<std::pair<int, int>> stepsSeen;
    int rests = 0;
    int blocked = 0;
    for (unsigned seed = 0; seed < 200; ++seed) {
        // Three different start facings, so that a (0, 0) step that sets
        // any one fixed facing cannot pass for one that keeps it.
        const std::list<Player> start{npcAt(0, 2, 20, FACE_UP), npcAt(3, 1, 1, FACE_RIGHT), npcAt(4, 2, 20, FACE_DOWN)};
        // Characters 0 and 4 share (2, 20), and character 3 stands on (1, 1), the only tile where
        // a step can be blocked.
        std::list<Player> npcs = start;
        std::vector<Player> events;
        std::srand(seed);
        moveNpcs(npcs, events);
        const int after = std::rand();

        // Replays the draws: an odd first draw means the character rests. Otherwise two more draws
        // give dx and dy in -1 to 1; for example, a draw of 5 gives 5 % 3 - 1 = 1.
        std::srand(seed);
        auto moved = events.begin();
        auto now = npcs.begin();
        for (const Player& before : start) {
            if (std::rand() % 2 != 0) {
                ++rests;
                EXPECT_EQ(now->x, before.x);
                EXPECT_EQ(now->y, before.y);
                ++now;
                continue;
            }
            const int dx = std::rand() % 3 - 1;
            const int dy = std::rand() % 3 - 1;
            // Only the character on (1, 1) can be blocked, and only by a step left or up. It still
            // uses three draws but sends no event.
            if (before.x == 1 && (dx < 0 || dy < 0)) {
                ++blocked;
                EXPECT_EQ(now->x, before.x);
                EXPECT_EQ(now->y, before.y);
                ++now;
                continue;
            }
            stepsSeen.insert({dx, dy});
            ASSERT_NE(moved, events.end());
            EXPECT_EQ(moved->npcId, before.npcId);
            EXPECT_EQ(moved->x, before.x + dx);
            EXPECT_EQ(moved->y, before.y + dy);
            const std::int32_t expectedFacing = facing[dx + 1][dy + 1];
            EXPECT_EQ(moved->dir, expectedFacing == KEEP ? before.dir : expectedFacing) << "step " << dx << ", " << dy;
            // The event and the updated list entry are identical.
            EXPECT_EQ(std::memcmp(&*moved, &*now, sizeof(Player)), 0);
            ++moved;
            ++now;
        }
        EXPECT_EQ(moved, events.end());
        // Resting characters use one draw and stepping ones three, so the replay must end at the
        // same point as the rule.
        EXPECT_EQ(std::rand(), after) << "a resting character draws once, a stepping one three times";
    }
    // Over 200 seeds, all nine steps occur, including (0, 0), and both rests and blocked steps are
    // seen.
    EXPECT_EQ(stepsSeen.size(), 9u);
    EXPECT_GT(rests, 0);
    EXPECT_GT(blocked, 0);
}
