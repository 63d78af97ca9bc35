#pragma once

namespace kit_sdl {

// Opens the audio output; without one the kit goes on silent.
void StartSound();

// Frees the sounds and closes the audio output.
void StopSound();

}  // namespace kit_sdl
