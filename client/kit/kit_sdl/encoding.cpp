/*
 * Converts text between CP932 and UTF-8 through iconv. Each direction has one descriptor, made on
 * first use as a function-local static. Text that is pure ASCII skips iconv and is returned
 * unchanged. Cp932ToUtf8 puts a '?' in place of each byte iconv rejects, Utf8CharacterToCp932
 * gives nothing unless the whole character converts, and SplitUtf8 cuts UTF-8 into views of one
 * character each.
 */
#include "client/kit/kit_sdl/encoding.h"

#include <iconv.h>

#include <cerrno>

namespace kit_sdl {

namespace {

// One conversion descriptor per direction, opened on first use and kept.
class Converter {
public:
    Converter(const char* to, const char* from) : descriptor_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid()) {
            iconv_close(descriptor_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can; returns the errno that stopped it, or 0.
    int convert(std::string_view& input, std::string& output)
    {
        // Resets the descriptor's shift state so that no earlier call's leftovers affect this one.
        iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        char buffer[256];
        int error = 0;
        while (inLeft > 0) {
            char* out = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t result = iconv(descriptor_, &in, &inLeft, &out, &outLeft);
            // Output is kept even when the call stops on an error. E2BIG only means the 256-byte
            // buffer filled, so the loop empties it and goes on.
            output.append(buffer, static_cast<std::size_t>(out - buffer));
            if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
                error = errno;
                break;
            }
        }
        // Leaves input holding only the unconverted rest, which the callers check or skip past.
        input.remove_prefix(input.size() - inLeft);
        return error;
    }

private:
    iconv_t descriptor_;
};

Converter& ToUtf8()
{
    static Converter converter("UTF-8", "CP932");
    return converter;
}

Converter& ToCp932()
{
    static Converter converter("CP932", "UTF-8");
    return converter;
}

bool IsAscii(std::string_view text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

std::size_t Utf8Length(unsigned char lead)
{
    if (lead < 0x80) {
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        return 3;
    }
    if ((lead & 0xF8) == 0xF0) {
        return 4;
    }
    return 1;
}

}  // namespace

bool IsCp932LeadByte(unsigned char byte)
{
    // Lead bytes lie in 0x81 to 0x9F and 0xE0 to 0xFC.
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

std::string Cp932ToUtf8(std::string_view cp932)
{
    if (IsAscii(cp932)) {
        return std::string(cp932);
    }
    std::string utf8;
    Converter& converter = ToUtf8();
    if (!converter.valid()) {
        // Without a usable converter the result is empty, even for non-empty input.
        return utf8;
    }
    while (!cp932.empty()) {
        if (converter.convert(cp932, utf8) == 0) {
            break;
        }
        // For "A" followed by a rejected byte, "A" is already appended; the '?' replaces the
        // rejected byte, and conversion retries one byte further on.
        utf8 += '?';
        cp932.remove_prefix(1);
    }
    return utf8;
}

std::optional<std::string> Utf8CharacterToCp932(std::string_view utf8Character)
{
    if (IsAscii(utf8Character)) {
        return std::string(utf8Character);
    }
    Converter& converter = ToCp932();
    std::string cp932;
    // Leftover input, such as a truncated sequence, also counts as failure.
    if (!converter.valid() || converter.convert(utf8Character, cp932) != 0 || !utf8Character.empty()) {
        return std::nullopt;
    }
    return cp932;
}

std::vector<std::string_view> SplitUtf8(std::string_view utf8)
{
    std::vector<std::string_view> characters;
    std::size_t at = 0;
    while (at < utf8.size()) {
        std::size_t length = Utf8Length(static_cast<unsigned char>(utf8[at]));
        for (std::size_t i = 1; i < length; ++i) {
            // A missing or malformed continuation byte makes the lead byte a one-byte character of
            // its own, so every byte lands in exactly one view. A lead byte at the very end gives
            // a one-byte view.
            if (at + i >= utf8.size() || (static_cast<unsigned char>(utf8[at + i]) & 0xC0) != 0x80) {
                length = 1;
                break;
            }
        }
        characters.push_back(utf8.substr(at, length));
        at += length;
    }
    return characters;
}

}  // namespace kit_sdl
