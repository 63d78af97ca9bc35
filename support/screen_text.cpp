/*
 * Reads the client's text off a captured screen by its white pixels. textRow samples the 15 fully
 * covered lines of a 16-pixel row into a mask. entryCaret finds the caret as the first column that
 * is white on all of those lines. entryText and logRowsShowing compare masks of the same width,
 * and describeScreen sums up the log rows and the caret for a failure message.
 */
#include "support/screen_text.h"

#include <algorithm>
#include <sstream>

namespace {

constexpr int MASK_FIRST_LINE = 1;
constexpr int MASK_LINES = 15;
constexpr int SCREEN_WIDTH = 640;

}  // namespace

int TextMask::count() const
{
    return static_cast<int>(std::count(bits.begin(), bits.end(), true));
}

TextMask textRow(const Image& image, int top, int width)
{
    TextMask mask;
    mask.width = width;
    // Bits go line by line, width bits per line, so two masks are equal only when their widths and
    // every pixel match.
    for (int line = 0; line < MASK_LINES; ++line) {
        for (int x = 0; x < width; ++x) {
            mask.bits.push_back(image.isWhite(x, top + MASK_FIRST_LINE + line));
        }
    }
    return mask;
}

std::optional<int> entryCaret(const Image& image)
{
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
        bool bar = true;
        for (int line = 0; line < MASK_LINES && bar; ++line) {
            bar = image.isWhite(x, ENTRY_Y + MASK_FIRST_LINE + line);
        }
        if (bar) {
            return x;
        }
    }
    return std::nullopt;
}

std::optional<TextMask> entryText(const Image& image)
{
    const std::optional<int> caret = entryCaret(image);
    // A caret at x 0 means nothing stands to its left, so there is no text to give.
    if (!caret || *caret == 0) {
        return std::nullopt;
    }
    return textRow(image, ENTRY_Y, *caret);
}

std::vector<int> logRowsShowing(const Image& image, const TextMask& text)
{
    std::vector<int> rows;
    for (int row = 0; row < LOG_ROWS; ++row) {
        // Each row's top is row times 16, so row 3 is read from y 49 to 63, and only as wide as
        // the text.
        if (textRow(image, row * LOG_ROW_HEIGHT, text.width) == text) {
            rows.push_back(row);
        }
    }
    return rows;
}

bool logRowHasText(const Image& image, int row)
{
    return whitePixels(image, 0, row * LOG_ROW_HEIGHT + MASK_FIRST_LINE, SCREEN_WIDTH, MASK_LINES) > 0;
}

int whitePixels(const Image& image, int left, int top, int width, int height)
{
    int count = 0;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            count += image.isWhite(x, y) ? 1 : 0;
        }
    }
    return count;
}

std::string describeScreen(const Image& image)
{
    std::ostringstream text;
    text << "log rows holding text:";
    bool anyRow = false;
    for (int row = 0; row < LOG_ROWS; ++row) {
        if (logRowHasText(image, row)) {
            text << ' ' << row;
            anyRow = true;
        }
    }
    if (!anyRow) {
        text << " none";
    }
    text << "; entry caret ";
    if (const std::optional<int> caret = entryCaret(image)) {
        text << "at x " << *caret;
    } else {
        text << "not shown";
    }
    return text.str();
}
