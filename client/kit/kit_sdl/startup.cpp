#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "client/kit/kit.h"
#include "client/kit/kit_sdl/frame_pacer.h"
#include "client/kit/kit_sdl/images.h"
#include "client/kit/kit_sdl/input.h"
#include "client/kit/kit_sdl/kit_state.h"
#include "client/kit/kit_sdl/sound.h"
#include "client/kit/kit_sdl/text.h"

using namespace kit_sdl;

#if defined(__SANITIZE_ADDRESS__)
// SDL talks to the session bus (screen saver, input method) through libdbus,
// which keeps buffers that nothing frees; they are not the program's leaks.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
#endif

namespace {

void ReportFailure(const char* what)
{
    std::fprintf(stderr, "kit: %s: %s\n", what, SDL_GetError());
}

// Frees what a failed start-up made. SDL itself stays initialised: SDL_Quit
// would unload the libraries that it opened, and a later try needs them again.
void TearDown()
{
    StopSound();
    StopControllers();
    ReleaseImages();
    CloseFont();
    if (state.canvas != nullptr) {
        SDL_DestroyTexture(state.canvas);
    }
    if (state.renderer != nullptr) {
        SDL_DestroyRenderer(state.renderer);
    }
    if (state.window != nullptr) {
        SDL_DestroyWindow(state.window);
    }
    state = State{};
}

// SDL falls back to a display of its own that shows nothing when no real one
// is there; that counts as none, unless it was asked for by name.
bool RealDisplay()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const bool invisible = driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
    if (invisible && (asked == nullptr || driver == nullptr || std::strcmp(asked, driver) != 0)) {
        SDL_SetError("no display to open a window on");
        return false;
    }
    return true;
}

// Whether the renderer draws on the processor after all: SDL's own software
// renderer, or OpenGL on a software rasteriser (as under Xvfb or in a
// virtual machine), which costs several times the processor time of SDL's
// software renderer for the same frame.
bool RendersInSoftware(SDL_Renderer* renderer)
{
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) {
        return true;
    }
    if (std::strncmp(info.name, "opengl", 6) != 0) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned GL_RENDERER_NAME = 0x1F01;
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString != nullptr ? getString(GL_RENDERER_NAME) : nullptr;
    if (name == nullptr) {
        return false;
    }
    const std::string gpu = reinterpret_cast<const char*>(name);
    return gpu.find("llvmpipe") != std::string::npos || gpu.find("softpipe") != std::string::npos ||
           gpu.find("Software Rasterizer") != std::string::npos;
}

// SDL's software renderer converts every pixel it copies between layouts
// that differ, so the kit draws in the window's own.
void ChoosePixelFormats()
{
    const Uint32 window = SDL_GetWindowPixelFormat(state.window);
    if (window == SDL_PIXELFORMAT_BGR888 || window == SDL_PIXELFORMAT_ABGR8888) {
        state.opaqueFormat = SDL_PIXELFORMAT_BGR888;
        state.blendedFormat = SDL_PIXELFORMAT_ABGR8888;
    } else {
        state.opaqueFormat = SDL_PIXELFORMAT_RGB888;
        state.blendedFormat = SDL_PIXELFORMAT_ARGB8888;
    }
}

bool CreateRenderer()
{
    // The software renderer's window surface goes to the X server through
    // shared memory; SDL would otherwise show it through an OpenGL texture,
    // which on a software rasteriser costs more processor time than all the
    // drawing. Only the software renderer has a window surface.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const bool driverChosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    state.renderer = SDL_CreateRenderer(state.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    bool software = state.renderer == nullptr || RendersInSoftware(state.renderer);
    if (state.renderer != nullptr && software && !driverChosen) {
        SDL_DestroyRenderer(state.renderer);
        state.renderer = nullptr;
    }
    if (state.renderer == nullptr) {
        state.renderer = SDL_CreateRenderer(state.window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
        software = true;
    }
    if (state.renderer == nullptr) {
        return false;
    }
    // Only a display's own vsync paces the presents; SDL would otherwise
    // imitate one with whole-millisecond waits, and the pacer does better.
    framePacer.setVsync(!software && SDL_RenderSetVSync(state.renderer, 1) == 0);
    SDL_RenderSetLogicalSize(state.renderer, SCREEN_WIDTH, SCREEN_HEIGHT);
    ChoosePixelFormats();
    state.canvas = SDL_CreateTexture(state.renderer, state.opaqueFormat, SDL_TEXTUREACCESS_TARGET, SCREEN_WIDTH,
                                     SCREEN_HEIGHT);
    if (state.canvas == nullptr || SDL_SetRenderTarget(state.renderer, state.canvas) != 0) {
        return false;
    }
    SDL_SetRenderDrawColor(state.renderer, 0, 0, 0, 255);
    SDL_RenderClear(state.renderer);
    return true;
}

}  // namespace

int KitSetAllowSecondInstance(int allow)
{
    // Nothing keeps a second copy from running on this platform.
    settings.allowSecondInstance = allow != 0;
    return 0;
}

int ChangeWindowMode(int windowed)
{
    settings.windowed = windowed != 0;
    if (state.started) {
        return SDL_SetWindowFullscreen(state.window, settings.windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) == 0 ? 0
                                                                                                               : -1;
    }
    return 0;
}

int KitSetKeepRunning(int keepRunning)
{
    // SDL goes on running while the window is inactive; the setting is kept for what it says.
    settings.keepRunning = keepRunning != 0;
    return 0;
}

int KitStartUp()
{
    if (state.started) {
        return 0;
    }
    // Without this, compositions longer than 32 bytes reach the program cut.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0 || !RealDisplay()) {
        ReportFailure("no display");
        return -1;
    }
    // Trying the OpenGL renderer makes SDL replace the window with another;
    // kept hidden until its renderer stands, the window appears once.
    const Uint32 fullscreen = settings.windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP;
    state.window = SDL_CreateWindow(program_invocation_short_name, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    SCREEN_WIDTH, SCREEN_HEIGHT, SDL_WINDOW_HIDDEN | fullscreen);
    if (state.window == nullptr || !CreateRenderer()) {
        ReportFailure("no window");
        TearDown();
        return -1;
    }
    SDL_ShowWindow(state.window);
    if (!OpenFont()) {
        std::fprintf(stderr, "kit: no Japanese font found (fonts-ipafont-gothic provides one)\n");
        TearDown();
        return -1;
    }
    state.started = true;
    // SDL turns text input on with the video; it stays off until an entry line is active.
    SDL_StopTextInput();
    StartControllers();
    StartSound();
    ShowCanvas();
    return 0;
}
