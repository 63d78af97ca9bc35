#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/xvfb_display.h"

// Pixels of a window, 8-bit red, green and blue, row by row.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    const std::uint8_t* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    bool isColour(int x, int y, std::uint8_t red, std::uint8_t green, std::uint8_t blue) const
    {
        return inside(x, y) && at(x, y)[0] == red && at(x, y)[1] == green && at(x, y)[2] == blue;
    }
    bool isWhite(int x, int y) const { return isColour(x, y, 255, 255, 255); }
    bool operator==(const Image&) const = default;
};

using WindowId = unsigned long;

// A private X server: Xvfb with one 640 by 480 screen on a display number it
// picks itself, and a connection to it for finding, reading and closing
// windows. Keys and the pointer go through xdotool. Stopped when the object goes.
class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool ready() const { return display_ != nullptr; }
    const std::string& name() const { return xvfb_.name(); }  // such as ":3"

    // A mapped top-level window with this title.
    std::optional<WindowId> findWindow(const std::string& title);
    // The same, waiting for it; when none comes, waitFailure() names the
    // windows that were there.
    std::optional<WindowId> waitForWindow(const std::string& title, double seconds);
    const std::string& waitFailure() const { return waitFailure_; }

    std::optional<Image> capture(WindowId window);
    // Waits until the window's picture is the one expected; when it does not
    // come, waitFailure() says how far the last picture was from it.
    bool waitForPicture(WindowId window, const Image& expected, double seconds);

    // Asks the window to close, as a window manager does (WM_DELETE_WINDOW).
    void requestClose(WindowId window);

    // Runs xdotool on this display; true when it succeeded.
    bool xdotool(const std::vector<std::string>& arguments);

    // Types the text with xdotool. Characters that the keyboard map lacks
    // are first given keys of their own that stay: xdotool would otherwise
    // map each one for the moment of its key press and take it away again,
    // racing the program that reads the key.
    bool type(const std::string& utf8);

    // Writes the window's picture to a PNG file with imagemagick's import.
    bool savePng(WindowId window, const std::string& path);

private:
    // The mapped top-level windows and their titles.
    std::vector<std::pair<WindowId, std::string>> shownWindows();

    XvfbDisplay xvfb_{"640x480x24"};
    void* display_ = nullptr;  // the Xlib Display
    std::string waitFailure_;
};
