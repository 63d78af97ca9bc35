#pragma once

#include <string>

#include "tools/make_assets/image.h"

// Writes the picture as an 8-bit RGB PNG. The compression level, filters and
// chunks are fixed, so equal pictures give equal files. False on any failure.
bool writePng(const std::string& path, const Image& image);
