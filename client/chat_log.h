#pragma once

class CClient;

constexpr int CHAT_LOG_LINES = 20;
constexpr int CHAT_LINE_SIZE = 81;

extern char chatLog[CHAT_LOG_LINES][CHAT_LINE_SIZE];  // row i drawn at y = 16i
extern int chatLineCount;                             // index of the line written last
extern int chatInput;                                 // kit handle of the chat entry line, -1 before
// Set as the frame loop starts (EnterFrameLoop): from then on every frame
// draws the log before its present, so a new line is not drawn on its own.
extern bool chatLogDrawnByFrames;

// Appends a zero-terminated CP932 text (cut to 80 bytes, never inside a
// double-byte character) as the newest line. Before the frame loop, on the
// front screen, it draws the log at once, as that is what shows the line.
void AddChatLine(const char* text);

// Draws the 20 rows: a black copy one pixel right and down, then white.
void DrawChatLog();

// Creates the chat entry line and makes it active.
void CreateChatInput();

// Once a frame: a line finished with Enter goes out as MSG_CHAT from ioBuf.
void ChatStep(CClient& connection, unsigned char* ioBuf);

// Once a frame before the present: black bar, entry line, input mode, log.
void DrawBottomStrip();

// Back to an empty log and no entry line (tests).
void ResetChatLog();
