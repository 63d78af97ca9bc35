/*
 * Checks that randomWalkableTile takes a column, then a row, each from 2 to 41 out of rand, keeps
 * the row, steps right to the first walkable cell, and draws exactly twice.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "shared/random_tile.h"
#include "shared/world_map.h"

TEST(RandomWalkableTile, DrawsColumnThenRowAndSearchesRightwards)
{
    for (unsigned seed = 0; seed < 500; ++seed) {
        std::srand(seed);
        const int column = std::rand() % 40 + 2;
        const int row = std::rand() % 40 + 2;
        // If the function drew exactly twice, this third draw is what rand gives next.
        const int after = std::rand();

        std::srand(seed);
        const Tile tile = randomWalkableTile();
        EXPECT_EQ(std::rand(), after) << "exactly two draws";
        EXPECT_EQ(tile.y, row);
        EXPECT_GE(tile.x, column);
        EXPECT_LE(tile.x, 44);
        EXPECT_TRUE(isWalkable(tile.x, tile.y));
        for (int x = column; x < tile.x; ++x) {
            EXPECT_FALSE(isWalkable(x, row));
        }
    }
}
