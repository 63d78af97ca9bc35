/*
 * Runs a modal single-byte entry line on the SDL canvas. It first saves the pixels that the entry
 * row and the bottom mode row will cover. It then loops each frame: it polls events, feeds them to
 * the line editor, puts the saved pixels back, redraws the editor and the composition mode, shows
 * the canvas and waits for the frame pacer. The loop ends on Enter, on Esc when escCancels is set,
 * or when the window closes. Afterwards the saved pixels are restored and text input is set back
 * to what the active input line needs.
 */
#include <SDL.h>

#include <cstring>
#include <string>

#include "client/kit/kit.h"
#include "client/kit/kit_sdl/events.h"
#include "client/kit/kit_sdl/frame_pacer.h"
#include "client/kit/kit_sdl/input_lines.h"
#include "client/kit/kit_sdl/kit_state.h"
#include "client/kit/kit_sdl/line_editor.h"
#include "client/kit/kit_sdl/text.h"

using namespace kit_sdl;

namespace {

enum class AskResult { Editing, Entered, Cancelled };

// The part of the drawing area that the entry draws over, kept to be put back at every redraw.
class SavedArea {
public:
    explicit SavedArea(const SDL_Rect& area) : area_(area)
    {
        // An empty area leaves copy_ null, so restore then does nothing.
        if (area_.w <= 0 || area_.h <= 0) {
            return;
        }
        copy_ = SDL_CreateTexture(state.renderer, state.opaqueFormat, SDL_TEXTUREACCESS_TARGET, area_.w, area_.h);
        if (copy_ != nullptr) {
            // The target is switched to the copy only for the copy itself and then back to the
            // canvas, so later drawing still lands on the canvas.
            SDL_SetRenderTarget(state.renderer, copy_);
            SDL_RenderCopy(state.renderer, state.canvas, &area_, nullptr);
            SDL_SetRenderTarget(state.renderer, state.canvas);
        }
    }
    ~SavedArea()
    {
        if (copy_ != nullptr) {
            SDL_DestroyTexture(copy_);
        }
    }
    SavedArea(const SavedArea&) = delete;
    SavedArea& operator=(const SavedArea&) = delete;

    void restore() const
    {
        if (copy_ != nullptr) {
            SDL_RenderCopy(state.renderer, copy_, nullptr, &area_);
        }
    }

private:
    SDL_Rect area_;
    SDL_Texture* copy_ = nullptr;
};

// The entry's row from (x, y) to the right edge, and the bottom row, where
// the composition's script is named at the screen's corner as during play.
SDL_Rect AreaDrawnOver(int x, int y)
{
    // Clips to the screen: with x = -5 the entry starts at column 0, and bottom never goes past
    // SCREEN_HEIGHT.
    const int left = x < 0 ? 0 : x;
    const int top = y < 0 ? 0 : y;
    const int bottom = y + LineHeight() < SCREEN_HEIGHT ? y + LineHeight() : SCREEN_HEIGHT;
    const SDL_Rect entry{left, top, SCREEN_WIDTH - left, bottom - top};
    const SDL_Rect modeRow{0, SCREEN_HEIGHT - LineHeight(), SCREEN_WIDTH, LineHeight()};
    SDL_Rect both;
    // The union is one rectangle, so it also covers every row between the entry and the bottom
    // row.
    SDL_UnionRect(&entry, &modeRow, &both);
    return both;
}

AskResult HandleAskEvent(const SDL_Event& event, LineEditor& editor, std::string& composition, bool escCancels)
{
    switch (FeedLineEditor(event, editor, composition)) {
    case LineKey::Enter:
        return AskResult::Entered;
    case LineKey::Escape:
        return escCancels ? AskResult::Cancelled : AskResult::Editing;
    case LineKey::Edited:
        break;
    }
    return AskResult::Editing;
}

}  // namespace

int KitAskLine(int x, int y, int maxLength, char* out, int escCancels)
{
    if (!state.started || state.windowClosed || out == nullptr || maxLength <= 0) {
        return -1;
    }
    // A committed text that is not single-byte is dropped by the editor's rules.
    LineEditor editor(LineRules{static_cast<std::size_t>(maxLength), true, false});
    std::string composition;
    const SavedArea saved(AreaDrawnOver(x, y));
    UpdateTextInput(true);
    AskResult result = AskResult::Editing;
    while (result == AskResult::Editing && !state.windowClosed) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            HandleCommonEvent(event);
            // Once the result is decided, the rest of the batch still goes through the common
            // handling and is released, but none of it reaches the editor.
            if (result == AskResult::Editing) {
                result = HandleAskEvent(event, editor, composition, escCancels != 0);
            }
            ReleaseEvent(event);
        }
        // Putting back the saved pixels first wipes the previous frame's text and cursor before
        // the new ones are drawn.
        saved.restore();
        PlaceCandidateWindow(DrawLineEditor(x, y, editor, true, composition));
        DrawCompositionMode(SCREEN_WIDTH, SCREEN_HEIGHT, composition);
        ShowCanvas();
        framePacer.waitForNextFrame();
    }
    saved.restore();
    ShowCanvas();
    // Text input goes back to whatever the active input line needs, not simply off.
    UpdateTextInput(InputLineActive());
    // A window closed in the same batch as Enter still gives -1.
    if (result != AskResult::Entered || state.windowClosed) {
        return -1;
    }
    // The editor holds at most maxLength bytes, so out needs maxLength + 1.
    std::memcpy(out, editor.text().c_str(), editor.text().size() + 1);
    return 0;
}
