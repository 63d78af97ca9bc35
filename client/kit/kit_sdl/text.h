#pragma once

// Text in the kit's 16-pixel Japanese font, with the rasterised texts cached.

#include <SDL.h>

#include <cstddef>
#include <string>

namespace kit_sdl {

constexpr int FONT_SIZE = 16;

bool OpenFont();
void CloseFont();

// Draws UTF-8 text with its top-left corner at (x, y) on the current target.
bool DrawUtf8(int x, int y, const std::string& utf8, SDL_Color colour);

// Width in pixels of the UTF-8 text as DrawUtf8 draws it.
int TextWidth(const std::string& utf8);

int LineHeight();

// How many rasterised texts the cache holds now.
std::size_t CachedTextCount();

}  // namespace kit_sdl
