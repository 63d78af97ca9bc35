/*
 * Turns continuous brightness into pixel-art colours. rampColour dithers a 0–4 level between two
 * ramp steps with a 4×4 ordered pattern. lightOn gives diffuse brightness for a tilted surface,
 * and domeLight builds a rounded height field from a mask and lights it through lightOn.
 */
#include "tools/make_assets/shading.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int bayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

}  // namespace

Rgb rampColour(const Ramp& ramp, float level, int x, int y)
{
    const float clamped = std::clamp(level, 0.0f, 4.0f);
    // Capping lower at 3 makes level 4 give fraction 1, which beats every threshold and so picks
    // step 4 at every pixel.
    const int lower = std::min(3, static_cast<int>(std::floor(clamped)));
    const float fraction = clamped - static_cast<float>(lower);
    // Example: level 2.3 gives lower 2 and fraction 0.3. That beats the thresholds of pattern
    // values 0 to 4, so 5 of each 16 pixels take step 3.
    const float threshold = (static_cast<float>(bayer4[y & 3][x & 3]) + 0.5f) / 16.0f;
    return fraction > threshold ? ramp[static_cast<std::size_t>(lower + 1)] : ramp[static_cast<std::size_t>(lower)];
}

float lightOn(float nx, float ny)
{
    // nz completes a unit normal. It is 0 when the tilt leaves the unit disc.
    const float nz = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny));
    // Light from the top-left and in front: (-1, -1, 1.6), normalised.
    constexpr float lx = -0.4851f;
    constexpr float ly = -0.4851f;
    constexpr float lz = 0.7276f;
    const float diffuse = std::max(0.0f, nx * lx + ny * ly + nz * lz);
    return std::clamp(diffuse, 0.0f, 1.0f);
}

std::vector<float> domeLight(const Mask& m, float rim)
{
    const std::vector<float> depth = depthInside(m);
    auto height = [&](int x, int y) {
        const int cx = std::clamp(x, 0, m.width - 1);
        const int cy = std::clamp(y, 0, m.height - 1);
        if (!m(cx, cy)) {
            return 0.0f;
        }
        // The height rises along a quarter circle over the first `rim` pixels of depth and stays
        // flat after that. For example, rim 2 and depth 1 give t 0.5 and height about 1.73.
        const float t = std::min(depth[static_cast<std::size_t>(cy * m.width + cx)], rim) / rim;
        return rim * std::sqrt(1.0f - (1.0f - t) * (1.0f - t));
    };
    std::vector<float> light(depth.size(), 0.0f);
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            if (!m(x, y)) {
                continue;
            }
            // Central differences are used here. Neighbours off the mask read height 0, so the
            // edge slopes down steeply.
            const float gx = (height(x + 1, y) - height(x - 1, y)) * 0.5f;
            const float gy = (height(x, y + 1) - height(x, y - 1)) * 0.5f;
            const float length = std::sqrt(gx * gx + gy * gy + 1.0f);
            // The unit normal is (-gx, -gy, 1) divided by its length.
            light[static_cast<std::size_t>(y * m.width + x)] = lightOn(-gx / length, -gy / length);
        }
    }
    return light;
}
