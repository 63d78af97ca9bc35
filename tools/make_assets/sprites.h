#pragma once

#include "tools/make_assets/image.h"

constexpr int FRAME = 64;

// chara1.png: the adventurer, 3 walk frames across, facing down, left, right
// and up from the top row. Black is transparent.
Image buildFigureSheet();

// ken.png: the sword swing on the tile in front of the figure, facing up,
// right, left and down. Black is transparent.
Image buildSwordSheet();

// Makes sure no covered pixel is pure black and every uncovered one is.
void settleTransparency(Image& sprite);
