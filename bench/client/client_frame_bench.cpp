// Measures the real client's frame under a private Xvfb: the frame loop's
// drawing (clear, world, cursor box, glide, bottom strip, present) over a
// crowded view with 99 other players and 99 non-player characters, all
// labelled, while the own figure walks. Prints the renderer, the frame rate
// held over about ten seconds, and the process's processor time a frame,
// paced and unpaced. SDL's renderers queue the draws and carry them out at
// the present, so the time is given for whole frames only.
// SDL_RENDER_DRIVER chooses another renderer.

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bench/client/busy_scene.h"
#include "client/chat_log.h"
#include "client/client_state.h"
#include "client/kit/kit.h"
#include "client/kit/kit_sdl/frame_pacer.h"
#include "client/kit/kit_sdl/kit_state.h"
#include "client/own_movement.h"
#include "client/world_drawing.h"
#include "shared/monotonic_clock.h"
#include "support/process_stats.h"
#include "support/xvfb_display.h"

namespace {

constexpr int WARM_UP_FRAMES = 60;
constexpr int PACED_FRAMES = 600;
constexpr int UNPACED_FRAMES = 600;

struct Totals {
    double wall = 0;
    double cpu = 0;        // the whole process
    double threadCpu = 0;  // the drawing thread alone
};

int frame = 0;
int scrollX = 0;
int scrollY = 0;

// One pass of the frame loop without its network steps; show is the present.
bool RunFrame(void (*show)())
{
    if (KitPumpMessages() != 0) {
        return false;
    }
    const ScreenCell cursor = ReadMouseCell();
    StirScene(frame);
    AdvanceOwnStep(scrollX, scrollY);
    KitClearTarget(nullptr);
    if (DrawWorld(scrollX, scrollY) == -1) {
        return false;
    }
    DrawCursorBox(cursor);
    InterpolateFigures();
    DrawBottomStrip();
    show();
    ++frameCounter;
    if (frameCounter > LAST_FRAME_COUNT) {
        frameCounter = 0;
    }
    ++frame;
    return true;
}

bool RunFrames(int count, Totals& totals, void (*show)())
{
    const std::int64_t wall = monotonicNs();
    const double cpu = cpuClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double thread = cpuClockSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (int i = 0; i < count; ++i) {
        if (!RunFrame(show)) {
            return false;
        }
    }
    totals.wall = static_cast<double>(monotonicNs() - wall) / NS_PER_SECOND;
    totals.cpu = cpuClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
    totals.threadCpu = cpuClockSeconds(CLOCK_THREAD_CPUTIME_ID) - thread;
    return true;
}

void Present()
{
    KitPresent();
}

void ShowWithoutWait()
{
    kit_sdl::ShowCanvas();
}

void PrintCpu(const char* what, const Totals& totals, int frames)
{
    std::printf("%s %.2f ms CPU a frame (%.2f on the drawing thread)\n", what, totals.cpu * 1000 / frames,
                totals.threadCpu * 1000 / frames);
}

}  // namespace

int main()
{
    const XvfbDisplay xvfb;
    if (!xvfb.running()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (KitStartUp() != 0 || !LoadGameSheets()) {
        std::fprintf(stderr, "the kit did not start\n");
        return 1;
    }
    SetUpBusyScene();
    KitSelectTarget(KIT_SCREEN_BACK);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(kit_sdl::state.renderer, &info);
    std::printf("renderer: %s, paced by %s\n", info.name,
                kit_sdl::framePacer.vsync() ? "the display's vsync" : "the frame deadline");

    Totals warmUp;
    Totals paced;
    Totals unpaced;
    if (!RunFrames(WARM_UP_FRAMES, warmUp, Present) || !RunFrames(PACED_FRAMES, paced, Present) ||
        !RunFrames(UNPACED_FRAMES, unpaced, ShowWithoutWait)) {
        std::fprintf(stderr, "a frame failed\n");
        return 1;
    }
    std::printf("paced:   %.2f frames a second held over %d frames (%.1f s)\n", PACED_FRAMES / paced.wall,
                PACED_FRAMES, paced.wall);
    PrintCpu("paced:  ", paced, PACED_FRAMES);
    std::printf("unpaced: %.2f ms a frame without the wait for the next\n", unpaced.wall * 1000 / UNPACED_FRAMES);
    PrintCpu("unpaced:", unpaced, UNPACED_FRAMES);
    return 0;
}
