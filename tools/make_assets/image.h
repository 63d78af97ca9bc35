#pragma once

#include <cstdint>
#include <vector>

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

// A picture being painted. `covered` marks the pixels a sprite shows; the rest
// stays pure black, the colour the client leaves out.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    std::vector<std::uint8_t> covered;

    Image() = default;
    Image(int w, int h, Rgb fill = {});

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    Rgb& at(int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
    const Rgb& at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    bool isCovered(int x, int y) const { return contains(x, y) && covered[static_cast<std::size_t>(y * width + x)] != 0; }
    // Paints one pixel and marks it covered; points outside are ignored.
    void set(int x, int y, Rgb colour);
};

// A set of pixels of a picture-sized area, the shape a painter fills.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bits;

    Mask() = default;
    Mask(int w, int h) : width(w), height(h), bits(static_cast<std::size_t>(w * h), 0) {}

    bool operator()(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height && bits[static_cast<std::size_t>(y * width + x)] != 0;
    }
    void set(int x, int y, bool on = true)
    {
        if (x >= 0 && y >= 0 && x < width && y < height) {
            bits[static_cast<std::size_t>(y * width + x)] = on ? 1 : 0;
        }
    }
};

struct Point {
    float x = 0;
    float y = 0;
};

Rgb mix(Rgb a, Rgb b, float t);
Rgb scaled(Rgb colour, float factor);

// Copies every pixel of src onto dst with src's top-left at (x, y).
void blit(Image& dst, const Image& src, int x, int y);
Image crop(const Image& src, int x, int y, int w, int h);
Image mirroredLeftRight(const Image& src);
// A picture filled by repeating a tile, so its pixel (x, y) is tile (x mod w, y mod h).
Image tiled(const Image& tile, int w, int h);

// Masks are sampled at pixel centres.
Mask ellipseMask(int w, int h, float cx, float cy, float rx, float ry);
Mask rectMask(int w, int h, int x0, int y0, int x1, int y1);  // [x0, x1) by [y0, y1)
Mask polygonMask(int w, int h, const std::vector<Point>& corners);
Mask unite(const Mask& a, const Mask& b);
Mask subtract(const Mask& a, const Mask& b);
Mask intersect(const Mask& a, const Mask& b);
// The pixels outside the mask that touch it, sideways or diagonally.
Mask ringAround(const Mask& m);
// Distance in pixels from each pixel inside the mask to the nearest pixel outside it.
std::vector<float> depthInside(const Mask& m);

// Calls paint(x, y) for every pixel of the mask.
template <class Paint>
void forEachPixel(const Mask& m, Paint&& paint)
{
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            if (m(x, y)) {
                paint(x, y);
            }
        }
    }
}

void fill(Image& image, const Mask& m, Rgb colour);
