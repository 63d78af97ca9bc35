#pragma once

#include <array>

#include "tools/make_assets/image.h"

// A material's colours from its deepest shadow (0) to its brightest light (4).
// Shading picks between neighbouring steps with an ordered dither, which gives
// every picture the same pixel-art look.
using Ramp = std::array<Rgb, 5>;

// The colour of `level` (0 to 4, clamped) at pixel (x, y), dithered between the two nearest steps.
Rgb rampColour(const Ramp& ramp, float level, int x, int y);

// Brightness 0 to 1 of a surface whose normal leans by (nx, ny) towards the
// right and the bottom of the picture (each -1 to 1), lit from the top-left.
float lightOn(float nx, float ny);

// Brightness of a dome over the pixels of a mask: high in the middle, rounded at
// the rims, lit from the top-left. `rim` is how many pixels the rounding takes.
std::vector<float> domeLight(const Mask& m, float rim);

// Darkest outline of every picture; never pure black, which sprites keep for "nothing".
constexpr Rgb outlineColour{16, 12, 20};

// Draws a one-pixel outline around the mask, then fills the mask with
// colourAt(x, y, light) where light is the dome brightness.
template <class ColourAt>
void paintDome(Image& image, const Mask& m, float rim, Rgb outline, ColourAt&& colourAt)
{
    fill(image, ringAround(m), outline);
    const std::vector<float> light = domeLight(m, rim);
    forEachPixel(m, [&](int x, int y) { image.set(x, y, colourAt(x, y, light[static_cast<std::size_t>(y * m.width + x)])); });
}
