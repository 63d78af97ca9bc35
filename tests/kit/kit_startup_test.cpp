#include <gtest/gtest.h>

#include <SDL.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "client/kit/kit.h"
#include "tests/kit/kit_session.h"
#include "tests/kit/sound_fixture.h"
#include "support/utf8_text.h"
#include "support/xvfb_display.h"

// Each case starts the kit in a child process of its own, since a started
// kit stays started for the life of its process.

namespace {

using ::testing::ExitedWithCode;

class StartingTheKit : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        GTEST_FLAG_SET(death_test_style, "fast");
        xvfb = new XvfbDisplay;
        ASSERT_TRUE(xvfb->running());
    }
    static void TearDownTestSuite()
    {
        delete xvfb;
        xvfb = nullptr;
    }
    static XvfbDisplay* xvfb;
};

XvfbDisplay* StartingTheKit::xvfb = nullptr;

TEST_F(StartingTheKit, NoDisplayGivesMinusOne)
{
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            std::exit(KitStartUp() == -1 ? 0 : 1);
        },
        ExitedWithCode(0), "");
}

TEST_F(StartingTheKit, NoJapaneseFontGivesMinusOne)
{
    const std::string config = TempPath("fonts.conf");
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << TempPath("no-fonts") << "</dir></fontconfig>\n";
    EXPECT_EXIT(
        {
            setenv("FONTCONFIG_FILE", config.c_str(), 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            std::exit(KitStartUp() == -1 ? 0 : 1);
        },
        ExitedWithCode(0), "no Japanese font");
}

TEST_F(StartingTheKit, NoAudioDeviceLeavesTheGameRunningSilently)
{
    const std::string sound = MakeMp3("sound", 0.5);
    ASSERT_FALSE(sound.empty());
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
            const bool started = KitStartUp() == 0;
            const int handle = KitLoadSound(sound.c_str(), 3, -1);
            const bool ok = started && handle > 0 && KitPlaySound(handle, KIT_PLAY_BACKGROUND, 1) == 0 &&
                            KitLoadSound(TempPath("missing.mp3").c_str(), 3, -1) == -1;
            std::exit(ok ? 0 : 1);
        },
        ExitedWithCode(0), "no audio output");
}

// The windows that appeared on the display and those that went, as the X
// server tells of them.
struct WindowsSeen {
    int mapped = 0;
    bool lastMappedGone = false;
};

WindowsSeen readWindowEvents(Display* display)
{
    WindowsSeen seen;
    Window lastMapped = 0;
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify) {
            ++seen.mapped;
            lastMapped = event.xmap.window;
            seen.lastMappedGone = false;
        } else if ((event.type == UnmapNotify && event.xunmap.window == lastMapped) ||
                   (event.type == DestroyNotify && event.xdestroywindow.window == lastMapped)) {
            seen.lastMappedGone = true;
        }
    }
    return seen;
}

// A window that appears and is then replaced would flicker, and whoever found
// the first would be left with a window that is gone.
TEST_F(StartingTheKit, TheWindowAppearsOnceAndStays)
{
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            Display* display = XOpenDisplay(nullptr);
            if (display == nullptr) {
                std::exit(2);
            }
            XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
            XSync(display, False);
            const bool started = KitStartUp() == 0;
            const WindowsSeen seen = readWindowEvents(display);
            std::fprintf(stderr, "windows mapped: %d, the last gone: %d\n", seen.mapped, seen.lastMappedGone);
            std::exit(started && seen.mapped == 1 && !seen.lastMappedGone ? 0 : 1);
        },
        ExitedWithCode(0), "windows mapped: 1, the last gone: 0");
}

TEST(MessageBox, WithoutADisplayTheTextGoesToStandardErrorAsUtf8)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            std::exit(MessageBoxA(nullptr, "サーバに接続できません。", "message", MB_ICONINFORMATION) == 1 ? 0 : 1);
        },
        ExitedWithCode(0), utf8(u8"サーバに接続できません。"));
}

TEST(MessageBox, ShowsABoxThatOkCloses)
{
    XvfbDisplay xvfb;
    ASSERT_TRUE(xvfb.running());
    // The user presses Enter with the pointer over the box, where keys go
    // without a window manager, until the box is gone; the pointer walks down
    // the middle of the screen, where the box stands. Only xdotool talks to
    // the X server from this thread: SDL forks to show the box, and a child
    // forked while another thread holds an X lock would hang.
    std::atomic<bool> closed = false;
    std::thread user([&closed] {
        for (int attempt = 0; attempt < 100 && !closed; ++attempt) {
            const int y = 150 + attempt % 10 * 50;
            Xdotool("mousemove 512 " + std::to_string(y) + " key Return");
            SDL_Delay(100);
        }
    });
    EXPECT_EQ(MessageBoxA(nullptr, "接続しました", "message", MB_ICONINFORMATION), 1);
    closed = true;
    user.join();
}

}  // namespace
