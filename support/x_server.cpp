/*
 * Drives a private Xvfb server for tests through Xlib: it opens one connection at construction,
 * lists the mapped top-level windows with their titles, captures a window's pixels as 8-bit RGB
 * and sends a window the close request a window manager would. The two wait methods poll
 * findWindow or capture until they match or time runs out, then leave a readable reason in
 * waitFailure_, which each wait clears first. Typing and PNG export run xdotool and import against
 * the same display, and type first makes sure each non-ASCII character has a key in the server's
 * keyboard map. When Xvfb did not start, the connection stays null and each method returns empty
 * or false.
 */
#include "support/x_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

#include "support/child_process.h"
#include "support/waiting.h"

namespace {

// The header holds the connection as an untyped pointer; this casts it back to the Xlib Display it
// always is.
Display* asDisplay(void* display)
{
    return static_cast<Display*>(display);
}

// Windows come and go while they are looked at: a request on one that has
// just gone fails, and the failure must not end the test.
int ignoreError(Display*, XErrorEvent*)
{
    // Returning zero lets Xlib carry on; callers see the failure through the failed call's own
    // result, such as a zero from XGetWindowAttributes.
    return 0;
}

// Prefers the UTF-8 _NET_WM_NAME property, reading up to 1024 32-bit units of it, and falls back
// to WM_NAME through XFetchName only when that gives nothing, so a window with neither has an
// empty title.
std::string windowTitle(Display* display, Window window)
{
    const Atom utf8Name = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, utf8Name, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                           &remaining, &data) == Success &&
        data != nullptr) {
        // count is the number of items returned, which for an 8-bit property is the byte length.
        title.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(display, window, &name) != 0 && name != nullptr) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

// The 8-bit value of a channel given by its mask in a pixel.
std::uint8_t channel(unsigned long pixel, unsigned long mask)
{
    // A zero mask would make the bit search below run forever, so such a channel reads as 0.
    if (mask == 0) {
        return 0;
    }
    // Finds the mask's lowest set bit, shifts the field down to it and scales its range to 0..255:
    // with mask 0xF800 the field's maximum 31 gives 31 * 255 / 31 = 255, and with mask 0xFF0000
    // the pixel 0x123456 gives 0x12 = 18 unchanged.
    int shift = 0;
    while (((mask >> shift) & 1) == 0) {
        ++shift;
    }
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long maximum = mask >> shift;
    return static_cast<std::uint8_t>(value * 255 / maximum);
}

std::vector<char32_t> codePoints(const std::string& utf8)
{
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte alone sets the sequence length, and 0x7F >> length keeps its payload bits:
        // for "é", C3 A9, the lead C3 gives length 2 and payload C3 & 0x1F = 3, and the
        // continuation makes (3 << 6) | 0x29 = 0xE9.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        // A sequence cut short at the end keeps the bits read so far, and i still jumps by the
        // full length, which ends the loop.
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
            point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        points.push_back(point);
        i += length;
    }
    return points;
}

KeySym unicodeKeysym(char32_t character)
{
    // X keysyms for Unicode characters are the code point with 0x01000000 set, so U+00E9 becomes
    // 0x010000E9.
    return 0x01000000 | character;
}

// The keyboard map as the server holds it now, one row of keysyms per key.
struct KeyboardMap {
    int first = 0;
    int count = 0;
    int perKey = 0;
    KeySym* keysyms = nullptr;

    explicit KeyboardMap(Display* display)
    {
        int last = 0;
        XDisplayKeycodes(display, &first, &last);
        // Keycodes run from first to last inclusive: 8 to 255 gives 248 rows.
        count = last - first + 1;
        keysyms = XGetKeyboardMapping(display, static_cast<KeyCode>(first), count, &perKey);
    }
    ~KeyboardMap()
    {
        if (keysyms != nullptr) {
            XFree(keysyms);
        }
    }
    // Copying is deleted so the keysym array is freed exactly once.
    KeyboardMap(const KeyboardMap&) = delete;
    KeyboardMap& operator=(const KeyboardMap&) = delete;

