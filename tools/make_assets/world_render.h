#pragma once

#include "tools/make_assets/image.h"

// The whole 50 by 50 world drawn from the tile sheet, each 64-pixel tile
// shrunk to `tileSize` pixels by averaging.
Image renderWorld(const Image& mapSheet, int tileSize);
