#pragma once

#include <optional>
#include <string>

namespace kit_sdl {

struct FontFile {
    std::string path;
    int index = 0;  // face within a collection file
};

// The monospace font that fontconfig picks for Japanese, or nothing when the
// best match cannot show Japanese.
std::optional<FontFile> FindJapaneseFont();

}  // namespace kit_sdl
