/*
 * Tests keyboard, text entry, input-method and mouse handling by acting on the real window from
 * outside. xdotool presses keys and moves the mouse, and the test pushes SDL events that play an
 * input method's composition and its commit. Each test starts with a cleared back screen, a
 * focused window and a new active entry line of up to 80 bytes. Results are read by pumping the
 * kit's messages until a condition holds. KitAskLine pumps its own loop until Enter, so tests that
 * use it type from a second thread while the main thread sits in the call.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "client/kit/kit.h"
#include "client/kit/kit_sdl/kit_state.h"
#include "client/kit/kit_sdl/text.h"
#include "tests/kit/kit_session.h"
#include "support/utf8_text.h"

// String literals here are CP932 bytes, as the client's are; u8 literals are
// what a user types.

namespace {

// 128 bytes hold the longest line text (80 bytes) with room to spare.
std::string LineText(int line)
{
    char buffer[128] = {};
    KitGetInputLineText(buffer, line);
    return buffer;
}

class KitInput : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(StartKitSession()); }
    void SetUp() override
    {
        KitSelectTarget(KIT_SCREEN_BACK);
        KitClearTarget(nullptr);
        ASSERT_TRUE(FocusKitWindow());
        // The first argument is the line's byte limit of 80, which the byte-limit test relies on.
        line = KitNewInputLine(80, 0, 0, 0, 0);
        ASSERT_GT(line, 0);
        ASSERT_EQ(KitActivateInputLine(line), 0);
    }

    // Pumps messages, up to PumpUntil's default of ten seconds, until the line reads exactly the
    // expected CP932 bytes.
    bool LineBecomes(const std::string& text)
    {
        return PumpUntil([&] { return LineText(line) == text; });
    }

    // The active line's handle; -1 until SetUp makes one.
    int line = -1;
};

TEST_F(KitInput, TypedTextReachesTheEntryLineAsCp932)
{
    // The typed UTF-8 text must arrive as the CP932 bytes of the same characters.
    ASSERT_TRUE(TypeText(utf8(u8"ab 日本語、テスト!")));
    EXPECT_TRUE(LineBecomes("ab 日本語、テスト!")) << LineText(line);
    EXPECT_EQ(KitInputLineState(line), KIT_LINE_EDITING);
}

TEST_F(KitInput, EnterFinishesTheLineAndEscDoesNot)
{
    ASSERT_TRUE(TypeText("hi"));
    ASSERT_TRUE(LineBecomes("hi"));
    // Escape must neither finish nor empty the line, because typing goes on after it.
    Xdotool("key Escape");
    ASSERT_TRUE(TypeText("!"));
    ASSERT_TRUE(LineBecomes("hi!"));
    EXPECT_EQ(KitInputLineState(line), KIT_LINE_EDITING);

    Xdotool("key Return");
    EXPECT_TRUE(PumpUntil([&] { return KitInputLineState(line) == KIT_LINE_FINISHED; }));
    EXPECT_EQ(LineText(line), "hi!");

    // The client empties the line and activates it again for the next one.
    ASSERT_EQ(KitSetInputLineText("", line), 0);
    ASSERT_EQ(KitActivateInputLine(line), 0);
    EXPECT_EQ(KitInputLineState(line), KIT_LINE_EDITING);
    ASSERT_TRUE(TypeText("ok"));
    EXPECT_TRUE(LineBecomes("ok"));
    // An unknown handle gives -1.
    EXPECT_EQ(KitInputLineState(line + 1000), -1);
}

TEST_F(KitInput, TheByteLimitNeverSplitsADoubleByteCharacter)
{
    const std::string full(79, 'x');
    // 79 bytes leaves room for a single one. "あ" takes two bytes in CP932, so it is dropped whole,
    // and the "b" after it still fits, making 80.
    ASSERT_EQ(KitSetInputLineText(full.c_str(), line), 0);
    ASSERT_TRUE(TypeText(utf8(u8"あb")));
    EXPECT_TRUE(LineBecomes(full + "b")) << LineText(line).size() << " bytes";
}

TEST_F(KitInput, EditingKeysMoveByWholeCharacters)
{
    ASSERT_EQ(KitSetInputLineText("aソb", line), 0);
    // The caret stands at the end after KitSetInputLineText. Left steps over "b", and BackSpace
    // removes the two-byte "ソ" whole.
    Xdotool("key --delay 40 Left BackSpace");
    EXPECT_TRUE(LineBecomes("ab")) << LineText(line);
    // Home and Delete remove "a", and End returns the caret to the end before "表" is typed.
    Xdotool("key --delay 40 Home Delete End");
    ASSERT_TRUE(TypeText(utf8(u8"表")));
    EXPECT_TRUE(LineBecomes("b表")) << LineText(line);
}

// The extended editing event carries text of any length in heap memory. The fixed-size text of
// SDL_TEXTEDITING could not hold the third composition, which is over 32 bytes.
SDL_Event CompositionEvent(const std::string& utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTEDITING_EXT;
    event.editExt.windowID = SDL_GetWindowID(kit_sdl::state.window);
    event.editExt.text = SDL_strdup(utf8.c_str());
    return event;
}

// The input method's commit of its composition.
SDL_Event CommitEvent(const std::string& utf8)
{
    // The commit text is copied into SDL_TEXTINPUT's fixed buffer, so it must stay short.
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = SDL_GetWindowID(kit_sdl::state.window);
    std::strcpy(event.text.text, utf8.c_str());
    return event;
}

// The leftmost lit column in the box, or -1.
int LeftmostLit(int left, int top, int right, int bottom)
{
    // Scans column by column from the left, so it returns the first x that has any non-black pixel
    // in the box.
    for (int x = left; x < right; ++x) {
        for (int y = top; y < bottom; ++y) {
            if (CanvasPixel(x, y) != 0) {
                return x;
            }
        }
    }
    return -1;
}

TEST_F(KitInput, CompositionShowsInTheLineAndItsScriptAtTheCorner)
{
    // With no composition under way, drawing the mode must leave the corner black.
    EXPECT_EQ(KitDrawInputMode(640, 480), 0);
    EXPECT_EQ(LeftmostLit(560, 440, 640, 480), -1) << "no composition, no mode";

    struct Case {
        std::string composition;
        std::string label;
    };
    // The mode label follows the composition: hiragana gives "あ", katakana gives "ア", and text
    // already holding kanji gives "変換中".
    const std::vector<Case> cases = {
        {utf8(u8"にほんご"), utf8(u8"あ")},
        {utf8(u8"ニホン"), utf8(u8"ア")},
        {utf8(u8"日本語を入力している長い文章です、三十二バイトを超えます"), utf8(u8"変換中")},
    };
    for (const Case& c : cases) {
        SDL_Event event = CompositionEvent(c.composition);
        SDL_PushEvent(&event);
        KitPumpMessages();
        KitClearTarget(nullptr);
        ASSERT_EQ(KitDrawInputMode(640, 480), 0);
        // The label must be drawn flush with the right edge at 640, give or take 3 pixels.
        EXPECT_NEAR(LeftmostLit(500, 440, 640, 480), 640 - kit_sdl::TextWidth(c.label), 3) << c.label;
        ASSERT_EQ(KitDrawInputLine(0, 450, line), 0);
        // The composition is drawn, underlined, across the line.
        EXPECT_NE(CanvasPixel(kit_sdl::TextWidth(c.composition) / 2, 450 + kit_sdl::LineHeight() - 1), 0U);
    }

    // Enter belongs to the input method while it composes.
    Xdotool("key Return");
    // Pumps for 300 ms with a condition that never holds, only to let the Return key be handled.
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(KitInputLineState(line), KIT_LINE_EDITING);

    SDL_Event commit = CommitEvent(utf8(u8"日本語"));
    SDL_PushEvent(&commit);
    // The commit enters the line as CP932 text.
    EXPECT_TRUE(LineBecomes("日本語"));
    KitClearTarget(nullptr);
    KitDrawInputMode(640, 480);
    EXPECT_EQ(LeftmostLit(500, 440, 640, 480), -1) << "the composition has ended";
}

TEST_F(KitInput, AskLineTakesSingleByteCharactersOnlyAndIgnoresEsc)
{
    // Front screen, so KitAskLine's drawing reaches the window while it blocks.
    KitSelectTarget(KIT_SCREEN_FRONT);
    // A blue band under the entry, so the test can check later that it is restored.
    KitDrawRect(0, 440, 640, 480, 0x2040A0, 1);
    // The Japanese keys are bound before the thread starts, so xdotool can type them while the
    // main thread is inside KitAskLine.
    BindTextKeys(utf8(u8"日本"));
    std::thread user([] {
        Xdotool("type --delay 40 -- '12'");
        Xdotool("key Escape");
        Xdotool("type --delay 40 -- '" + utf8(u8"7日本.0.0.1") + "'");
        Xdotool("key Return");
    });
    char address[81] = "left alone";
    const int result = KitAskLine(0, 450, 80, address, 0);
    user.join();
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(address, "127.0.0.1");
    EXPECT_EQ(CanvasPixel(3, 455), 0x2040A0U) << "the area under the entry is restored";

    std::thread shortUser([] {
        Xdotool("type --delay 40 -- '123456789'");
        Xdotool("key Return");
    });
    // A limit of 5 keeps the first five characters of nine; the buffer has room for them and the
    // terminator.
    char shortText[6] = {};
    EXPECT_EQ(KitAskLine(0, 450, 5, shortText, 0), 0);
    shortUser.join();
    EXPECT_STREQ(shortText, "12345");
}

// Whether, within the time, the window shows something other than the
// background in the box (lit) or only the background (not lit).
bool WindowBoxBecomes(const SDL_Rect& box, unsigned background, bool lit)
{
    // Polls the window's pixels in the box for up to three seconds, checking at least once.
    const Uint64 end = SDL_GetTicks64() + 3000;
    do {
        bool any = false;
        for (int y = box.y; y < box.y + box.h && !any; ++y) {
            for (int x = box.x; x < box.x + box.w && !any; ++x) {
                any = WindowPixel(x, y) != background;
            }
        }
        if (any == lit) {
            return true;
        }
        SDL_Delay(10);
    } while (SDL_GetTicks64() < end);
    return false;
}

TEST_F(KitInput, AskLineShowsTheCompositionAndRefusesItsFullWidthCommit)
{
    constexpr unsigned BACKGROUND = 0x2040A0;
    // The colour the entry line is expected to use for composition text.
    constexpr unsigned COMPOSITION = 0xFFE650;
    KitSelectTarget(KIT_SCREEN_FRONT);
    KitDrawRect(0, 440, 640, 480, BACKGROUND, 1);
    // Where the caret stands after "10", the middle of the composition's
    // underline and its fourth character's, and the corner of the mode name.
    const int caretX = kit_sdl::TextWidth("10");
    const int underlineY = 450 + kit_sdl::LineHeight() - 1;
    const int middleX = caretX + kit_sdl::TextWidth(utf8(u8"にほん")) / 2;
    // Four pixels into the fourth character, which is lit only once the composition grows to
    // "にほんご".
    const int fourthX = caretX + kit_sdl::TextWidth(utf8(u8"にほん")) + 4;
    const int modeWidth = kit_sdl::TextWidth(utf8(u8"あ"));
    // The corner box where a label as wide as "あ" sits, flush with the right and bottom edges.
    const SDL_Rect corner{640 - modeWidth, 480 - kit_sdl::LineHeight(), modeWidth, kit_sdl::LineHeight()};
    SDL_Event composing = CompositionEvent(utf8(u8"にほん"));
    SDL_Event composingMore = CompositionEvent(utf8(u8"にほんご"));
    SDL_Event commit = CommitEvent(utf8(u8"日本語"));

    // The events are captured by reference and pushed from this thread; KitAskLine on the main
    // thread pumps them.
    std::thread user([&] {
        Xdotool("type --delay 40 -- '10'");
        // The composition is pushed only once the typed keys have been taken.
        ASSERT_TRUE(WindowShows(caretX, 455, 0xFFFFFF));
        SDL_PushEvent(&composing);
        EXPECT_TRUE(WindowShows(middleX, underlineY, COMPOSITION)) << "the composition at the entry line";
        EXPECT_TRUE(WindowBoxBecomes(corner, BACKGROUND, true)) << "its script at the corner";

        // Enter belongs to the input method while it composes.
        Xdotool("key Return");
        SDL_PushEvent(&composingMore);
        EXPECT_TRUE(WindowShows(fourthX, underlineY, COMPOSITION));

        SDL_PushEvent(&commit);
        // Once the commit is refused, the underline spot returns to the background.
        EXPECT_TRUE(WindowShows(middleX, underlineY, BACKGROUND)) << "the composition has ended";
        EXPECT_TRUE(WindowBoxBecomes(corner, BACKGROUND, false)) << "and so has its script";
        Xdotool("type --delay 40 -- '.5'");
        Xdotool("key Return");
    });
    char address[81] = {};
    const int result = KitAskLine(0, 450, 80, address, 0);
    user.join();
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(address, "10.5") << "the full-width commit is refused";
}

TEST_F(KitInput, DirectionKeysGivePadBitsAndTabIsKeyFifteen)
{
    struct Case {
        const char* key;
        int bits;
    };
    const std::vector<Case> cases = {
        {"Down", KIT_PAD_DOWN},    {"Left", KIT_PAD_LEFT},     {"Right", KIT_PAD_RIGHT}, {"Up", KIT_PAD_UP},
        {"KP_Down", KIT_PAD_DOWN}, {"KP_Left", KIT_PAD_LEFT}, {"KP_Right", KIT_PAD_RIGHT}, {"KP_Up", KIT_PAD_UP},
    };
    for (const Case& c : cases) {
        // keydown holds the key, so the pad bits stay set until the matching keyup.
        Xdotool(std::string("keydown ") + c.key);
        EXPECT_TRUE(PumpUntil([&] { return KitReadPad(KIT_INPUT_KEY_PAD1) == c.bits; })) << c.key;
        // A direction key must not read as Tab.
        EXPECT_EQ(KitKeyDown(KIT_KEY_TAB), 0);
        Xdotool(std::string("keyup ") + c.key);
        EXPECT_TRUE(PumpUntil([] { return KitReadPad(KIT_INPUT_KEY_PAD1) == 0; })) << c.key;
    }
    // Two held directions OR their bits together.
    Xdotool("keydown Right keydown Up");
    EXPECT_TRUE(PumpUntil([] { return KitReadPad(KIT_INPUT_KEY_PAD1) == (KIT_PAD_RIGHT | KIT_PAD_UP); }));
    // Tab pressed alone must set no pad bits.
    Xdotool("keyup Right keyup Up keydown Tab");
    EXPECT_TRUE(PumpUntil([] { return KitKeyDown(KIT_KEY_TAB) == 1; }));
    EXPECT_EQ(KitReadPad(KIT_INPUT_KEY_PAD1), 0);
    Xdotool("keyup Tab");
    EXPECT_TRUE(PumpUntil([] { return KitKeyDown(KIT_KEY_TAB) == 0; }));
}

TEST_F(KitInput, MousePositionIsInDrawingAreaPixelsAlsoOutsideTheWindow)
{
    const auto at = [](int expectedX, int expectedY) {
        return PumpUntil([&] {
            int x = 0;
            int y = 0;
            return KitMousePosition(&x, &y) == 0 && x == expectedX && y == expectedY;
        });
    };
    // A move relative to the window: window pixel (100, 200) is drawing-area pixel (100, 200),
    // because the window and its logical size are both 640 by 480.
    Xdotool("mousemove --sync --window " + std::to_string(KitWindowId()) + " 100 200");
    EXPECT_TRUE(at(100, 200));
    int windowX = 0;
    int windowY = 0;
    SDL_GetWindowPosition(kit_sdl::state.window, &windowX, &windowY);
    // The window must be away from the screen's origin, so screen point (0, 0) lies outside it.
    ASSERT_GT(windowX, 0);
    Xdotool("mousemove --sync 0 0");
    // Outside the window the position is still reported, as a negative offset from the window's
    // top-left corner.
    EXPECT_TRUE(at(-windowX, -windowY));
}

}  // namespace
