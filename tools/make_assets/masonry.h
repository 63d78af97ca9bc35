#pragma once

#include "tools/make_assets/image.h"
#include "tools/make_assets/shading.h"

// Stones laid in courses, each course shifted by half a stone. The pattern is
// fixed to the picture's pixel grid, so neighbouring pieces cut from one pattern
// join without a seam. Each stone is lit on its top and left rim and shaded on
// its bottom and right rim. Only pixels of `area` are painted.
struct Masonry {
    const Ramp* ramp;
    int stoneWidth;
    int stoneHeight;
    float level;       // the ramp level of a stone's flat middle
    float variation;   // how much stones differ from each other
    unsigned seed;
};

void paintMasonry(Image& image, const Mask& area, const Masonry& masonry);
