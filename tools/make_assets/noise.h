#pragma once

#include <cstdint>

// Deterministic pseudo-random numbers: the same seed gives the same pictures
// and sound on every machine.

// A value in [0, 1) that depends only on the three numbers.
float hashUnit(std::uint32_t a, std::uint32_t b, std::uint32_t c);

// Noise over a picture of size tileSize that wraps at its edges: octaves of
// periodicNoise, the coarsest with `cells` lattice cells across the tile. In [0, 1).
float tileNoise(float x, float y, int tileSize, int cells, int octaves, std::uint32_t seed);

class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint32_t next();
    float unit();                    // [0, 1)
    float range(float lo, float hi); // [lo, hi)
    int below(int n);                // 0 to n - 1

private:
    std::uint64_t state_;
};
