#pragma once

#include <SDL.h>

#include <string>

#include "client/kit/kit_sdl/line_editor.h"

namespace kit_sdl {

enum class LineKey { Edited, Enter, Escape };

// Feeds an event to an entry: typed text goes into the editor, the input
// method's text under way into composition (UTF-8, emptied by its commit),
// and the editing keys (Backspace, Delete, Left, Right, Home, End) into the
// editor while nothing is being composed. Tells whether the event was Enter
// or Esc, which the entry itself acts on.
LineKey FeedLineEditor(const SDL_Event& event, LineEditor& editor, std::string& composition);

// Feeds typed text, editing keys and the input method's composition to the
// active entry line.
void HandleInputLineEvent(const SDL_Event& event);

// Draws the editor's text at (x, y): the caret when showCaret is set, and the
// composition (UTF-8) at the caret, underlined. Gives the caret's box.
SDL_Rect DrawLineEditor(int x, int y, const LineEditor& editor, bool showCaret, const std::string& composition);

// While a composition is under way, draws the script that it is typed in at
// the corner (x, y), moved back inside the screen.
void DrawCompositionMode(int x, int y, const std::string& composition);

// Places the input method's candidate window at the caret's box (drawing-area pixels).
void PlaceCandidateWindow(const SDL_Rect& caret);

// Turns the platform's text input on while some entry takes text, off otherwise.
void UpdateTextInput(bool wanted);

// Whether an entry line is active now.
bool InputLineActive();

}  // namespace kit_sdl
