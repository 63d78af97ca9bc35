/*
 * Builds pictures from masks. Shape builders sample pixel centres into a Mask, and set operations
 * and ringAround combine masks. fill then writes colours into an Image through set, which also
 * marks those pixels covered. blit, crop and mirroredLeftRight carry the covered flags along with
 * the colours, while tiled marks every pixel covered. depthInside turns a mask into per-pixel
 * distances for shading.
 */
#include "tools/make_assets/image.h"

#include <algorithm>
#include <cmath>

// Every pixel starts uncovered even when a fill colour is given. A pixel becomes covered only
// through set or by copying flags from another image.
Image::Image(int w, int h, Rgb fill)
    : width(w), height(h), pixels(static_cast<std::size_t>(w * h), fill), covered(static_cast<std::size_t>(w * h), 0)
{
}

void Image::set(int x, int y, Rgb colour)
{
    if (contains(x, y)) {
        at(x, y) = colour;
        covered[static_cast<std::size_t>(y * width + x)] = 1;
    }
}

namespace {

std::uint8_t channel(float value)
{
    // Rounds to the nearest integer, then clamps, so 300.4 gives 255 and -3.0 gives 0.
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

Rgb mix(Rgb a, Rgb b, float t)
{
    // Channels are promoted to int, so b - a may be negative. For r going from 100 to 200 at t
    // 0.5, the result is 150.
    return {channel(a.r + (b.r - a.r) * t), channel(a.g + (b.g - a.g) * t), channel(a.b + (b.b - a.b) * t)};
}

Rgb scaled(Rgb colour, float factor)
{
    return {channel(colour.r * factor), channel(colour.g * factor), channel(colour.b * factor)};
}

void blit(Image& dst, const Image& src, int x, int y)
{
    for (int sy = 0; sy < src.height; ++sy) {
        for (int sx = 0; sx < src.width; ++sx) {
            // Pixels landing outside dst are skipped. Pixels inside take src's colour and covered
            // flag outright, so an uncovered src pixel uncovers dst instead of letting it show
            // through.
            if (dst.contains(x + sx, y + sy)) {
                dst.at(x + sx, y + sy) = src.at(sx, sy);
                dst.covered[static_cast<std::size_t>((y + sy) * dst.width + x + sx)] =
                    src.covered[static_cast<std::size_t>(sy * src.width + sx)];
            }
        }
    }
}

Image crop(const Image& src, int x, int y, int w, int h)
{
    Image piece(w, h);
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px) {
            if (src.contains(x + px, y + py)) {
                piece.at(px, py) = src.at(x + px, y + py);
                piece.covered[static_cast<std::size_t>(py * w + px)] =
                    src.covered[static_cast<std::size_t>((y + py) * src.width + x + px)];
            }
        }
    }
    return piece;
}

Image mirroredLeftRight(const Image& src)
{
    Image out(src.width, src.height);
    for (int y = 0; y < src.height; ++y) {
        for (int x = 0; x < src.width; ++x) {
            const int from = src.width - 1 - x;
            out.at(x, y) = src.at(from, y);
            out.covered[static_cast<std::size_t>(y * src.width + x)] =
                src.covered[static_cast<std::size_t>(y * src.width + from)];
        }
    }
    return out;
}

Image tiled(const Image& tile, int w, int h)
{
    Image out(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // x and y are never negative here, so the modulo stays inside the tile. set marks
            // every pixel covered whatever the tile's own flags say.
            out.set(x, y, tile.at(x % tile.width, y % tile.height));
        }
    }
    return out;
}

Mask ellipseMask(int w, int h, float cx, float cy, float rx, float ry)
{
    Mask m(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float dx = (x + 0.5f - cx) / rx;
            const float dy = (y + 0.5f - cy) / ry;
            // Tests the pixel centre in the ellipse's normalised space. With cx 2 and rx 2, column
            // 0 gives dx = (0.5 - 2) / 2 = -0.75, which is inside along that axis.
            m.set(x, y, dx * dx + dy * dy <= 1.0f);
        }
    }
    return m;
}

