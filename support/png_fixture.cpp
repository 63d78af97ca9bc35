/*
 * Writes an RGBA PNG through libpng's simplified API from a colour callback, filling a packed
 * row-major buffer first.
 */
#include "support/png_fixture.h"

#include <png.h>

#include <cstdio>
#include <vector>

bool WritePng(const std::string& path, int width, int height, const std::function<Rgba(int x, int y)>& colourAt)
{
    std::vector<png_byte> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgba colour = colourAt(x, y);
            // Four bytes per pixel, rows packed: pixel (3, 1) of a 10-wide image starts at byte (1
            // * 10 + 3) * 4 = 52.
            png_byte* pixel = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            pixel[0] = colour.red;
            pixel[1] = colour.green;
            pixel[2] = colour.blue;
            pixel[3] = colour.alpha;
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // The zero row stride lets libpng work out packed rows from the width; a zero return means the
    // write failed.
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}
