/*
 * Checks the conversions between CP932 and UTF-8, and the LineEditor that keeps one line of CP932
 * text under a byte limit. Typed UTF-8 goes in at the caret one character at a time. A character
 * that CP932 or the LineRules refuse, or that would pass the limit, is dropped, and later
 * characters that fit still go in. Caret moves and deletions step over whole double-byte
 * characters. Each test builds its editor through Editor, so setText's cut and its caret placement
 * apply before any key is pressed.
 */
#include "client/kit/kit_sdl/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/kit/kit_sdl/encoding.h"
#include "tests/kit/kit_session.h"
#include "support/utf8_text.h"

using kit_sdl::LineEditor;
using kit_sdl::LineRules;

namespace {

// Literals in this file are CP932 bytes; u8 literals are the UTF-8 that SDL types.
LineEditor Editor(std::size_t maxBytes, const std::string& cp932 = "")
{
    // Both rule flags are off here. The ascii and digits editors below show what they do: the
    // first flag keeps only ASCII, and the second keeps only digits.
    LineEditor editor(LineRules{maxBytes, false, false});
    // setText comes before the return, so every editor starts with its caret at the end of the cut
    // starting text.
    editor.setText(cp932);
    return editor;
}

TEST(Cp932Conversion, RoundTripsJapaneseAndMarksBrokenBytes)
{
    // Each double-byte character becomes its UTF-8 form, and ASCII passes through unchanged.
    EXPECT_EQ(kit_sdl::Cp932ToUtf8("接続しました"), utf8(u8"接続しました"));
    EXPECT_EQ(kit_sdl::Cp932ToUtf8("abc 123"), "abc 123");
    // A lone lead byte at the end and a byte that CP932 leaves unused.
    EXPECT_EQ(kit_sdl::Cp932ToUtf8("a\x82"), "a?");
    // A broken byte becomes one "?" and does not swallow the byte after it, so "\xA0z" keeps its
    // z.
    EXPECT_EQ(kit_sdl::Cp932ToUtf8("\xA0z"), "?z");

    EXPECT_EQ(kit_sdl::Utf8CharacterToCp932(utf8(u8"あ")), std::string("あ"));
    EXPECT_EQ(kit_sdl::Utf8CharacterToCp932(utf8(u8"～")), std::string("～"));
    // A half-width katakana character is one byte in CP932, so it converts to a single byte and
    // not a pair.
    EXPECT_EQ(kit_sdl::Utf8CharacterToCp932(utf8(u8"ｱ")), std::string("ｱ"));
    const std::string emoji = utf8(u8"😀");  // outside the macro, whose text must be CP932
    // There is no value both for a character CP932 lacks and for bytes that are not valid UTF-8.
    EXPECT_FALSE(kit_sdl::Utf8CharacterToCp932(emoji).has_value());
    EXPECT_FALSE(kit_sdl::Utf8CharacterToCp932("\xFF").has_value());
}

TEST(LineEditor, InsertsTypedTextAtTheCaretAsCp932)
{
    LineEditor editor = Editor(80);
    editor.insertUtf8(utf8(u8"日本go"));
    // The two lefts pass "go", one byte each, so the caret ends up after the four bytes of 日本.
    editor.left();
    editor.left();
    editor.insertUtf8(utf8(u8"語"));
    EXPECT_EQ(editor.text(), "日本語go");
    // After the insert the caret sits just past 語, at 6 bytes, and not at the end of the text.
    EXPECT_EQ(editor.caret(), std::string("日本語").size());
}

TEST(LineEditor, KeepsTheByteLimitWithoutSplittingACharacter)
{
    // 79 bytes with a limit of 80. あ needs 2 bytes and would make 81, so it is dropped. Then "あb"
    // drops あ again, and b fills the 80th byte.
    LineEditor editor = Editor(80, std::string(79, 'x'));
    editor.insertUtf8(utf8(u8"あ"));
    EXPECT_EQ(editor.text().size(), 79U) << "a double-byte character does not fit in one byte";
    editor.insertUtf8(utf8(u8"あb"));
    EXPECT_EQ(editor.text(), std::string(79, 'x') + "b") << "a later character that fits still goes in";

    LineEditor full = Editor(6);
    full.insertUtf8(utf8(u8"あいうえ"));
    // With a limit of 6, あいう fills exactly 6 bytes, and え would make 8.
    EXPECT_EQ(full.text(), "あいう");
}

TEST(LineEditor, DropsWhatTheRulesOrCp932Refuse)
{
    LineEditor editor = Editor(80);
    // The emoji has no CP932 form and the tab is refused as well, so only a, b and c go in.
    editor.insertUtf8(utf8(u8"a😀b\tc"));
    EXPECT_EQ(editor.text(), "abc");

    LineEditor ascii(LineRules{80, true, false});
    // The half-width ｱ is a single byte but not ASCII, so it is dropped along with あ, while '.'
    // and '~' stay.
    ascii.insertUtf8(utf8(u8"1.2あ.ｱ3~"));
    EXPECT_EQ(ascii.text(), "1.2.3~");

    LineEditor digits(LineRules{80, false, true});
    // The full-width １ is a digit in Unicode but not an ASCII digit, so it is dropped like the a.
    digits.insertUtf8(utf8(u8"4a2１"));
    EXPECT_EQ(digits.text(), "42");
}

TEST(LineEditor, MovesAndDeletesByWholeCharacters)
{
    // "aソb": the second byte of ソ (0x83 0x5C) is a backslash, which a
    // byte-wise editor would take for a character of its own.
    struct Case {
        const char* name;
        // Member-function pointers that take no arguments, called in order as key presses on a
        // fresh editor.
        std::vector<void (LineEditor::*)()> keys;
        std::string text;
        std::size_t caret;
    };
    // "aソb" has 4 bytes: a at 0, ソ at 1 and 2, b at 3. For example, left from the caret at 4 goes
    // to 3, and a further left jumps to 1.
    const std::string start = "aソb";
    const std::vector<Case> cases = {
        {"backspace after a double-byte character", {&LineEditor::left, &LineEditor::backspace}, "ab", 1},
        {"backspace at the end", {&LineEditor::backspace}, "aソ", 3},
        {"backspace at the start", {&LineEditor::home, &LineEditor::backspace}, start, 0},
        {"delete before a double-byte character", {&LineEditor::home, &LineEditor::right, &LineEditor::deleteForward},
         "ab", 1},
        {"delete at the end", {&LineEditor::deleteForward}, start, 4},
        {"left over the double-byte character", {&LineEditor::left, &LineEditor::left}, start, 1},
        {"right from the start", {&LineEditor::home, &LineEditor::right, &LineEditor::right}, start, 3},
        {"home then end", {&LineEditor::home, &LineEditor::end}, start, 4},
        {"left stops at the start", {&LineEditor::home, &LineEditor::left}, start, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from a new editor with its caret at 4, so the cases do not depend on
        // one another.
        LineEditor editor = Editor(80, start);
        for (const auto key : c.keys) {
            (editor.*key)();
        }
        EXPECT_EQ(editor.text(), c.text) << c.name;
        EXPECT_EQ(editor.caret(), c.caret) << c.name;
    }
}

TEST(LineEditor, SetTextCutsAtACharacterBoundaryAndPutsTheCaretAtTheEnd)
{
    // "abあい" is 6 bytes. A limit of 4 keeps "abあ", and a limit of 3 cannot keep half of あ, so only
    // "ab" remains.
    EXPECT_EQ(Editor(4, "abあい").text(), "abあ");
    EXPECT_EQ(Editor(3, "abあ").text(), "ab");
    EXPECT_EQ(Editor(80, "ab\x82").text(), "ab") << "a lead byte without its second byte";
    const LineEditor editor = Editor(80, "");
    EXPECT_EQ(editor.text(), "");
    // Empty text leaves the caret at 0.
    EXPECT_EQ(editor.caret(), 0U);
}

}  // namespace
