/*
 * Keeps the client's entry lines, each with its own CP932 editor, rules and state, and lets at
 * most one of them, the active one, take the keyboard and the input method's text. SDL events
 * reach the active line through HandleInputLineEvent; Enter, or Esc where allowed, ends it, stops
 * text input and sets the state that the client polls. Drawing a line converts its text to UTF-8,
 * puts the composition at the caret and remembers the caret's box, where the candidate window
 * goes. Handles are list positions plus one, and nothing here removes a line.
 */
#include "client/kit/kit_sdl/input_lines.h"

#include <cstring>
#include <memory>
#include <vector>

#include "client/kit/kit.h"
#include "client/kit/kit_sdl/encoding.h"
#include "client/kit/kit_sdl/kit_state.h"
#include "client/kit/kit_sdl/text.h"

using namespace kit_sdl;

namespace {

constexpr SDL_Color TEXT_COLOUR{255, 255, 255, 255};
constexpr SDL_Color CARET_COLOUR{255, 255, 255, 255};
constexpr SDL_Color COMPOSITION_COLOUR{255, 230, 80, 255};
constexpr SDL_Color MODE_COLOUR{120, 230, 255, 255};
constexpr int CARET_WIDTH = 2;

struct InputLine {
    LineEditor editor;
    bool escCancels = false;
    int state = KIT_LINE_EDITING;
    // The caret's box from the line's last draw; all zero until the line is first drawn, and used
    // to place the candidate window when the line is activated.
    SDL_Rect lastCaret{0, 0, 0, 0};
};

std::vector<std::unique_ptr<InputLine>> lines;  // handle h is lines[h - 1]
int activeHandle = 0;                           // 0: no line takes text
std::string composition;                        // the input method's text under way, UTF-8
// The last box handed to the input method, in drawing-area pixels; -1 marks none, so the first
// placement is always sent.
SDL_Rect candidateRect{-1, -1, 0, 0};

InputLine* FindLine(int handle)
{
    if (handle <= 0 || static_cast<std::size_t>(handle) > lines.size()) {
        return nullptr;
    }
    return lines[static_cast<std::size_t>(handle) - 1].get();
}

// The composition belonged to the ended line, so it is dropped and text input stops along with it.
void EndActiveLine(int endState)
{
    if (InputLine* line = FindLine(activeHandle)) {
        line->state = endState;
    }
    activeHandle = 0;
    composition.clear();
    UpdateTextInput(false);
}

// Applies an editing key to the editor; tells whether it was Enter or Esc instead.
LineKey ApplyLineKey(LineEditor& editor, SDL_Keycode key)
{
    switch (key) {
    case SDLK_BACKSPACE:
        editor.backspace();
        break;
    case SDLK_DELETE:
        editor.deleteForward();
        break;
    case SDLK_LEFT:
        editor.left();
        break;
    case SDLK_RIGHT:
        editor.right();
        break;
    case SDLK_HOME:
        editor.home();
        break;
    case SDLK_END:
        editor.end();
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return LineKey::Enter;
    case SDLK_ESCAPE:
        return LineKey::Escape;
    default:
        break;
    }
    return LineKey::Edited;
}

// The nearest thing to the input method's mode that SDL tells: the script
// that the composition is being typed in.
const char* CompositionScript(const std::string& composing)
{
    const std::vector<std::string_view> characters = SplitUtf8(composing);
    if (characters.empty()) {
        return nullptr;
    }
    const std::string_view first = characters.front();
    char32_t code = 0;
    if (first.size() == 3) {
        // Only three-byte characters are decoded, which covers every range tested below; any other
        // length leaves 0 and gets the general label. Example: あ is E3 81 82, which gives 0x3042,
        // inside the first range.
        code = static_cast<char32_t>(((first[0] & 0x0F) << 12) | ((first[1] & 0x3F) << 6) | (first[2] & 0x3F));
    }
    // The ranges are hiragana, full-width katakana, half-width katakana and full-width Latin
    // letters, digits and signs.
    if (code >= 0x3041 && code <= 0x309F) {
        return reinterpret_cast<const char*>(u8"あ");
    }
    if (code >= 0x30A0 && code <= 0x30FF) {
        return reinterpret_cast<const char*>(u8"ア");
    }
    if (code >= 0xFF66 && code <= 0xFF9F) {
        return reinterpret_cast<const char*>(u8"ｱ");
    }
    if (code >= 0xFF01 && code <= 0xFF5E) {
        return reinterpret_cast<const char*>(u8"Ａ");
    }
    return reinterpret_cast<const char*>(u8"変換中");
}

}  // namespace

