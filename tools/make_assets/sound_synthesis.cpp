#include <algorithm>
#include <cmath>

#include "tools/make_assets/noise.h"
#include "tools/make_assets/sound.h"

// The swish of a sword: white noise through a band-pass filter whose centre
// sweeps up as the blade passes and falls back, under a fast attack and a short
// decay, with a faint ring of steel from a few inharmonic partials.

namespace {

constexpr float PI = 3.14159265f;
constexpr float LENGTH = 0.32f;  // seconds

float envelope(float t)
{
    constexpr float rise = 0.035f;
    if (t < rise) {
        const float x = t / rise;
        return x * x;
    }
    return std::exp(-(t - rise) / 0.065f);
}

float sweepHz(float t)
{
    constexpr float peakTime = 0.07f;
    if (t < peakTime) {
        return 700.0f + (4200.0f - 700.0f) * (t / peakTime);
    }
    return 1800.0f + (4200.0f - 1800.0f) * std::exp(-(t - peakTime) / 0.08f);
}

float ring(float t)
{
    constexpr float start = 0.03f;
    if (t < start) {
        return 0.0f;
    }
    const float s = t - start;
    const float partials[][2] = {{2910.0f, 0.10f}, {4377.0f, 0.06f}, {6123.0f, 0.035f}, {8041.0f, 0.02f}};
    float sum = 0.0f;
    for (const auto& partial : partials) {
        sum += partial[1] * std::sin(2.0f * PI * partial[0] * s);
    }
    return sum * std::exp(-s / 0.09f) * std::min(1.0f, s / 0.004f);
}

}  // namespace

std::vector<std::int16_t> synthesiseSwish()
{
    const int count = static_cast<int>(LENGTH * SAMPLE_RATE);
    std::vector<float> wave(static_cast<std::size_t>(count));
    Rng rng(9850);
    // State-variable band-pass filter.
    float low = 0.0f;
    float band = 0.0f;
    constexpr float damping = 0.7f;
    for (int i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / SAMPLE_RATE;
        const float noise = rng.range(-1.0f, 1.0f);
        const float f = 2.0f * std::sin(PI * sweepHz(t) / SAMPLE_RATE);
        low += f * band;
        const float high = noise - low - damping * band;
        band += f * high;
        wave[static_cast<std::size_t>(i)] = band * envelope(t) + ring(t);
    }
    // Fade the last few milliseconds to silence, then scale to a firm peak.
    const int fade = SAMPLE_RATE / 100;
    for (int i = 0; i < fade; ++i) {
        wave[static_cast<std::size_t>(count - 1 - i)] *= static_cast<float>(i) / static_cast<float>(fade);
    }
    float peak = 0.0f;
    for (float v : wave) {
        peak = std::max(peak, std::abs(v));
    }
    std::vector<std::int16_t> samples(wave.size());
    for (std::size_t i = 0; i < wave.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(std::lround(wave[i] / peak * 0.8f * 32767.0f));
    }
    return samples;
}
