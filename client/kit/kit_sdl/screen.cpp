/*
 * Implements the kit's screen calls on the shared SDL renderer: choosing the front or back target,
 * presenting, clearing, drawing boxes and packing colours. Each call returns -1 before start-up.
 * The drawing calls run coordinates through Clamped and call AfterDraw when they draw. KitPresent
 * shows the canvas and then waits on the frame pacer.
 */
#include <SDL.h>

#include <utility>

#include "client/kit/kit.h"
#include "client/kit/kit_sdl/frame_pacer.h"
#include "client/kit/kit_sdl/kit_state.h"

using namespace kit_sdl;

namespace {

// Coordinates far outside the drawing area are pulled in, so that widths never overflow.
int Clamped(int value)
{
    constexpr int FAR_OUTSIDE = 1 << 20;
    // With ±2^20 as the bounds, the widest box is 2^21 pixels, far inside int.
    return value < -FAR_OUTSIDE ? -FAR_OUTSIDE : value > FAR_OUTSIDE ? FAR_OUTSIDE : value;
}

}  // namespace

int KitSelectTarget(int screen)
{
    if (!state.started || (screen != KIT_SCREEN_FRONT && screen != KIT_SCREEN_BACK)) {
        return -1;
    }
    state.frontScreen = screen == KIT_SCREEN_FRONT;
    if (state.frontScreen) {
        ShowCanvas();
    }
    return 0;
}

int KitPresent()
{
    if (!state.started) {
        return -1;
    }
    ShowCanvas();
    framePacer.waitForNextFrame();
    return 0;
}

int KitClearTarget(const KitRect* area)
{
    if (!state.started) {
        return -1;
    }
    // Clearing paints opaque black, over the whole target or over the given box.
    SDL_SetRenderDrawColor(state.renderer, 0, 0, 0, 255);
    int result = 0;
    if (area == nullptr) {
        result = SDL_RenderClear(state.renderer);
    } else if (Clamped(area->right) > Clamped(area->left) && Clamped(area->bottom) > Clamped(area->top)) {
        const SDL_Rect box{Clamped(area->left), Clamped(area->top), Clamped(area->right) - Clamped(area->left),
                           Clamped(area->bottom) - Clamped(area->top)};
        result = SDL_RenderFillRect(state.renderer, &box);
    }
    AfterDraw();
    return result == 0 ? 0 : -1;
}

int KitDrawRect(int x1, int y1, int x2, int y2, unsigned colour, int filled)
{
    if (!state.started) {
        return -1;
    }
    x1 = Clamped(x1);
    y1 = Clamped(y1);
    x2 = Clamped(x2);
    y2 = Clamped(y2);
    // Corners may come in either order: (50, 40, 10, 20) becomes a 40 × 20 box at (10, 20).
    if (x2 < x1) {
        std::swap(x1, x2);
    }
    if (y2 < y1) {
        std::swap(y1, y2);
    }
    // A box of zero width or height draws nothing and returns 0 without AfterDraw.
    if (x2 == x1 || y2 == y1) {
        return 0;
    }
    const SDL_Color rgb = ColourFromPacked(colour);
    SDL_SetRenderDrawColor(state.renderer, rgb.r, rgb.g, rgb.b, 255);
    // The box covers x1 to x2 - 1 and y1 to y2 - 1, filled or as its outline.
    const SDL_Rect box{x1, y1, x2 - x1, y2 - y1};
    const int result = filled != 0 ? SDL_RenderFillRect(state.renderer, &box) : SDL_RenderDrawRect(state.renderer, &box);
    AfterDraw();
    return result == 0 ? 0 : -1;
}

unsigned KitMakeColour(int red, int green, int blue)
{
    // Each channel is held to 0..255 and packed as 0xRRGGBB, so (300, -5, 16) gives 0xFF0010.
    const auto channel = [](int value) { return static_cast<unsigned>(value < 0 ? 0 : value > 255 ? 255 : value); };
    return (channel(red) << 16) | (channel(green) << 8) | channel(blue);
}
