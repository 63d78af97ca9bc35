/*
 * Loads PNG tile sheets into textures and draws single tiles from them by integer handle. Each
 * sheet becomes two textures, one drawn without blending and one blended by alpha, and only the
 * second has the colour key's pixels cleared. Every tile gets a Picture naming its sheet and
 * source rectangle, and its handle is its place in the list plus one, so handles count on across
 * sheets until ReleaseImages empties both lists.
 */
#include <SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "client/kit/kit.h"
#include "client/kit/kit_sdl/images.h"
#include "client/kit/kit_sdl/kit_state.h"
#include "client/kit/kit_sdl/png_sheet.h"

using namespace kit_sdl;

namespace {

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// One loaded sheet, in the window's pixel layout: as drawn opaque, and as
// drawn transparent, blended by its alpha, which is zero at the colour-key
// pixels when a colour key was set at load.
struct Sheet {
    SDL_Texture* opaque = nullptr;
    SDL_Texture* blended = nullptr;
};

struct Picture {
    std::size_t sheet;
    SDL_Rect source;
};

std::optional<Rgb> colourKey;
std::vector<Sheet> sheets;
std::vector<Picture> pictures;  // handle h is pictures[h - 1]

SDL_Texture* MakeTexture(const RgbaPicture& picture, Uint32 format, SDL_BlendMode blendMode)
{
    // The source is packed RGBA, four bytes a pixel, and the same pitch serves the converted
    // pixels, which fits the 32-bit formats that State names.
    const int pitch = picture.width * 4;
    std::vector<std::uint8_t> pixels(picture.pixels.size());
    if (SDL_ConvertPixels(picture.width, picture.height, SDL_PIXELFORMAT_RGBA32, picture.pixels.data(), pitch, format,
                          pixels.data(), pitch) != 0) {
        return nullptr;
    }
    SDL_Texture* texture =
        SDL_CreateTexture(state.renderer, format, SDL_TEXTUREACCESS_STATIC, picture.width, picture.height);
    if (texture != nullptr && (SDL_UpdateTexture(texture, nullptr, pixels.data(), pitch) != 0 ||
                               SDL_SetTextureBlendMode(texture, blendMode) != 0)) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    return texture;
}

// Sets the alpha of every colour-key pixel to zero.
void ClearKeyAlpha(RgbaPicture& picture, Rgb key)
{
    // Steps one pixel of four bytes at a time; the bound keeps a trailing partial pixel from being
    // read.
    for (std::size_t at = 0; at + 3 < picture.pixels.size(); at += 4) {
        if (picture.pixels[at] == key.red && picture.pixels[at + 1] == key.green &&
            picture.pixels[at + 2] == key.blue) {
            picture.pixels[at + 3] = 0;
        }
    }
}

bool ValidLayout(const RgbaPicture& picture, int count, int across, int down, int width, int height)
{
    if (count <= 0 || across <= 0 || down <= 0 || width <= 0 || height <= 0) {
        return false;
    }
    // Multiplied as long long so that no product can overflow int. Example: a 640×480 sheet with
    // 32×32 tiles, 20 across and 15 down, has 300 cells, so a count up to 300 passes, and 20×32 =
    // 640 fits the width.
    const long long cells = static_cast<long long>(across) * down;
    return count <= cells && static_cast<long long>(across) * width <= picture.width &&
           static_cast<long long>(down) * height <= picture.height;
}

}  // namespace

void kit_sdl::ReleaseImages()
{
    for (const Sheet& sheet : sheets) {
        SDL_DestroyTexture(sheet.opaque);
        SDL_DestroyTexture(sheet.blended);
    }
    sheets.clear();
    pictures.clear();
}

int KitSetColourKey(int red, int green, int blue)
{
    if (red < 0 || red > 255 || green < 0 || green > 255 || blue < 0 || blue > 255) {
        return -1;
    }
    colourKey = Rgb{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green), static_cast<std::uint8_t>(blue)};
    return 0;
}

int KitLoadTiles(const char* path, int count, int across, int down, int width, int height, int* handles,
                 int /*reserved*/)
{
    if (!state.started || path == nullptr || handles == nullptr) {
        return -1;
    }
    std::optional<RgbaPicture> picture = ReadPng(path);
    if (!picture || !ValidLayout(*picture, count, across, down, width, height)) {
        return -1;
    }
    Sheet sheet;
    // The opaque texture is made before the key is cleared, so it keeps the key colour's pixels as
    // they were loaded.
    sheet.opaque = MakeTexture(*picture, state.opaqueFormat, SDL_BLENDMODE_NONE);
    if (sheet.opaque == nullptr) {
        return -1;
    }
    if (colourKey) {
        ClearKeyAlpha(*picture, *colourKey);
    }
    sheet.blended = MakeTexture(*picture, state.blendedFormat, SDL_BLENDMODE_BLEND);
    if (sheet.blended == nullptr) {
        SDL_DestroyTexture(sheet.opaque);
        return -1;
    }
    sheets.push_back(sheet);
    // Tiles are taken row by row: with across 20 and width and height 32, tile 21 comes from (32,
    // 32). Handles continue from earlier sheets, so after a sheet of 300 tiles the next sheet's
    // first tile gets 301.
    for (int i = 0; i < count; ++i) {
        const SDL_Rect source{(i % across) * width, (i / across) * height, width, height};
        pictures.push_back(Picture{sheets.size() - 1, source});
        handles[i] = static_cast<int>(pictures.size());
    }
    return 0;
}

int KitDrawImage(int x, int y, int handle, int transparent)
{
    if (!state.started || handle <= 0 || static_cast<std::size_t>(handle) > pictures.size()) {
        return -1;
    }
    const Picture& picture = pictures[static_cast<std::size_t>(handle) - 1];
    const Sheet& sheet = sheets[picture.sheet];
    // Any nonzero transparent picks the blended texture.
    SDL_Texture* texture = transparent != 0 ? sheet.blended : sheet.opaque;
    // Drawn at the tile's own size, without scaling.
    const SDL_Rect target{x, y, picture.source.w, picture.source.h};
    if (SDL_RenderCopy(state.renderer, texture, &picture.source, &target) != 0) {
        return -1;
    }
    AfterDraw();
    return 0;
}
