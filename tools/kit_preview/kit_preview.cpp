// Draws the client's sprite sheets through the real game kit and saves what
// the kit drew: the whole map sheet, tile by tile, and the figure frames with
// their swords over grass, black left out as in the game. Shows that the kit
// cuts, keys and draws the sheets as the client expects.
//   kit_preview <assets folder> <map picture out> <figure picture out>
// Needs a display (run it under xvfb-run where there is none).

#include <unistd.h>

#include <cstdio>

#include "client/kit/kit.h"
#include "client/kit/kit_sdl/kit_state.h"
#include "tools/make_assets/png_file.h"

namespace {

constexpr int TILE = 64;
constexpr int MAP_TILES = 480;
constexpr int MAP_ACROSS = 30;
constexpr int MAP_DOWN = 16;
constexpr int PAGE_ACROSS = 10;  // whole tiles that fit in the 640 by 480 drawing area
constexpr int PAGE_DOWN = 7;
constexpr int GRASS = 10;

// Copies the drawing area's box at (x, y) into the picture at (toX, toY).
bool readBack(int x, int y, int width, int height, Image& picture, int toX, int toY)
{
    std::vector<Rgb> pixels(static_cast<std::size_t>(width * height));
    const SDL_Rect box{x, y, width, height};
    if (SDL_RenderReadPixels(kit_sdl::state.renderer, &box, SDL_PIXELFORMAT_RGB24, pixels.data(),
                             width * static_cast<int>(sizeof(Rgb))) != 0) {
        return false;
    }
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            picture.at(toX + column, toY + row) = pixels[static_cast<std::size_t>(row * width + column)];
        }
    }
    return true;
}

// The map sheet, drawn a page of 10 by 7 tiles at a time.
bool drawMapSheet(const int* tiles, Image& picture)
{
    for (int pageTop = 0; pageTop < MAP_DOWN; pageTop += PAGE_DOWN) {
        for (int pageLeft = 0; pageLeft < MAP_ACROSS; pageLeft += PAGE_ACROSS) {
            KitClearTarget(nullptr);
            const int rows = pageTop + PAGE_DOWN > MAP_DOWN ? MAP_DOWN - pageTop : PAGE_DOWN;
            for (int row = 0; row < rows; ++row) {
                for (int column = 0; column < PAGE_ACROSS; ++column) {
                    const int id = (pageTop + row) * MAP_ACROSS + pageLeft + column;
                    if (KitDrawImage(column * TILE, row * TILE, tiles[id], 0) != 0) {
                        return false;
                    }
                }
            }
            if (!readBack(0, 0, PAGE_ACROSS * TILE, rows * TILE, picture, pageLeft * TILE, pageTop * TILE)) {
                return false;
            }
        }
    }
    return true;
}

// Each facing's three walk frames and its sword, over grass.
bool drawFigureSheet(const int* tiles, const int* figures, const int* swords, Image& picture)
{
    // Figure rows face down, left, right, up; the sword sheet runs up, right, left, down.
    constexpr int swordOfRow[4] = {3, 2, 1, 0};
    KitClearTarget(nullptr);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const int handle = column < 3 ? figures[row * 3 + column] : swords[swordOfRow[row]];
            if (KitDrawImage(column * TILE, row * TILE, tiles[GRASS], 0) != 0 ||
                KitDrawImage(column * TILE, row * TILE, handle, 1) != 0) {
                return false;
            }
        }
    }
    return readBack(0, 0, 4 * TILE, 4 * TILE, picture, 0, 0);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: kit_preview <assets folder> <map picture out> <figure picture out>\n");
        return 2;
    }
    const std::string mapOut = argv[2];
    const std::string figureOut = argv[3];
    if (chdir(argv[1]) != 0 || KitStartUp() != 0) {
        std::fprintf(stderr, "kit_preview: no assets folder or no display\n");
        return 1;
    }
    KitSetColourKey(0, 0, 0);
    static int tiles[MAP_TILES];
    int figures[12];
    int swords[4];
    if (KitLoadTiles("./map1.png", MAP_TILES, MAP_ACROSS, MAP_DOWN, TILE, TILE, tiles, 0) != 0 ||
        KitLoadTiles("./chara1.png", 12, 3, 4, TILE, TILE, figures, 0) != 0 ||
        KitLoadTiles("./ken.png", 4, 4, 1, TILE, TILE, swords, 0) != 0) {
        std::fprintf(stderr, "kit_preview: a sheet did not load\n");
        return 1;
    }
    Image mapPicture(MAP_ACROSS * TILE, MAP_DOWN * TILE);
    Image figurePicture(4 * TILE, 4 * TILE);
    if (!drawMapSheet(tiles, mapPicture) || !drawFigureSheet(tiles, figures, swords, figurePicture) ||
        !writePng(mapOut, mapPicture) || !writePng(figureOut, figurePicture)) {
        std::fprintf(stderr, "kit_preview: drawing or saving failed\n");
        return 1;
    }
    return 0;
}
