#pragma once

#include <vector>

#include "tools/make_assets/image.h"
#include "tools/make_assets/shading.h"

// Round leafy clumps, painted back to front: each is a lit ball with a leafy
// speckle, edged dark where it lies over the clumps behind it, and the whole
// crown gets one outline.
struct Clump {
    float x;
    float y;
    float radius;
};

// The clumps of one round crown of the given size (about its width) around (cx, cy).
std::vector<Clump> roundCrown(float cx, float cy, float size);

void paintCrown(Image& image, const std::vector<Clump>& clumps, const Ramp& ramp, unsigned seed);

// A trunk from (x, top) down to bottom, `width` wide, shaded as a cylinder.
void paintTrunk(Image& image, float x, int top, int bottom, int width);

// Darkens the ground under an ellipse: the shade a tree casts.
void paintGroundShadow(Image& image, float cx, float cy, float rx, float ry);
