#pragma once

// The text and caret of one entry line, kept as CP932 bytes and always moved
// by whole characters.

#include <cstddef>
#include <string>
#include <string_view>

namespace kit_sdl {

struct LineRules {
    std::size_t maxBytes = 0;
    bool singleByteOnly = false;  // printable ASCII only
    bool digitsOnly = false;
};

class LineEditor {
public:
    explicit LineEditor(LineRules rules) : rules_(rules) {}

    const std::string& text() const { return text_; }
    std::size_t caret() const { return caret_; }
    const LineRules& rules() const { return rules_; }

    // Inserts typed UTF-8 text at the caret, character by character; a
    // character that the rules refuse, that has no CP932 form or that does
    // not fit in the byte limit is dropped.
    void insertUtf8(std::string_view utf8);

    // Replaces the text (cut to the limit at a character boundary); the caret goes to its end.
    void setText(std::string_view cp932);

    void backspace();
    void deleteForward();
    void left();
    void right();
    void home();
    void end();

private:
    bool accepts(const std::string& cp932Character) const;
    std::size_t previousBoundary(std::size_t at) const;
    std::size_t nextBoundary(std::size_t at) const;

    LineRules rules_;
    std::string text_;
    std::size_t caret_ = 0;
};

}  // namespace kit_sdl
