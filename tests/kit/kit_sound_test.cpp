/*
 * Checks sound loading and playback by counting SDL_mixer's playing channels. A generated MP3
 * loaded with a number of copies plays at most that many at once, each loaded sound keeps copies
 * of its own, and bad handles or unreadable files give -1.
 */
#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <fstream>
#include <string>

#include "client/kit/kit.h"
#include "tests/kit/kit_session.h"
#include "tests/kit/sound_fixture.h"

namespace {

class KitSound : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(StartKitSession()); }
};

TEST_F(KitSound, AnMp3PlaysInUpToItsNumberOfCopies)
{
    const std::string mp3 = MakeMp3("tone", 5.0);
    // MakeMp3 returns an empty path when lame fails.
    ASSERT_FALSE(mp3.empty()) << "lame could not make the fixture";
    // The second argument is the number of copies that may play at once.
    const int sound = KitLoadSound(mp3.c_str(), 3, -1);
    ASSERT_GT(sound, 0);
    const int other = KitLoadSound(mp3.c_str(), 1, -1);
    ASSERT_GT(other, 0);
    ASSERT_NE(sound, other);

    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(KitPlaySound(sound, KIT_PLAY_BACKGROUND, 1), 0);
    }
    EXPECT_EQ(Mix_Playing(-1), 3) << "the fourth play restarts a copy instead of adding one";
    EXPECT_EQ(KitPlaySound(other, KIT_PLAY_BACKGROUND, 1), 0);
    EXPECT_EQ(Mix_Playing(-1), 4) << "each sound has copies of its own";
    // A handle past any loaded sound is refused.
    EXPECT_EQ(KitPlaySound(sound + 100, KIT_PLAY_BACKGROUND, 1), -1);
}

TEST_F(KitSound, MissingOrUnreadableSoundFilesGiveMinusOne)
{
    const std::string garbage = TempPath("garbage.mp3");
    std::ofstream(garbage) << "no sound in here at all";
    const std::string empty = TempPath("empty.mp3");
    // Creates a file with no bytes at all.
    std::ofstream{empty};
    for (const std::string& path : {TempPath("missing.mp3"), garbage, empty}) {
        EXPECT_EQ(KitLoadSound(path.c_str(), 3, -1), -1) << path;
    }
}

}  // namespace