namespace kit_sdl {

void UpdateTextInput(bool wanted)
{
    if (wanted && SDL_IsTextInputActive() == SDL_FALSE) {
        SDL_StartTextInput();
        // Forgets the last box, so the next PlaceCandidateWindow sends the caret to the newly
        // started input.
        candidateRect = SDL_Rect{-1, -1, 0, 0};
    } else if (!wanted && SDL_IsTextInputActive() == SDL_TRUE) {
        SDL_StopTextInput();
    }
}

bool InputLineActive()
{
    return activeHandle != 0;
}

void PlaceCandidateWindow(const SDL_Rect& caret)
{
    // Width is not compared; with the same position and height nothing is sent to SDL.
    if (caret.x == candidateRect.x && caret.y == candidateRect.y && caret.h == candidateRect.h) {
        return;
    }
    candidateRect = caret;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    // Both corners go through the renderer's scaling. Example, at double scale with no letterbox
    // offset: a caret at (100, 40), 2 wide and 16 high, becomes the window box from (200, 80) to
    // (204, 112).
    SDL_RenderLogicalToWindow(state.renderer, static_cast<float>(caret.x), static_cast<float>(caret.y), &left,
                              &top);
    SDL_RenderLogicalToWindow(state.renderer, static_cast<float>(caret.x + caret.w),
                              static_cast<float>(caret.y + caret.h), &right, &bottom);
    SDL_Rect windowRect{left, top, right - left, bottom - top};
    SDL_SetTextInputRect(&windowRect);
}

SDL_Rect DrawLineEditor(int x, int y, const LineEditor& editor, bool showCaret, const std::string& composing)
{
    const std::string& text = editor.text();
    // Split at the caret's byte offset before converting, since the caret counts CP932 bytes, not
    // UTF-8 ones.
    const std::string before = Cp932ToUtf8(std::string_view(text).substr(0, editor.caret()));
    const std::string after = Cp932ToUtf8(std::string_view(text).substr(editor.caret()));
    const int height = LineHeight();
    int at = x;
    DrawUtf8(at, y, before, TEXT_COLOUR);
    at += TextWidth(before);
    if (!composing.empty()) {
        const int width = TextWidth(composing);
        DrawUtf8(at, y, composing, COMPOSITION_COLOUR);
        SDL_SetRenderDrawColor(state.renderer, COMPOSITION_COLOUR.r, COMPOSITION_COLOUR.g, COMPOSITION_COLOUR.b, 255);
        SDL_RenderDrawLine(state.renderer, at, y + height - 1, at + width - 1, y + height - 1);
        at += width;
    }
    const SDL_Rect caret{at, y, CARET_WIDTH, height};
    // The text after the caret is drawn one caret width further right, so the caret does not cover
    // it.
    DrawUtf8(at + (showCaret ? CARET_WIDTH : 0), y, after, TEXT_COLOUR);
    if (showCaret) {
        SDL_SetRenderDrawColor(state.renderer, CARET_COLOUR.r, CARET_COLOUR.g, CARET_COLOUR.b, 255);
        SDL_RenderFillRect(state.renderer, &caret);
    }
    return caret;
}

LineKey FeedLineEditor(const SDL_Event& event, LineEditor& editor, std::string& composing)
{
    switch (event.type) {
    case SDL_TEXTINPUT:
        // A commit ends the composition; characters that the editor's rules refuse are dropped,
        // not inserted.
        composing.clear();
        editor.insertUtf8(event.text.text);
        break;
    case SDL_TEXTEDITING:
        composing = event.edit.text;
        break;
    case SDL_TEXTEDITING_EXT:
        // A null text from the extended event is read as an empty composition.
        composing = event.editExt.text != nullptr ? event.editExt.text : "";
        break;
    case SDL_KEYDOWN:
        // While the input method composes, the keys are its own.
        if (composing.empty()) {
            return ApplyLineKey(editor, event.key.keysym.sym);
        }
        break;
    default:
        break;
    }
    return LineKey::Edited;
}

void HandleInputLineEvent(const SDL_Event& event)
{
    InputLine* line = FindLine(activeHandle);
    if (line == nullptr) {
        return;
    }
    switch (FeedLineEditor(event, line->editor, composition)) {
    case LineKey::Enter:
        EndActiveLine(KIT_LINE_FINISHED);
        break;
    case LineKey::Escape:
        // With escCancels unset, Esc leaves the line active and unchanged.
        if (line->escCancels) {
            EndActiveLine(KIT_LINE_CANCELLED);
        }
        break;
    case LineKey::Edited:
        break;
    }
}

void DrawCompositionMode(int x, int y, const std::string& composing)
{
    const char* script = CompositionScript(composing);
    if (script == nullptr) {
        return;
    }
    const std::string label = script;
    const int right = x < SCREEN_WIDTH ? x : SCREEN_WIDTH;
    const int bottom = y < SCREEN_HEIGHT ? y : SCREEN_HEIGHT;
    int left = right - TextWidth(label);
    int top = bottom - LineHeight();
    left = left < 0 ? 0 : left;
    top = top < 0 ? 0 : top;
    DrawUtf8(left, top, label, MODE_COLOUR);
}

}  // namespace kit_sdl

