#pragma once

// Small PNG sheets written with libpng for the kit's loading tests and its benchmark.

#include <cstdint>
#include <functional>
#include <string>

struct Rgba {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    std::uint8_t alpha = 255;
};

// Writes a width by height RGBA PNG whose pixel (x, y) is colourAt(x, y).
bool WritePng(const std::string& path, int width, int height, const std::function<Rgba(int x, int y)>& colourAt);
