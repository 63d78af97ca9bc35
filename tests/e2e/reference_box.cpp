// Shows the box that the client's kit shows for a failure: an SDL information
// box with the caption "message" and the text given (UTF-8). The end-to-end
// tests compare the client's box with this one, pixel for pixel.
#define SDL_MAIN_HANDLED
#include <SDL.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        return 2;
    }
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "message", argv[1], nullptr) == 0 ? 0 : 1;
}
