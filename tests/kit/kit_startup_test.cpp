#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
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

class KitStartUpFailure : public ::testing::Test {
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

XvfbDisplay* KitStartUpFailure::xvfb = nullptr;

TEST_F(KitStartUpFailure, NoDisplayGivesMinusOne)
{
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            std::exit(KitStartUp() == -1 ? 0 : 1);
        },
        ExitedWithCode(0), "");
}

TEST_F(KitStartUpFailure, NoJapaneseFontGivesMinusOne)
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

TEST_F(KitStartUpFailure, NoAudioDeviceLeavesTheGameRunningSilently)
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
