/*
 * Supplies deterministic randomness. hashUnit maps three integers to a float through an integer
 * mixing hash. tileNoise layers smoothly interpolated lattice noise that wraps at the tile's
 * edges. Rng is a seeded generator whose every value follows from its seed and the number of calls
 * so far.
 */
#include "tools/make_assets/noise.h"

#include <cmath>

namespace {

std::uint32_t hash3(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

float smooth(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

int wrap(int value, int period)
{
    const int r = value % period;
    // C++ % keeps the sign of value, so wrap(-1, 4) gives 3, not -1.
    return r < 0 ? r + period : r;
}

// Smooth value noise in [0, 1) that repeats every `period` lattice cells in x
// and y, sampled at (x, y) in lattice cells.
float periodicNoise(float x, float y, int period, std::uint32_t seed)
{
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int x0 = static_cast<int>(fx);
    const int y0 = static_cast<int>(fy);
    const float tx = smooth(x - fx);
    const float ty = smooth(y - fy);
    auto corner = [&](int cx, int cy) {
        return hashUnit(static_cast<std::uint32_t>(wrap(cx, period)), static_cast<std::uint32_t>(wrap(cy, period)), seed);
    };
    const float top = corner(x0, y0) + (corner(x0 + 1, y0) - corner(x0, y0)) * tx;
    const float bottom = corner(x0, y0 + 1) + (corner(x0 + 1, y0 + 1) - corner(x0, y0 + 1)) * tx;
    return top + (bottom - top) * ty;
}

}  // namespace

float hashUnit(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    // The top 24 bits fit a float's mantissa exactly, so the result stays below 1.
    return static_cast<float>(hash3(a, b, c) >> 8) / 16777216.0f;
}

float tileNoise(float x, float y, int tileSize, int cells, int octaves, std::uint32_t seed)
{
    float sum = 0.0f;
    float weight = 1.0f;
    float total = 0.0f;
    for (int octave = 0; octave < octaves; ++octave) {
        // Each octave spans exactly its period across the tile, which is what makes the sum wrap.
        // For tileSize 64, cells 4 and three octaves, the periods are 4, 8 and 16, with weights 1,
        // 0.5 and 0.25 summing to 1.75.
        const float scale = static_cast<float>(cells) / static_cast<float>(tileSize);
        sum += periodicNoise(x * scale, y * scale, cells, seed + static_cast<std::uint32_t>(octave) * 101u) * weight;
        total += weight;
        weight *= 0.5f;
        cells *= 2;
    }
    return sum / total;
}

std::uint32_t Rng::next()
{
    // splitmix64
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
}

float Rng::unit()
{
    return static_cast<float>(next() >> 8) / 16777216.0f;
}

float Rng::range(float lo, float hi)
{
    return lo + (hi - lo) * unit();
}

int Rng::below(int n)
{
    // n must be positive.
    return static_cast<int>(next() % static_cast<std::uint32_t>(n));
}
