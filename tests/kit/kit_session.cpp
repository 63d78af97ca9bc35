/*
 * Implements the session helpers. It starts one Xvfb and one kit per process and reads pixels both
 * from the renderer's target and from the X server's view of the window. It polls with time
 * limits, and acts on the window through xdotool and raw Xlib calls. A second X connection,
 * separate from SDL's, is opened on first use and closed at exit by its unique_ptr deleter.
 * Helpers that need the window's X id get it through SDL_GetWindowWMInfo, so they depend on
 * StartKitSession having succeeded.
 */
#include "tests/kit/kit_session.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdlib.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "client/kit/kit.h"
#include "client/kit/kit_sdl/kit_state.h"
#include "support/temp_folder.h"
#include "support/xvfb_display.h"

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// The tests' own connection to the X server, apart from SDL's.
Display* TestDisplay()
{
    // Opened on the first call against the display named by DISPLAY, and kept for the process's
    // lifetime.
    static std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    return display.get();
}

}  // namespace

bool StartKitSession()
{
    static XvfbDisplay xvfb;
    // The lambda runs only once, so later calls return the first result, false included.
    static const bool started = [] {
        if (!xvfb.running()) {
            return false;
        }
        // Set before KitStartUp so SDL sees them when it initialises; the dummy audio driver lets
        // the mixer open without a sound device.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("LANG", "C.UTF-8", 1);
        return KitStartUp() == 0 && KitSelectTarget(KIT_SCREEN_BACK) == 0;
    }();
    return started;
}

unsigned CanvasPixel(int x, int y)
{
    Uint32 pixel = 0;
    const SDL_Rect one{x, y, 1, 1};
    // Reads one ARGB8888 pixel, with a pitch of 4 bytes, from the current target and drops the
    // alpha. If the read fails, the pixel stays 0 and reads as black.
    SDL_RenderReadPixels(kit_sdl::state.renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
    return pixel & 0xFFFFFF;
}

unsigned WindowPixel(int x, int y)
{
    Display* display = TestDisplay();
    XImage* image = XGetImage(display, KitWindowId(), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        // No 0xRRGGBB value equals this, so WindowShows keeps waiting when the image cannot be
        // fetched.
        return 0xFFFFFFFF;
    }
    const unsigned pixel = static_cast<unsigned>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

bool WindowShows(int x, int y, unsigned colour, int timeoutMs)
{
    const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(timeoutMs);
    // The do-while checks at least once, even with a timeout of 0.
    do {
        if (WindowPixel(x, y) == colour) {
            return true;
        }
        SDL_Delay(10);
    } while (SDL_GetTicks64() < end);
    return false;
}

unsigned long KitWindowId()
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(kit_sdl::state.window, &info) != SDL_TRUE) {
        // 0 when SDL cannot report the window's X id.
        return 0;
    }
    return info.info.x11.window;
}

bool PumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(timeoutMs);
    // Unlike WindowShows, this pumps before each check and checks only while time remains.
    while (SDL_GetTicks64() < end) {
        KitPumpMessages();
        if (condition()) {
            return true;
        }
        SDL_Delay(5);
    }
    return false;
}

int Xdotool(const std::string& arguments)
{
    const int status = std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str());
    // The exit code of xdotool, or -1 if the shell did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// Binds each keysym that the keyboard map lacks to a key that has none.
void BindKeysyms(const std::vector<KeySym>& wanted)
{
    Display* display = TestDisplay();
    int minKey = 0;
    int maxKey = 0;
    XDisplayKeycodes(display, &minKey, &maxKey);
    int perKey = 0;
    // perKey keysyms per keycode, from minKey to maxKey, in one flat array.
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(minKey), maxKey - minKey + 1, &perKey);
    const auto bound = [&](KeySym keysym) {
        for (int i = 0; i < (maxKey - minKey + 1) * perKey; ++i) {
            if (map[i] == keysym) {
                return true;
            }
        }
        return false;
    };
    std::size_t next = 0;
    // Walks keycodes from the highest down. It skips wanted keysyms that are already bound and
    // gives the next one to a key whose every slot is NoSymbol.
    for (int key = maxKey; key >= minKey && next < wanted.size(); --key) {
        while (next < wanted.size() && bound(wanted[next])) {
            ++next;
        }
        bool empty = true;
        for (int i = 0; i < perKey; ++i) {
            empty = empty && map[(key - minKey) * perKey + i] == NoSymbol;
        }
        if (empty && next < wanted.size()) {
            KeySym both[2] = {wanted[next], wanted[next]};
            // Puts the same keysym in both of the key's first two slots, so it types the same with
            // or without Shift.
            XChangeKeyboardMapping(display, key, 2, both, 1);
            ++next;
        }
    }
    XFree(map);
    // XSync makes sure the server holds the new map before xdotool runs.
    XSync(display, False);
}

}  // namespace

void BindTextKeys(const std::string& utf8)
{
    std::vector<KeySym> keysyms;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        // ASCII bytes are skipped.
        if (lead < 0x80) {
            ++at;
            continue;
        }
        // The lead byte gives the sequence length. "あ" is E3 81 82: E3 gives length 3 and code 3,
        // then (3 << 6) | 0x01 = 0xC1, then (0xC1 << 6) | 0x02 = 0x3042.
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        char32_t code = lead & (length == 4 ? 0x07 : length == 3 ? 0x0F : 0x1F);
        for (std::size_t i = 1; i < length && at + i < utf8.size(); ++i) {
            code = (code << 6) | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
        }
        // X names the keysym for a Unicode code point as 0x1000000 plus the code point, so U+3042
        // becomes 0x1003042.
        keysyms.push_back(static_cast<KeySym>(0x1000000 + code));
        at += length;
    }
    BindKeysyms(keysyms);
    // SDL rereads the keyboard map when it pumps the mapping change.
    KitPumpMessages();
}

bool TypeText(const std::string& utf8)
{
    BindTextKeys(utf8);
    return Xdotool("type --delay 40 -- '" + utf8 + "'") == 0;
}

bool FocusKitWindow()
{
    // --sync makes xdotool wait until the window has the focus.
    return Xdotool("windowfocus --sync " + std::to_string(KitWindowId())) == 0;
}

void SendWindowClose()
{
    Display* display = TestDisplay();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = KitWindowId();
    // A WM_PROTOCOLS message carrying WM_DELETE_WINDOW is what a window manager sends when the
    // close button is pressed.
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, KitWindowId(), False, NoEventMask, &event);
    // Flushed so the request leaves at once and does not wait in Xlib's buffer.
    XFlush(display);
}

std::string TempPath(const std::string& name)
{
    // Created on first use, so every test in the process shares one folder.
    static const TempFolder folder{"kit_test"};
    return folder.file(name);
}