    // The array is count rows of perKey keysyms each; key must lie in first..first + count - 1 and
    // column below perKey.
    KeySym at(int key, int column) const { return keysyms[(key - first) * perKey + column]; }
};

bool keyForKeysym(Display* display, KeySym keysym)
{
    // A fresh map is read on each call, so keys given earlier in the same text are found.
    const KeyboardMap map(display);
    for (int key = map.first; map.keysyms != nullptr && key < map.first + map.count; ++key) {
        for (int column = 0; column < map.perKey; ++column) {
            if (map.at(key, column) == keysym) {
                return true;
            }
        }
    }
    return false;
}

// Puts the character on a key that carries nothing.
bool giveKey(Display* display, char32_t character)
{
    // Binds the character's Unicode keysym to the first keycode whose columns are all NoSymbol, as
    // that key's only column; false when every keycode carries something or the map could not be
    // read.
    const KeyboardMap map(display);
    for (int key = map.first; map.keysyms != nullptr && key < map.first + map.count; ++key) {
        bool empty = true;
        for (int column = 0; column < map.perKey && empty; ++column) {
            empty = map.at(key, column) == NoSymbol;
        }
        if (empty) {
            KeySym keysym = unicodeKeysym(character);
            XChangeKeyboardMapping(display, key, 1, &keysym, 1);
            // XSync waits until the server has applied the change, so the next map read or xdotool
            // run sees it.
            XSync(display, False);
            return true;
        }
    }
    return false;
}

}  // namespace

XServer::XServer()
{
    // The error handler goes in before the connection opens, so it covers every request made on
    // it.
    if (xvfb_.running()) {
        XSetErrorHandler(ignoreError);
        display_ = XOpenDisplay(xvfb_.name().c_str());
    }
}

XServer::~XServer()
{
    if (display_ != nullptr) {
        XCloseDisplay(asDisplay(display_));
    }
}

std::vector<std::pair<WindowId, std::string>> XServer::shownWindows()
{
    Display* display = asDisplay(display_);
    std::vector<std::pair<WindowId, std::string>> shown;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Only direct children of the root are looked at, in the order XQueryTree gives them; a window
    // that vanishes between the query and its attribute read fails that read and is skipped.
    if (display != nullptr &&
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable) {
                shown.emplace_back(children[i], windowTitle(display, children[i]));
            }
        }
    }
    // XQueryTree leaves children null when the root has none.
    if (children != nullptr) {
        XFree(children);
    }
    return shown;
}

std::optional<WindowId> XServer::findWindow(const std::string& title)
{
    for (const auto& [window, shownTitle] : shownWindows()) {
        // Titles must match exactly, and the first shown window with the title wins when several
        // share it.
        if (shownTitle == title) {
            return window;
        }
    }
    return std::nullopt;
}

std::optional<WindowId> XServer::waitForWindow(const std::string& title, double seconds)
{
    std::optional<WindowId> found;
    waitFailure_.clear();
    // The lambda stores each lookup in found, so on success found holds the window from the last
    // poll and on failure it stays empty.
    if (!eventually([&] { return (found = findWindow(title)).has_value(); }, seconds)) {
        std::string titles;
        // The windows are listed again after the wait, so the message names what is shown at the
        // moment of failure, each title in quotes, or none.
        for (const auto& [window, shownTitle] : shownWindows()) {
            titles += " \"" + shownTitle + "\"";
        }
        waitFailure_ = waitedFor("a window titled \"" + title + "\"", seconds) +
                       "; windows shown:" + (titles.empty() ? std::string(" none") : titles);
    }
    return found;
}

