// make_assets <assets folder> [<world picture>]
// Paints map1.png, chara1.png and ken.png, synthesises p.mp3, and optionally
// renders the whole world from the tiles into one picture.
#include <cstdio>
#include <string>

#include "tools/make_assets/png_file.h"
#include "tools/make_assets/sound.h"
#include "tools/make_assets/sprites.h"
#include "tools/make_assets/tiles.h"
#include "tools/make_assets/world_render.h"

namespace {

constexpr int WORLD_TILE_SIZE = 32;  // the 3200-pixel world at half size

bool savePng(const std::string& path, const Image& image)
{
    if (!writePng(path, image)) {
        std::fprintf(stderr, "make_assets: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_assets <assets folder> [<world picture>]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const Image mapSheet = buildMapSheet();
    bool ok = savePng(folder + "/map1.png", mapSheet);
    ok = savePng(folder + "/chara1.png", buildFigureSheet()) && ok;
    ok = savePng(folder + "/ken.png", buildSwordSheet()) && ok;
    ok = writeMp3(folder + "/p.mp3", synthesiseSwish()) && ok;
    if (argc == 3) {
        ok = savePng(argv[2], renderWorld(mapSheet, WORLD_TILE_SIZE)) && ok;
    }
    return ok ? 0 : 1;
}
