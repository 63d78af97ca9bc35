/*
 * Tests the client's chat log. AddChatLine fills a 20-row log from row 1 and then scrolls, and
 * cuts text at 80 bytes without splitting a double-byte CP932 character. DrawChatLog and
 * DrawBottomStrip draw through kit calls, which the fake kit records. The helpers build the
 * expected rows and call lists. logRows reads chatLog back as strings, and drawingCalls drops the
 * colour look-ups so that only drawing is compared. SetUp resets the fake kit and the log, and the
 * table test resets the log again for each case so that one case's rows never reach the next.
 */
#include "client/chat_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/kit/kit_fake/fake_kit.h"

namespace {

using Lines = std::vector<std::string>;

// Inclusive on both ends: numbered(6, 25) gives the 20 rows that stay after 25 lines have
// scrolled.
Lines numbered(int first, int last)
{
    Lines lines;
    for (int i = first; i <= last; ++i) {
        lines.push_back("line " + std::to_string(i));
    }
    return lines;
}

// Takes front by value so that concatenations chain without touching either caller's list.
Lines operator+(Lines front, const Lines& back)
{
    front.insert(front.end(), back.begin(), back.end());
    return front;
}

Lines emptyRows(int count)
{
    return Lines(static_cast<std::size_t>(count), "");
}

// Copies every row of chatLog, so the case tables must list all 20 rows; a log of another size
// fails every case.
Lines logRows()
{
    Lines rows;
    for (const auto& row : chatLog) {
        rows.emplace_back(row);
    }
    return rows;
}

// repeat(kanji, 40) gives 80 bytes, exactly one full line.
std::string repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// Every kit call but the colour look-ups.
Lines drawingCalls()
{
    Lines calls;
    for (const std::string& call : fakeKit.calls) {
        // rfind from position 0 is a prefix test: it returns 0 only when the call begins with the
        // colour look-up's name.
        if (call.rfind("KitMakeColour(", 0) != 0) {
            calls.push_back(call);
        }
    }
    return calls;
}

// What drawing the log must record for the given rows.
Lines logDrawing(const Lines& rows)
{
    // Each row gives two text calls, the shadow first and then the text, 16 pixels further down
    // per row; row 2 gives a shadow at (1,33) and then the text at (0,32). Empty rows are drawn as
    // well.
    Lines calls;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string y = std::to_string(16 * i);
        const std::string shadowY = std::to_string(16 * i + 1);
        calls.push_back("KitDrawText(1," + shadowY + ",\"" + rows[i] + "\",0,0)");
        calls.push_back("KitDrawText(0," + y + ",\"" + rows[i] + "\",16777215,0)");
    }
    return calls;
}

class ChatLog : public testing::Test {
protected:
    // Both resets run before every test, so each test starts with no recorded calls and an empty
    // log.
    void SetUp() override
    {
        ResetFakeKit();
        ResetChatLog();
    }
};

TEST_F(ChatLog, LinesFillFromRowOneAndThenScroll)
{
    // 亜 is 0x88 0x9F in CP932: its second byte lies in the lead-byte range.
    const std::string kanji = "亜";
    // Holds only when the source is compiled to CP932; otherwise the double-byte cases would test
    // other bytes.
    ASSERT_EQ(kanji, "\x88\x9F");

    struct Case {
        const char* name;
        Lines texts;
        Lines rows;
        int lineCount;
    };
    const Case cases[] = {
        {"one line", numbered(1, 1), emptyRows(1) + numbered(1, 1) + emptyRows(18), 1},
        {"19 lines", numbered(1, 19), emptyRows(1) + numbered(1, 19), 19},
        {"20 lines", numbered(1, 20), numbered(1, 20), 19},
        {"25 lines", numbered(1, 25), numbered(6, 25), 19},
        {"empty text takes a row", {"a", "", "b"}, emptyRows(1) + Lines{"a", "", "b"} + emptyRows(16), 3},
        {"empty text scrolls", numbered(1, 19) + Lines{""}, numbered(1, 19) + Lines{""}, 19},
        {"80 bytes stay whole", {std::string(80, 'a')}, emptyRows(1) + Lines{std::string(80, 'a')} + emptyRows(18), 1},
        {"longer text cut after 80 bytes", {std::string(80, 'b') + "cdef"},
         emptyRows(1) + Lines{std::string(80, 'b')} + emptyRows(18), 1},
        {"double-byte text of 80 bytes stays whole", {std::string(78, 'c') + kanji},
         emptyRows(1) + Lines{std::string(78, 'c') + kanji} + emptyRows(18), 1},
        {"cut inside a double-byte character drops its lead byte", {std::string(79, 'd') + kanji},
         emptyRows(1) + Lines{std::string(79, 'd')} + emptyRows(18), 1},
        {"cut counted by characters, not by byte values", {"e" + repeat(kanji, 40)},
         emptyRows(1) + Lines{"e" + repeat(kanji, 39)} + emptyRows(18), 1},
        {"cut between double-byte characters keeps both bytes", {repeat(kanji, 41)},
         emptyRows(1) + Lines{repeat(kanji, 40)} + emptyRows(18), 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Per-case reset; the count stays at 19 once the log scrolls.
        ResetChatLog();
        for (const std::string& text : test.texts) {
            AddChatLine(text.c_str());
        }
        EXPECT_EQ(logRows(), test.rows);
        EXPECT_EQ(chatLineCount, test.lineCount);
    }
}

// Until chatLogDrawnByFrames is set, AddChatLine draws the whole log at once. Afterwards it only
// stores the line and DrawChatLog draws it.
TEST_F(ChatLog, EachLineIsDrawnAtOnceWhiteOverABlackShadowUntilTheFramesDrawTheLog)
{
    AddChatLine("接続しました");
    const Lines rows = emptyRows(1) + Lines{"接続しました"} + emptyRows(18);
    EXPECT_EQ(drawingCalls(), logDrawing(rows));

    // Clears the recorded calls so that only DrawChatLog's own calls are compared.
    fakeKit.calls.clear();
    DrawChatLog();
    EXPECT_EQ(drawingCalls(), logDrawing(rows));

    // Within the frame loop the line is kept and left to the frame's drawing.
    chatLogDrawnByFrames = true;
    fakeKit.calls.clear();
    AddChatLine("two");
    EXPECT_EQ(drawingCalls(), Lines{});
    DrawChatLog();
    EXPECT_EQ(drawingCalls(), logDrawing(emptyRows(1) + Lines{"接続しました", "two"} + emptyRows(17)));
}

TEST_F(ChatLog, BottomStripDrawsBarEntryLineModeThenLog)
{
    CreateChatInput();
    AddChatLine("one");
    fakeKit.calls.clear();

    DrawBottomStrip();

    const std::string handle = std::to_string(chatInput);
    // The strip is a rectangle over the lowest 30 pixels of a 640 by 480 area, then the entry line
    // at its top, then the input mode, and only then the log, drawn on top.
    const Lines expected = Lines{"KitDrawRect(0,450,640,480,0,1)", "KitDrawInputLine(0,450," + handle + ")",
                                 "KitDrawInputMode(640,480)"} +
                           logDrawing(emptyRows(1) + Lines{"one"} + emptyRows(18));
    EXPECT_EQ(drawingCalls(), expected);
}

}  // namespace
