/*
 * Pins down the contents of worldMap: walkable counts in the regions that placement draws from, a
 * checksum of every cell in place, cells per id, the wall ring on the border, how far a rightward
 * search for a walkable cell can run, and the walkableTiles list.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "shared/world_map.h"

namespace {

// FNV-1a over the ids as little-endian 32-bit words, cell after cell:
// unlike the totals it changes when two different cells trade places.
std::uint64_t checksumOf(const std::int32_t (&map)[MAP_WIDTH * MAP_HEIGHT])
{
    // Starts from the 64-bit FNV offset basis; each byte is XORed in and then multiplied by the
    // FNV prime.
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const std::int32_t id : map) {
        for (int shift = 0; shift < 32; shift += 8) {
            // Casting to unsigned first makes the shift logical, so even a negative id splits into
            // its four bytes, lowest first.
            hash ^= (static_cast<std::uint32_t>(id) >> shift) & 0xffu;
            hash *= 0x100000001b3u;
        }
    }
    return hash;
}

// Both ranges are inclusive, so (2, 47, 2, 47) covers 46 by 46 cells.
int countWalkable(int fromColumn, int toColumn, int fromRow, int toRow)
{
    int count = 0;
    for (int y = fromRow; y <= toRow; ++y) {
        for (int x = fromColumn; x <= toColumn; ++x) {
            count += isWalkable(x, y) ? 1 : 0;
        }
    }
    return count;
}

}  // namespace

TEST(WorldMap, WalkableCellCountsInTheRegionsTheRulesUse)
{
    EXPECT_EQ(countWalkable(0, 49, 0, 49), 1881);
    EXPECT_EQ(countWalkable(2, 47, 2, 47), 1714);  // placement of non-player characters
    EXPECT_EQ(countWalkable(2, 41, 2, 41), 1309);  // start and respawn searches begin here
}

TEST(WorldMap, EveryCellHoldsItsIdInItsPlace)
{
    EXPECT_EQ(checksumOf(worldMap), 0x571e3a20e4795a2eu);
}

TEST(WorldMap, CellsPerId)
{
    std::map<int, int> cells;
    for (std::int32_t id : worldMap) {
        ++cells[id];
        EXPECT_GE(id, 0);
        EXPECT_LT(id, 480);
    }
    // Only the listed ids have their counts checked; other ids can move between themselves without
    // failing this test.
    EXPECT_EQ(cells.size(), 83u);
    const std::map<int, int> expected = {{10, 1632}, {13, 158}, {67, 105}, {415, 103}, {243, 95},
                                         {43, 44},   {244, 36}, {146, 18}, {176, 18},  {256, 11},
                                         {257, 11},  {227, 10}, {115, 3},  {85, 2},    {347, 2},
                                         {354, 2},   {70, 1},   {84, 1},   {114, 1},   {324, 1}};
    for (const auto& [id, count] : expected) {
        // An id missing from the map is inserted by cells[id] and fails as a count of 0.
        EXPECT_EQ(cells[id], count) << "id " << id;
    }
}

TEST(WorldMap, BorderRingHoldsOnlyBlockingWallIds)
{
    int wall13 = 0;
    int wall43 = 0;
    for (int i = 0; i < MAP_WIDTH; ++i) {
        // Corner cells come up twice here, which only repeats the check.
        for (const auto& [x, y] : {std::pair{i, 0}, std::pair{i, 49}, std::pair{0, i}, std::pair{49, i}}) {
            EXPECT_FALSE(isWalkable(x, y)) << x << "," << y;
        }
    }
    for (int y = 0; y < MAP_HEIGHT; ++y) {
        for (int x = 0; x < MAP_WIDTH; ++x) {
            if (x == 0 || y == 0 || x == 49 || y == 49) {
                const int id = worldMap[y * MAP_WIDTH + x];
                // ASSERT ends the test at the first other id, so the tally below only ever sees 13
                // or 43.
                ASSERT_TRUE(id == 13 || id == 43) << x << "," << y;
                (id == 13 ? wall13 : wall43)++;
            }
        }
    }
    // 154 plus 42 is 196, the 4 × 50 − 4 cells of the ring.
    EXPECT_EQ(wall13, 154);
    EXPECT_EQ(wall43, 42);
}

TEST(WorldMap, StartSearchStopsByColumn44InEveryRow)
{
    for (int row = 2; row <= 41; ++row) {
        // A walkable cell at column 48 in every row guarantees the searches below stop inside the
        // row.
        EXPECT_TRUE(isWalkable(48, row)) << row;
        for (int start = 2; start <= 41; ++start) {
            int column = start;
            // Same rightward step as the start search: from the drawn column until the first
            // walkable cell.
            while (!isWalkable(column, row)) {
                ++column;
            }
            EXPECT_LE(column, 44) << "row " << row << " from column " << start;
        }
    }
    // Row 2 from column 25 is the longest search.
    int column = 25;
    while (!isWalkable(column, 2)) {
        ++column;
    }
    EXPECT_EQ(column, 35);
}

TEST(WorldMap, WalkableIdsAndSpotChecks)
{
    const std::int32_t expected[WALKABLE_TILE_COUNT] = {10, 244, 67, 347, 354, 70, 114, 324, 115, 84, 85, 243};
    for (int i = 0; i < WALKABLE_TILE_COUNT; ++i) {
        EXPECT_EQ(walkableTiles[i], expected[i]);
    }
    EXPECT_TRUE(isWalkable(1, 1));    // id 10
    EXPECT_TRUE(isWalkable(28, 6));   // id 347
    EXPECT_FALSE(isWalkable(25, 1));  // id 12
    EXPECT_EQ(worldMap[6 * MAP_WIDTH + 28], 347);
}
