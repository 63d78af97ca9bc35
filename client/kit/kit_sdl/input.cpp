/*
 * Reads the pointer, the direction pad and the Tab key for the client, and keeps at most one game
 * controller open alongside the keyboard. StartControllers opens the first device that SDL lists
 * as a game controller, HandleControllerEvent opens one again as devices come and go, and
 * StopControllers closes it. Pointer positions are turned from window pixels into drawing-area
 * pixels through the renderer's logical scaling.
 */
#include "client/kit/kit_sdl/input.h"

#include <SDL_syswm.h>

#include <cmath>

#include "client/kit/kit.h"
#include "client/kit/kit_sdl/kit_state.h"

using namespace kit_sdl;

namespace {

SDL_GameController* controller = nullptr;

void OpenFirstController()
{
    // Stops at the first game controller that opens; if opening fails, the loop tries the next
    // index.
    for (int index = 0; controller == nullptr && index < SDL_NumJoysticks(); ++index) {
        if (SDL_IsGameController(index)) {
            controller = SDL_GameControllerOpen(index);
        }
    }
}

// The pointer relative to the window's corner. SDL keeps the position only
// while the pointer is over the window, so on X the server is asked directly,
// which also gives positions outside the window.
void PointerInWindow(int& x, int& y)
{
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo fails unless the version is filled in first.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(state.window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        Window root = 0;
        Window child = 0;
        int rootX = 0;
        int rootY = 0;
        unsigned buttons = 0;
        if (XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, &x, &y,
                          &buttons) != False) {
            return;
        }
    }
    // Used for other video drivers or a failed query; SDL then gives the position it last saw over
    // the window.
    SDL_GetMouseState(&x, &y);
}

bool ControllerButton(SDL_GameControllerButton button)
{
    return controller != nullptr && SDL_GameControllerGetButton(controller, button) != 0;
}

}  // namespace

namespace kit_sdl {

void StartControllers()
{
    // No controller support is no controller.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
        OpenFirstController();
    }
}

void StopControllers()
{
    if (controller != nullptr) {
        SDL_GameControllerClose(controller);
        controller = nullptr;
    }
}

void HandleControllerEvent(const SDL_Event& event)
{
    if (event.type == SDL_CONTROLLERDEVICEREMOVED && controller != nullptr &&
        event.cdevice.which == SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller))) {
        SDL_GameControllerClose(controller);
        controller = nullptr;
    }
    if (event.type == SDL_CONTROLLERDEVICEADDED || event.type == SDL_CONTROLLERDEVICEREMOVED) {
        // Opens the first controller when none is open; with one already open the loop does
        // nothing.
        OpenFirstController();
    }
}

}  // namespace kit_sdl

int KitMousePosition(int* x, int* y)
{
    if (!state.started || x == nullptr || y == nullptr) {
        return -1;
    }
    int windowX = 0;
    int windowY = 0;
    PointerInWindow(windowX, windowY);
    float logicalX = 0;
    float logicalY = 0;
    // The results are floored, not truncated, so that points left of or above the drawing area
    // stay negative: -0.5 becomes -1, not 0.
    SDL_RenderWindowToLogical(state.renderer, windowX, windowY, &logicalX, &logicalY);
    *x = static_cast<int>(std::floor(logicalX));
    *y = static_cast<int>(std::floor(logicalY));
    return 0;
}

int KitReadPad(int input)
{
    // Only the first pad is read; any other input reads as nothing pressed.
    if (!state.started || input != KIT_INPUT_KEY_PAD1) {
        return 0;
    }
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    int bits = 0;
    // The arrow keys, keypad 2/4/6/8 and the controller's pad all set the same bits.
    if (keys[SDL_SCANCODE_DOWN] || keys[SDL_SCANCODE_KP_2] || ControllerButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN)) {
        bits |= KIT_PAD_DOWN;
    }
    if (keys[SDL_SCANCODE_LEFT] || keys[SDL_SCANCODE_KP_4] || ControllerButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT)) {
        bits |= KIT_PAD_LEFT;
    }
    if (keys[SDL_SCANCODE_RIGHT] || keys[SDL_SCANCODE_KP_6] || ControllerButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) {
        bits |= KIT_PAD_RIGHT;
    }
    if (keys[SDL_SCANCODE_UP] || keys[SDL_SCANCODE_KP_8] || ControllerButton(SDL_CONTROLLER_BUTTON_DPAD_UP)) {
        bits |= KIT_PAD_UP;
    }
    return bits;
}

int KitKeyDown(int key)
{
    if (!state.started || key != KIT_KEY_TAB) {
        return 0;
    }
    return SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_TAB] != 0 ? 1 : 0;
}
