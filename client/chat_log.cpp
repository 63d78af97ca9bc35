#include "client/chat_log.h"

#include <cstring>

#include "client/cclient.h"
#include "client/client_state.h"
#include "client/kit/kit.h"

char chatLog[CHAT_LOG_LINES][CHAT_LINE_SIZE] = {};
int chatLineCount = 0;
int chatInput = -1;
bool chatLogDrawnByFrames = false;

namespace {

constexpr std::size_t LINE_MAX_BYTES = CHAT_LINE_SIZE - 1;

bool isLeadByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// How many bytes of text fit in a line: at most LINE_MAX_BYTES, walking
// character by character so that a cut never keeps half of a double-byte one.
std::size_t fittingBytes(const char* text)
{
    std::size_t kept = 0;
    while (kept < LINE_MAX_BYTES && text[kept] != '\0') {
        const std::size_t width = isLeadByte(text[kept]) && text[kept + 1] != '\0' ? 2 : 1;
        if (kept + width > LINE_MAX_BYTES) {
            break;
        }
        kept += width;
    }
    return kept;
}

}  // namespace

void AddChatLine(const char* text)
{
    ++chatLineCount;
    if (chatLineCount == CHAT_LOG_LINES) {
        std::memmove(chatLog[0], chatLog[1], sizeof chatLog - sizeof chatLog[0]);
        chatLog[CHAT_LOG_LINES - 1][0] = '\0';
        chatLineCount = CHAT_LOG_LINES - 1;
    }
    const std::size_t length = fittingBytes(text);
    std::memcpy(chatLog[chatLineCount], text, length);
    chatLog[chatLineCount][length] = '\0';
    // In the frame loop a drawing here would land on the back screen, to be
    // wiped by the frame's clear or drawn over by the bottom strip's log.
    if (!chatLogDrawnByFrames) {
        DrawChatLog();
    }
}

void DrawChatLog()
{
    for (int i = 0; i < CHAT_LOG_LINES; ++i) {
        KitDrawText(1, 16 * i + 1, chatLog[i], KitMakeColour(0, 0, 0), 0);
        KitDrawText(0, 16 * i, chatLog[i], KitMakeColour(255, 255, 255), 0);
    }
}

void CreateChatInput()
{
    chatInput = KitNewInputLine(80, 0, 0, 0, 0);
    KitActivateInputLine(chatInput);
}

void ChatStep(CClient& connection, unsigned char* ioBuf)
{
    if (KitInputLineState(chatInput) != KIT_LINE_FINISHED) {
        return;
    }
    char line[TEXT_SIZE] = {};
    KitGetInputLineText(line, chatInput);
    myRecord.type = MSG_CHAT;
    std::memcpy(myRecord.text, line, TEXT_SIZE);
    std::memcpy(ioBuf, &myRecord, RECORD_SIZE);
    // A chat line that fails to go out is lost; the line is emptied all the same.
    connection.Send(ioBuf, RECORD_SIZE);
    KitSetInputLineText("", chatInput);
    KitActivateInputLine(chatInput);
}

void DrawBottomStrip()
{
    KitDrawRect(0, 450, 640, 480, 0, 1);
    KitDrawInputLine(0, 450, chatInput);
    KitDrawInputMode(640, 480);
    DrawChatLog();
}

void ResetChatLog()
{
    std::memset(chatLog, 0, sizeof chatLog);
    chatLineCount = 0;
    chatInput = -1;
    chatLogDrawnByFrames = false;
}
