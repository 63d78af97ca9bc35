#pragma once

// The game kit under the client: window, drawing, input, text entry, sound and
// the message box. Every text passed in or out is CP932 bytes. Operations whose
// result the client tests return 0 (or a handle) on success and -1 on failure.
// Two implementations exist: the SDL2 one in kit_sdl/ and a recording fake for
// unit tests in kit_fake/.

// KitSelectTarget: the screen on which drawing lands.
constexpr int KIT_SCREEN_FRONT = -1;  // what is drawn shows at once
constexpr int KIT_SCREEN_BACK = -2;   // what is drawn shows at the next KitPresent

// KitReadPad: the input to read and the direction bits it gives.
constexpr int KIT_INPUT_KEY_PAD1 = 0x1001;  // keyboard merged with the first game controller
constexpr int KIT_PAD_DOWN = 1;
constexpr int KIT_PAD_LEFT = 2;
constexpr int KIT_PAD_RIGHT = 4;
constexpr int KIT_PAD_UP = 8;

// KitKeyDown: key codes.
constexpr int KIT_KEY_TAB = 15;

// KitPlaySound: play once in the background.
constexpr int KIT_PLAY_BACKGROUND = 1;

// KitInputLineState results.
constexpr int KIT_LINE_EDITING = 0;
constexpr int KIT_LINE_FINISHED = 1;
constexpr int KIT_LINE_CANCELLED = 2;  // Esc, in a line made with escCancels nonzero

// MessageBoxA style: information icon and one OK button.
constexpr unsigned MB_ICONINFORMATION = 0x40;

struct KitRect {
    int left;
    int top;
    int right;
    int bottom;
};

// Settings, made before KitStartUp.
int KitSetAllowSecondInstance(int allow);
int ChangeWindowMode(int windowed);
int KitSetKeepRunning(int keepRunning);

// Opens the 640 by 480 window with drawing, sound, keyboard, mouse and text
// input; the front screen is the drawing target. 0, or -1 on failure (no
// display, or no font that shows Japanese). Without an audio output the kit
// still starts, and sounds load and play silently.
int KitStartUp();

// Pixels of this colour are left out of images loaded afterwards and drawn
// with the transparent flag.
int KitSetColourKey(int red, int green, int blue);

// Cuts the PNG sheet at path into count pictures of width by height pixels,
// across per row and down rows, numbered row by row from the top left, and
// writes their handles to handles[0..count). 0, or -1 on any failure.
int KitLoadTiles(const char* path, int count, int across, int down, int width, int height, int* handles,
                 int reserved);

// Loads a sound of which up to maxCopies can play at once. Its handle, or -1.
int KitLoadSound(const char* path, int maxCopies, int reserved);

// Handles the pending window messages and refreshes keyboard, mouse and text
// input (the active entry line's editor runs here). 0 while the window is
// open, -1 once it has been closed.
int KitPumpMessages();

// A modal entry line at (x, y) over the screen's current content: single-byte
// characters only, at most maxLength. An input-method composition shows in
// it, and its script at the screen's bottom-right corner, as with the entry
// lines below. On Enter the text is copied to out (zero-terminated). It ends
// early, copying nothing, when the window is closed, and on Esc when
// escCancels is nonzero (otherwise Esc is ignored). 0 when a text was
// entered, -1 otherwise.
int KitAskLine(int x, int y, int maxLength, char* out, int escCancels);

int KitSelectTarget(int screen);

// Shows the finished frame and waits for the next 1/60 s.
int KitPresent();

// Fills area (nullptr: the whole target) with black.
int KitClearTarget(const KitRect* area);

// Draws the picture unscaled, clipped to the drawing area; with transparent
// nonzero the colour-key pixels are left out. 0, also when the picture lies
// outside the drawing area; -1 for an invalid handle.
int KitDrawImage(int x, int y, int handle, int transparent);

// Draws text in the 16-pixel default font with its top-left corner at (x, y).
int KitDrawText(int x, int y, const char* text, unsigned colour, unsigned edgeColour);

// Fills (filled nonzero) or outlines the box from (x1, y1) to (x2, y2), the
// right and bottom edges excluded.
int KitDrawRect(int x1, int y1, int x2, int y2, unsigned colour, int filled);

unsigned KitMakeColour(int red, int green, int blue);

// The pointer position in drawing-area pixels; may lie outside the area.
int KitMousePosition(int* x, int* y);

// The direction bits of the given input (KIT_PAD_...).
int KitReadPad(int input);

// Nonzero while the key is held.
int KitKeyDown(int key);

int KitPlaySound(int handle, int playType, int fromStart);

// A new text-entry line of at most maxBytes CP932 bytes; escCancels 0 means
// Esc does nothing; the other flags 0 mean any characters. Its handle, or -1.
int KitNewInputLine(int maxBytes, int escCancels, int singleByteOnly, int digitsOnly, int reserved);

// Typed text, input-method conversion included, goes to this line from now
// on; its finished state is cleared.
int KitActivateInputLine(int handle);

// KIT_LINE_FINISHED once Enter was pressed in the line, KIT_LINE_EDITING
// while it is edited, -1 for an invalid handle.
int KitInputLineState(int handle);

// Copies the line's zero-terminated text (at most maxBytes bytes) to buffer.
int KitGetInputLineText(char* buffer, int handle);

// Replaces the line's text and puts its cursor at the end.
int KitSetInputLineText(const char* text, int handle);

// Draws the line's text, cursor and any input-method composition at (x, y).
int KitDrawInputLine(int x, int y, int handle);

// While the input method is composing, draws its mode at the corner (x, y),
// moved back inside the screen.
int KitDrawInputMode(int x, int y);

// A modal box with the text, the caption and the style; where no display can
// show one, the text goes to standard error. Returns the button pressed (1, OK).
int MessageBoxA(void* owner, const char* text, const char* caption, unsigned style);