Mask rectMask(int w, int h, int x0, int y0, int x1, int y1)
{
    Mask m(w, h);
    // The bounds are clamped to the picture, so a rectangle partly off the edge is cut, and an
    // empty or inverted range paints nothing.
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
            m.set(x, y);
        }
    }
    return m;
}

Mask polygonMask(int w, int h, const std::vector<Point>& corners)
{
    Mask m(w, h);
    const std::size_t n = corners.size();
    for (int y = 0; y < h; ++y) {
        const float sy = y + 0.5f;
        for (int x = 0; x < w; ++x) {
            const float sx = x + 0.5f;
            bool inside = false;
            // Even-odd rule: a ray from the pixel centre to the right flips inside at each edge it
            // crosses. An edge counts only when its ends lie strictly on opposite sides of the
            // row, so horizontal edges are never divided by and a corner on the row is counted
            // once.
            for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
                const Point& a = corners[i];
                const Point& b = corners[j];
                if ((a.y > sy) != (b.y > sy) && sx < (b.x - a.x) * (sy - a.y) / (b.y - a.y) + a.x) {
                    inside = !inside;
                }
            }
            m.set(x, y, inside);
        }
    }
    return m;
}

Mask unite(const Mask& a, const Mask& b)
{
    Mask m = a;
    // b is read at the same indices as a, so both masks must have the same size.
    for (std::size_t i = 0; i < m.bits.size(); ++i) {
        m.bits[i] = (a.bits[i] | b.bits[i]) ? 1 : 0;
    }
    return m;
}

Mask subtract(const Mask& a, const Mask& b)
{
    Mask m = a;
    for (std::size_t i = 0; i < m.bits.size(); ++i) {
        m.bits[i] = (a.bits[i] && !b.bits[i]) ? 1 : 0;
    }
    return m;
}

Mask intersect(const Mask& a, const Mask& b)
{
    Mask m = a;
    for (std::size_t i = 0; i < m.bits.size(); ++i) {
        m.bits[i] = (a.bits[i] && b.bits[i]) ? 1 : 0;
    }
    return m;
}

Mask ringAround(const Mask& m)
{
    Mask ring(m.width, m.height);
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            if (m(x, y)) {
                continue;
            }
            bool touches = false;
            for (int dy = -1; dy <= 1 && !touches; ++dy) {
                for (int dx = -1; dx <= 1 && !touches; ++dx) {
                    touches = m(x + dx, y + dy);
                }
            }
            ring.set(x, y, touches);
        }
    }
    return ring;
}

std::vector<float> depthInside(const Mask& m)
{
    // Two-pass chamfer distance; pixels beyond the picture's edge count as inside,
    // so a shape cut by the edge keeps its depth there.
    constexpr float straight = 1.0f;
    constexpr float diagonal = 1.41421356f;
    const int w = m.width;
    const int h = m.height;
    std::vector<float> depth(static_cast<std::size_t>(w * h));
    auto at = [&](int x, int y) -> float {
        if (x < 0 || y < 0 || x >= w || y >= h) {
            return 1e6f;
        }
        return depth[static_cast<std::size_t>(y * w + x)];
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            depth[static_cast<std::size_t>(y * w + x)] = m(x, y) ? 1e6f : 0.0f;
        }
    }
    // The forward pass pulls distances from the left and the row above, and the backward pass from
    // the right and the row below, so together each pixel sees all eight neighbours. For a
    // three-pixel-high band inside the picture, the edge rows end at 1 and the middle row at 2.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float& d = depth[static_cast<std::size_t>(y * w + x)];
            d = std::min({d, at(x - 1, y) + straight, at(x, y - 1) + straight, at(x - 1, y - 1) + diagonal,
                          at(x + 1, y - 1) + diagonal});
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        for (int x = w - 1; x >= 0; --x) {
            float& d = depth[static_cast<std::size_t>(y * w + x)];
            d = std::min({d, at(x + 1, y) + straight, at(x, y + 1) + straight, at(x + 1, y + 1) + diagonal,
                          at(x - 1, y + 1) + diagonal});
        }
    }
    return depth;
}

void fill(Image& image, const Mask& m, Rgb colour)
{
    // Goes through set, so the painted pixels are marked covered.
    forEachPixel(m, [&](int x, int y) { image.set(x, y, colour); });
}
