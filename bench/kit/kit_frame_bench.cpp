// Measures the frame rate that KitPresent holds and the cost of one busy
// frame: 130 map tiles, 200 figures and their 200 life labels (each a black
// shadow and a white number). Runs on DISPLAY, or on a private Xvfb when
// none is set. SDL_RENDER_DRIVER=software measures the software renderer.

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "client/kit/kit.h"
#include "client/kit/kit_sdl/frame_pacer.h"
#include "client/kit/kit_sdl/kit_state.h"
#include "support/png_fixture.h"
#include "support/process_stats.h"
#include "support/xvfb_display.h"

namespace {

constexpr int FIGURES = 200;
constexpr int PACED_FRAMES = 600;
constexpr int UNPACED_FRAMES = 300;

// KitLoadTiles fills these handles: 480 tiles from a 30-by-16 grid cut from a 1920x1024 image, and
// 12 figures from a 3-by-4 grid cut from 192x256.
struct Sheets {
    int tiles[480];
    int figures[12];
};

double WallSeconds()
{
    // Only differences of this value are used.
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

bool LoadSheets(Sheets& sheets)
{
    // The pid keeps the names apart between runs. Both files are removed whether or not loading
    // succeeded.
    const std::string folder = "/tmp/kit_frame_bench_" + std::to_string(getpid());
    const std::string map = folder + "_map.png";
    const std::string chara = folder + "_chara.png";
    WritePng(map, 1920, 1024, [](int x, int y) {
        // The colour steps once per 64-pixel tile, reaching 29 * 8 = 232 and 15 * 16 = 240, both
        // within a byte.
        return Rgba{static_cast<std::uint8_t>(x / 64 * 8), static_cast<std::uint8_t>(y / 64 * 16), 90};
    });
    WritePng(chara, 192, 256, [](int x, int y) {
        const int dx = x % 64 - 32;
        const int dy = y % 64 - 32;
        // This is a disc of radius about 22 in each 64-pixel cell. The rest is black, the colour
        // handed to KitSetColourKey before loading.
        return dx * dx + dy * dy < 500 ? Rgba{240, 200, 150} : Rgba{0, 0, 0};
    });
    KitSetColourKey(0, 0, 0);
    const bool loaded = KitLoadTiles(map.c_str(), 480, 30, 16, 64, 64, sheets.tiles, 0) == 0 &&
                        KitLoadTiles(chara.c_str(), 12, 3, 4, 64, 64, sheets.figures, 0) == 0;
    std::remove(map.c_str());
    std::remove(chara.c_str());
    return loaded;
}

void DrawFrame(const Sheets& sheets, int frame)
{
    KitClearTarget(nullptr);
    // The scroll runs 0, -8, ... -56 and repeats every 8 frames. The extra row and columns at -1
    // and the right edge fill the uncovered strip, giving 13 by 10 = 130 tiles with indices 0 to
    // 129.
    const int scroll = -(frame % 8) * 8;
    for (int row = -1; row < 9; ++row) {
        for (int column = -1; column < 12; ++column) {
            KitDrawImage(column * 64 + scroll, row * 64, sheets.tiles[(row + 1) * 13 + column + 1], 0);
        }
    }
    const unsigned black = KitMakeColour(0, 0, 0);
    const unsigned white = KitMakeColour(255, 255, 255);
    for (int i = 0; i < FIGURES; ++i) {
        // x wraps within -30 to 669 and moves one pixel a frame, while y stays fixed within -10 to
        // 489.
        const int x = (i * 37 + frame) % 700 - 30;
        const int y = (i * 53) % 500 - 10;
        KitDrawImage(x, y, sheets.figures[i % 12], 1);
        char label[12];
        std::snprintf(label, sizeof label, "%3d", i % 7);
        // The black copy is drawn one pixel down and right first, so the white text sits on top of
        // it.
        KitDrawText(x + 1, y + 1, label, black, 0);
        KitDrawText(x, y, label, white, 0);
    }
}

}  // namespace

int main()
{
    // Xvfb starts only when DISPLAY is unset, and the pointer keeps it running until main returns.
    std::unique_ptr<XvfbDisplay> xvfb;
    if (std::getenv("DISPLAY") == nullptr) {
        xvfb = std::make_unique<XvfbDisplay>();
        if (!xvfb->running()) {
            std::fprintf(stderr, "no DISPLAY and Xvfb did not start\n");
            return 1;
        }
    }
    // The last argument 0 leaves an audio driver that is already set unchanged.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Sheets sheets{};
    // The conditions short-circuit, so the back screen is selected and the sheets are loaded only
    // after the kit has started.
    if (KitStartUp() != 0 || KitSelectTarget(KIT_SCREEN_BACK) != 0 || !LoadSheets(sheets)) {
        std::fprintf(stderr, "the kit did not start\n");
        return 1;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(kit_sdl::state.renderer, &info);
    std::printf("renderer: %s, paced by %s\n", info.name,
                kit_sdl::framePacer.vsync() ? "the display's vsync" : "the frame deadline");

    // These warm-up frames are not counted.
    for (int frame = 0; frame < 30; ++frame) {
        DrawFrame(sheets, frame);
        KitPresent();
    }

    // Paced: the whole frame loop as the client runs it.
    double wall = WallSeconds();
    double cpu = cpuClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    for (int frame = 0; frame < PACED_FRAMES; ++frame) {
        // Its result is ignored, so a close request does not end the run.
        KitPumpMessages();
        DrawFrame(sheets, frame);
        KitPresent();
    }
    wall = WallSeconds() - wall;
    cpu = cpuClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
    std::printf("paced:   %.2f frames a second over %d frames, %.2f ms CPU a frame\n", PACED_FRAMES / wall,
                PACED_FRAMES, cpu * 1000 / PACED_FRAMES);

    // Unpaced: drawing and showing alone, without the wait for the next frame.
    wall = WallSeconds();
    cpu = cpuClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    for (int frame = 0; frame < UNPACED_FRAMES; ++frame) {
        DrawFrame(sheets, frame);
        kit_sdl::ShowCanvas();
    }
    wall = WallSeconds() - wall;
    cpu = cpuClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
    std::printf("unpaced: %.2f ms a frame to draw and show, %.2f ms CPU a frame\n", wall * 1000 / UNPACED_FRAMES,
                cpu * 1000 / UNPACED_FRAMES);
    return 0;
}
