#pragma once

namespace kit_sdl {

// Frees every loaded sheet; their handles are invalid afterwards.
void ReleaseImages();

}  // namespace kit_sdl
