#pragma once

#include <SDL.h>

namespace kit_sdl {

// What every event loop of the kit does with an event: notes a closed window,
// shows the picture again when the window was uncovered, follows controllers.
void HandleCommonEvent(const SDL_Event& event);

// Frees what the event owns; called once for every event taken from SDL.
void ReleaseEvent(SDL_Event& event);

}  // namespace kit_sdl