int KitNewInputLine(int maxBytes, int escCancels, int singleByteOnly, int digitsOnly, int /*reserved*/)
{
    if (!state.started || maxBytes <= 0) {
        return -1;
    }
    const LineRules rules{static_cast<std::size_t>(maxBytes), singleByteOnly != 0, digitsOnly != 0};
    lines.push_back(std::make_unique<InputLine>(InputLine{LineEditor(rules), escCancels != 0}));
    return static_cast<int>(lines.size());
}

int KitActivateInputLine(int handle)
{
    InputLine* line = FindLine(handle);
    if (!state.started || line == nullptr) {
        return -1;
    }
    line->state = KIT_LINE_EDITING;
    // Activating the line that is already active keeps its composition; another line starts with
    // none.
    if (activeHandle != handle) {
        composition.clear();
    }
    activeHandle = handle;
    UpdateTextInput(true);
    // Uses where the line was last drawn; the next draw places the window again.
    PlaceCandidateWindow(line->lastCaret);
    return 0;
}

int KitInputLineState(int handle)
{
    const InputLine* line = FindLine(handle);
    return line == nullptr ? -1 : line->state;
}

int KitGetInputLineText(char* buffer, int handle)
{
    const InputLine* line = FindLine(handle);
    if (line == nullptr || buffer == nullptr) {
        return -1;
    }
    const std::string& text = line->editor.text();
    // Copies the terminating zero too, so the buffer has to hold the line's maxBytes plus one.
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

int KitSetInputLineText(const char* text, int handle)
{
    InputLine* line = FindLine(handle);
    if (line == nullptr || text == nullptr) {
        return -1;
    }
    // setText stops at a zero byte, at a cut double-byte character or at the byte limit, and puts
    // the caret at the end.
    line->editor.setText(text);
    return 0;
}

int KitDrawInputLine(int x, int y, int handle)
{
    InputLine* line = FindLine(handle);
    if (!state.started || line == nullptr) {
        return -1;
    }
    const bool active = handle == activeHandle;
    // Only the active line shows the caret and the composition, but every drawn line records its
    // caret box.
    line->lastCaret = DrawLineEditor(x, y, line->editor, active, active ? composition : std::string());
    if (active) {
        PlaceCandidateWindow(line->lastCaret);
    }
    AfterDraw();
    return 0;
}

int KitDrawInputMode(int x, int y)
{
    if (!state.started) {
        return -1;
    }
    // Draws nothing, and still succeeds, while no line is active or nothing is being composed.
    if (activeHandle != 0 && !composition.empty()) {
        DrawCompositionMode(x, y, composition);
        AfterDraw();
    }
    return 0;
}
