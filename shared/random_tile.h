#pragma once

struct Tile {
    int x;
    int y;
};

// A random walkable start tile: column and row drawn from 2 to 41 (two rand()
// draws, column first), then rightwards along the row to the first walkable
// tile. Never reseeds. The map guarantees the search stops by column 44.
Tile randomWalkableTile();
