#pragma once

// Conversions between the programs' CP932 text and the UTF-8 of SDL.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit_sdl {

// First byte of a CP932 double-byte character.
bool IsCp932LeadByte(unsigned char byte);

// Bytes of CP932 text as UTF-8; a byte that forms no character shows as '?'.
std::string Cp932ToUtf8(std::string_view cp932);

// One character's CP932 bytes, or nothing when CP932 has no form for it.
std::optional<std::string> Utf8CharacterToCp932(std::string_view utf8Character);

// The UTF-8 text cut into characters; a malformed byte stands alone.
std::vector<std::string_view> SplitUtf8(std::string_view utf8);

}  // namespace kit_sdl
