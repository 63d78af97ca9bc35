#include <SDL.h>

#include <cstdio>
#include <string>

#include "client/kit/kit.h"
#include "client/kit/kit_sdl/encoding.h"
#include "client/kit/kit_sdl/kit_state.h"

using namespace kit_sdl;

// The owner and the style's other bits are not used: every box is an
// information box with one OK button.
int MessageBoxA(void* /*owner*/, const char* text, const char* caption, unsigned /*style*/)
{
    if (state.started) {
        ShowFrontScreen();
    }
    const std::string body = Cp932ToUtf8(text != nullptr ? text : "");
    const std::string title = Cp932ToUtf8(caption != nullptr ? caption : "");
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), body.c_str(), nullptr) != 0) {
        // No display can show the box: the text goes to standard error, and it counts as OK.
        std::fprintf(stderr, "%s\n", body.c_str());
    }
    return 1;
}
