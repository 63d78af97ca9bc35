#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kit_sdl {

// A decoded picture: rows from the top, 4 bytes a pixel in the order red,
// green, blue, alpha.
struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Decodes the PNG file with libpng; nothing when it cannot be read or decoded.
std::optional<RgbaPicture> ReadPng(const char* path);

}  // namespace kit_sdl
