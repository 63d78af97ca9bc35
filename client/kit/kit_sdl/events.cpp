/*
 * Runs the kit's message pump: it shows what was drawn on the front screen, then passes every
 * pending SDL event to the common handling and to the active entry line before releasing it. A
 * closed window stays recorded in the shared state, so every later pump also reports -1.
 */
#include "client/kit/kit_sdl/events.h"

#include "client/kit/kit.h"
#include "client/kit/kit_sdl/input.h"
#include "client/kit/kit_sdl/input_lines.h"
#include "client/kit/kit_sdl/kit_state.h"

namespace kit_sdl {

void HandleCommonEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        state.windowClosed = true;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            state.windowClosed = true;
        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            ShowCanvas();
        }
        break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
        HandleControllerEvent(event);
        break;
    default:
        break;
    }
}

void ReleaseEvent(SDL_Event& event)
{
    // Only the extended editing event carries text that SDL allocates for the receiver; clearing
    // the pointer makes a second release free nothing.
    if (event.type == SDL_TEXTEDITING_EXT && event.editExt.text != nullptr) {
        SDL_free(event.editExt.text);
        event.editExt.text = nullptr;
    }
}

}  // namespace kit_sdl

using namespace kit_sdl;

int KitPumpMessages()
{
    if (!state.started) {
        return -1;
    }
    ShowFrontScreen();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        HandleCommonEvent(event);
        HandleInputLineEvent(event);
        // Released last, since both handlers before it may read the editing text.
        ReleaseEvent(event);
    }
    return state.windowClosed ? -1 : 0;
}
