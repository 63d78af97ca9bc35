#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/x_server.h"

// Text as the client draws it, told apart by its pure white pixels: the log,
// the chat entry line and the life labels are drawn in white (255, 255, 255),
// and no picture of the game's assets holds that colour. Anti-aliased edges
// blend with what lies under the text, so only the fully covered pixels are
// compared: they are the same wherever the same text is drawn.
struct TextMask {
    int width = 0;
    std::vector<bool> bits;  // lines 1 to 15 of a 16-pixel text row, width pixels each

    int count() const;
    bool operator==(const TextMask&) const = default;
};

constexpr int LOG_ROWS = 20;
constexpr int LOG_ROW_HEIGHT = 16;
constexpr int ENTRY_Y = 450;

// The white pixels of the text row whose top-left corner is (0, top).
TextMask textRow(const Image& image, int top, int width);

// The left edge of the entry line's caret, a white bar at (x, ENTRY_Y).
std::optional<int> entryCaret(const Image& image);

// The text left of the caret in the entry line, when it holds any.
std::optional<TextMask> entryText(const Image& image);

// The rows of the message log (0 to 19) that begin with the text.
std::vector<int> logRowsShowing(const Image& image, const TextMask& text);

// Whether the log row holds any text.
bool logRowHasText(const Image& image, int row);

// White pixels in the rectangle.
int whitePixels(const Image& image, int left, int top, int width, int height);

// The log rows that hold text and where the entry line's caret stands, for a
// failure message.
std::string describeScreen(const Image& image);
