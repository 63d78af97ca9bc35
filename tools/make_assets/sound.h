#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int SAMPLE_RATE = 44100;

// The sword swish as 16-bit mono samples at SAMPLE_RATE.
std::vector<std::int16_t> synthesiseSwish();

// Encodes the samples to an MP3 file with the lame encoder and fixed options.
// False, with a message on standard error, when that fails.
bool writeMp3(const std::string& path, const std::vector<std::int16_t>& samples);