std::optional<Image> XServer::capture(WindowId window)
{
    Display* display = asDisplay(display_);
    if (display == nullptr) {
        return std::nullopt;
    }
    XWindowAttributes attributes{};
    // A window that is gone or unmapped gives no image rather than an error, which lets
    // waitForPicture keep polling.
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) {
        return std::nullopt;
    }
    XImage* pixels = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                               static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (pixels == nullptr) {
        return std::nullopt;
    }
    Image image;
    image.width = attributes.width;
    image.height = attributes.height;
    // Three bytes per pixel: a 640 by 480 window takes 921600 bytes.
    image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    std::size_t next = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // XGetPixel hides the image's depth and byte order; the image's masks then split each
            // pixel into its channels.
            const unsigned long pixel = XGetPixel(pixels, x, y);
            image.rgb[next++] = channel(pixel, pixels->red_mask);
            image.rgb[next++] = channel(pixel, pixels->green_mask);
            image.rgb[next++] = channel(pixel, pixels->blue_mask);
        }
    }
    XDestroyImage(pixels);
    return image;
}

bool XServer::waitForPicture(WindowId window, const Image& expected, double seconds)
{
    std::optional<Image> shown;
    waitFailure_.clear();
    // Comparing the optional with an Image is false while the window is not shown, and otherwise
    // compares size and every byte through Image's defaulted ==.
    if (eventually([&] { return (shown = capture(window)) == expected; }, seconds)) {
        return true;
    }
    std::string last = "no picture: the window is not shown";
    // With no last picture the default message stands; a different size makes pixel counts
    // meaningless; otherwise pixels are counted as whole triples, so one off in two channels
    // counts once, as in 12 of its 307200 pixels different.
    if (shown && (shown->width != expected.width || shown->height != expected.height)) {
        last = "a picture of " + std::to_string(shown->width) + " by " + std::to_string(shown->height) +
               " pixels, not " + std::to_string(expected.width) + " by " + std::to_string(expected.height);
    } else if (shown) {
        int differing = 0;
        for (std::size_t i = 0; i < shown->rgb.size(); i += 3) {
            differing += std::equal(&shown->rgb[i], &shown->rgb[i] + 3, &expected.rgb[i]) ? 0 : 1;
        }
        last = "a picture with " + std::to_string(differing) + " of its " +
               std::to_string(shown->width * shown->height) + " pixels different";
    }
    waitFailure_ = waitedFor("the expected picture", seconds) + "; the window last showed " + last;
    return false;
}

void XServer::requestClose(WindowId window)
{
    Display* display = asDisplay(display_);
    if (display == nullptr) {
        return;
    }
    XEvent event{};
    // The message has the shape a window manager sends: type WM_PROTOCOLS, 32-bit data,
    // WM_DELETE_WINDOW first and CurrentTime as timestamp; the program itself decides whether to
    // close.
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    // XFlush sends without waiting for a reply, so the window may still be open when this returns.
    XFlush(display);
}

bool XServer::xdotool(const std::vector<std::string>& arguments)
{
    Launch launch;
    launch.arguments = {"xdotool"};
    launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
    // xdotool reads the text to type in the locale's encoding.
    launch.environment = {{"DISPLAY", xvfb_.name()}, {"LC_ALL", "C.UTF-8"}};
    // True only when xdotool exits with status 0.
    return runToEnd(launch) == 0;
}

bool XServer::type(const std::string& utf8)
{
    Display* display = asDisplay(display_);
    if (display == nullptr) {
        return false;
    }
    for (const char32_t character : codePoints(utf8)) {
        // ASCII is left to the keyboard map as it stands; any other character needs a key with its
        // Unicode keysym, and typing stops with false when none exists and no empty key is left to
        // give it.
        if (character >= 0x80 && !keyForKeysym(display, unicodeKeysym(character)) && !giveKey(display, character)) {
            return false;
        }
    }
    // Every key given above must reach the server before xdotool connects.
    XSync(display, False);
    // The -- keeps a text starting with a dash from being read as an option; 30 milliseconds
    // separate keystrokes.
    return xdotool({"type", "--delay", "30", "--", utf8});
}

bool XServer::savePng(WindowId window, const std::string& path)
{
    Launch launch;
    // import takes the window by its numeric id on this display and picks the file format from the
    // path's extension.
    launch.arguments = {"import", "-window", std::to_string(window), path};
    launch.environment = {{"DISPLAY", xvfb_.name()}};
    return runToEnd(launch) == 0;
}
