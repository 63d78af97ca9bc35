#pragma once

// What the kit's window tests share: one private X server and one started
// kit per test process, and ways to look at and act on the window from outside.

#include <functional>
#include <string>

// Starts Xvfb and the kit the first time; true once both run.
bool StartKitSession();

// The pixel at (x, y) of the kit's drawing area, as 0xRRGGBB.
unsigned CanvasPixel(int x, int y);

// The pixel at (x, y) of the window as the X server shows it, as 0xRRGGBB.
unsigned WindowPixel(int x, int y);

// Whether the window shows the colour at (x, y) within the time; it does not
// pump the kit's messages.
bool WindowShows(int x, int y, unsigned colour, int timeoutMs = 3000);

unsigned long KitWindowId();

// Pumps the kit's messages until the condition holds or the time is up.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

// Runs xdotool with the arguments on the session's display; its exit code.
int Xdotool(const std::string& arguments);

// Binds the characters of the UTF-8 text that the keyboard map lacks to spare
// keys, so that xdotool can type them: xdotool would bind them only for the
// moment of its key press, and SDL reads the map later.
void BindTextKeys(const std::string& utf8);

// Types UTF-8 text into the focused window with xdotool.
bool TypeText(const std::string& utf8);

// Gives the kit's window the keyboard focus.
bool FocusKitWindow();

// Asks the window to close, as a window manager does when its close button is pressed.
void SendWindowClose();

// A path in this process's own temporary folder.
std::string TempPath(const std::string& name);

