#pragma once

// State shared by the parts of the SDL2 kit, and the few helpers that every
// drawing operation needs. Everything runs on the client's one thread.

#include <SDL.h>
#include <SDL_ttf.h>

namespace kit_sdl {

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;

struct Settings {
    bool windowed = true;
    bool keepRunning = true;
    bool allowSecondInstance = false;
};

struct State {
    bool started = false;
    bool windowClosed = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    // The drawing area; it is copied to the window whenever the picture is shown.
    SDL_Texture* canvas = nullptr;
    // The window's pixel layout without and with alpha: the canvas and the
    // pictures use them, so that copies need no conversion of every pixel.
    Uint32 opaqueFormat = SDL_PIXELFORMAT_RGB888;
    Uint32 blendedFormat = SDL_PIXELFORMAT_ARGB8888;
    // While the front screen is the target, what is drawn is shown before
    // the client next waits for the user: at the message pump, a modal entry
    // or a message box. Showing it after every single draw would cost a
    // present per text row.
    bool frontScreen = true;
    bool frontDrawn = false;
    TTF_Font* font = nullptr;
};

extern Settings settings;
extern State state;

// Copies the drawing area to the window and presents it.
void ShowCanvas();

// Called after each draw call: on the front screen the result is to be shown.
void AfterDraw();

// Shows what was drawn on the front screen since it was last shown.
void ShowFrontScreen();

SDL_Color ColourFromPacked(unsigned colour);

}  // namespace kit_sdl
