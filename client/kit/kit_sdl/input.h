#pragma once

#include <SDL.h>

namespace kit_sdl {

// Opens the first game controller, if one is there.
void StartControllers();

void StopControllers();

// Keeps the first controller open as controllers come and go.
void HandleControllerEvent(const SDL_Event& event);

}  // namespace kit_sdl
