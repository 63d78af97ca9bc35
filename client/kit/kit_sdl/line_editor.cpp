/*
 * Edits one line of CP932 text under its rules: typed UTF-8 is converted a character at a time,
 * and each caret move or deletion steps over a whole one- or two-byte character. The caret is a
 * byte offset into the text; previousBoundary and nextBoundary find the character edges around it.
 */
#include "client/kit/kit_sdl/line_editor.h"

#include "client/kit/kit_sdl/encoding.h"

namespace kit_sdl {

namespace {

// Length of the character that starts at the given byte.
std::size_t CharacterLength(std::string_view text, std::size_t at)
{
    // A lead byte that is the text's last byte counts as one byte, so no step runs past the end.
    if (IsCp932LeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size()) {
        return 2;
    }
    return 1;
}

}  // namespace

bool LineEditor::accepts(const std::string& cp932Character) const
{
    if (cp932Character.empty()) {
        return false;
    }
    const auto first = static_cast<unsigned char>(cp932Character[0]);
    // Control characters and DEL are refused; double-byte characters are not held back by this
    // test.
    if (cp932Character.size() == 1 && (first < 0x20 || first == 0x7F)) {
        return false;
    }
    if (rules_.singleByteOnly && (cp932Character.size() != 1 || first > 0x7E)) {
        return false;
    }
    if (rules_.digitsOnly && (cp932Character.size() != 1 || first < '0' || first > '9')) {
        return false;
    }
    // Example: with maxBytes 10 and 9 bytes held, a single-byte character still fits but a
    // double-byte one does not.
    return text_.size() + cp932Character.size() <= rules_.maxBytes;
}

void LineEditor::insertUtf8(std::string_view utf8)
{
    for (const std::string_view character : SplitUtf8(utf8)) {
        const std::optional<std::string> cp932 = Utf8CharacterToCp932(character);
        if (cp932 && accepts(*cp932)) {
            text_.insert(caret_, *cp932);
            caret_ += cp932->size();
        }
    }
}

void LineEditor::setText(std::string_view cp932)
{
    text_.clear();
    std::size_t at = 0;
    while (at < cp932.size() && cp932[at] != '\0') {
        const bool lead = IsCp932LeadByte(static_cast<unsigned char>(cp932[at]));
        const std::size_t length = lead ? 2 : 1;
        // A lead byte without its second byte, or a character past the limit, ends the text.
        if ((lead && (at + 1 >= cp932.size() || cp932[at + 1] == '\0')) || text_.size() + length > rules_.maxBytes) {
            break;
        }
        text_.append(cp932.substr(at, length));
        at += length;
    }
    caret_ = text_.size();
}

std::size_t LineEditor::previousBoundary(std::size_t at) const
{
    std::size_t boundary = 0;
    // Scans from the start, since a CP932 second byte can look like a lead byte and the text
    // cannot be read backwards.
    for (std::size_t i = 0; i < at; i += CharacterLength(text_, i)) {
        boundary = i;
    }
    return boundary;
}

std::size_t LineEditor::nextBoundary(std::size_t at) const
{
    return at < text_.size() ? at + CharacterLength(text_, at) : at;
}

void LineEditor::backspace()
{
    if (caret_ > 0) {
        const std::size_t start = previousBoundary(caret_);
        text_.erase(start, caret_ - start);
        caret_ = start;
    }
}

void LineEditor::deleteForward()
{
    // At the end of the text the span is empty and nothing is erased.
    text_.erase(caret_, nextBoundary(caret_) - caret_);
}

void LineEditor::left()
{
    caret_ = previousBoundary(caret_);
}

void LineEditor::right()
{
    caret_ = nextBoundary(caret_);
}

void LineEditor::home()
{
    caret_ = 0;
}

void LineEditor::end()
{
    caret_ = text_.size();
}

}  // namespace kit_sdl
