#pragma once

#include <initializer_list>
#include <map>

#include "tools/make_assets/image.h"

constexpr int TILE = 64;

// The pictures of map1.png by tile id.
using TileSet = std::map<int, Image>;

// Cuts a canvas of whole tiles into the set: ids[row][column] names the tile at
// that place of the canvas; -1 leaves the place out.
void cutTiles(TileSet& tiles, const Image& canvas, std::initializer_list<std::initializer_list<int>> ids);

// Ground that other pictures stand on; each wraps around at its edges.
Image grassTile();
Image townFloorTile();
Image flagstoneTile();

// Each painter adds the tiles of one kind of thing.
void paintGroundTiles(TileSet& tiles);  // grass, flowers, road, town floor
void paintWallTiles(TileSet& tiles);    // the castle wall around the world and its towers
void paintGateTiles(TileSet& tiles);    // the gatehouse and its passage; needs the tiles around it
void paintHouseTiles(TileSet& tiles);   // stone houses and town houses
void paintPlantTiles(TileSet& tiles);   // trees, tall trees, groves
void paintPondTiles(TileSet& tiles);    // the pond in the south-east corner

// map1.png: 30 by 16 tiles; ids the world does not use are a neutral filler.
Image buildMapSheet();
