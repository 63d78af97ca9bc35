#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A PNG file as the test reads it: its header and, for 8-bit RGB files, the pixels.
struct Picture {
    int width = 0;
    int height = 0;
    int colourType = -1;
    int bitDepth = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3 bytes, row by row

    bool black(int x, int y) const
    {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        return rgb[i] == 0 && rgb[i + 1] == 0 && rgb[i + 2] == 0;
    }
    int channel(int x, int y, int c) const
    {
        return rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3 +
                   static_cast<std::size_t>(c)];
    }
};

// False when the file is missing or not a PNG.
bool readPicture(const std::string& path, Picture& picture);
