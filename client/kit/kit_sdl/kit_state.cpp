/*
 * Holds the kit's single Settings and State and shows the canvas: draws on the front screen only
 * mark it, and ShowFrontScreen presents it once.
 */
#include "client/kit/kit_sdl/kit_state.h"

namespace kit_sdl {

Settings settings;
State state;

void ShowCanvas()
{
    state.frontDrawn = false;
    SDL_SetRenderTarget(state.renderer, nullptr);
    SDL_SetRenderDrawColor(state.renderer, 0, 0, 0, 255);
    SDL_RenderClear(state.renderer);
    SDL_RenderCopy(state.renderer, state.canvas, nullptr, nullptr);
    SDL_RenderPresent(state.renderer);
    // Drawing goes back to the canvas, which later draw calls take as their target.
    SDL_SetRenderTarget(state.renderer, state.canvas);
}

void AfterDraw()
{
    if (state.frontScreen) {
        state.frontDrawn = true;
    }
}

void ShowFrontScreen()
{
    if (state.frontScreen && state.frontDrawn) {
        ShowCanvas();
    }
}

SDL_Color ColourFromPacked(unsigned colour)
{
    // Reads 0xRRGGBB: 0x102030 gives red 16, green 32 and blue 48, always opaque.
    return SDL_Color{static_cast<Uint8>(colour >> 16), static_cast<Uint8>(colour >> 8), static_cast<Uint8>(colour),
                     255};
}

}  // namespace kit_sdl
