/*
 * Asks fontconfig for the monospace face it would choose for Japanese, and gives its file and face
 * index only if that face's language set covers Japanese. Patterns sit in unique_ptrs with a
 * deleter, so every early return destroys them, and fontconfig is started and shut down around the
 * single lookup.
 */
#include "client/kit/kit_sdl/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace kit_sdl {

namespace {

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

bool CoversJapanese(FcPattern* font)
{
    FcLangSet* languages = nullptr;
    if (FcPatternGetLangSet(font, FC_LANG, 0, &languages) != FcResultMatch) {
        return false;
    }
    // FcLangDifferentLang means no support; an exact match or a match for another territory both
    // count.
    return FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>("ja")) != FcLangDifferentLang;
}

std::optional<FontFile> MatchJapaneseFont()
{
    PatternPtr pattern(FcNameParse(reinterpret_cast<const FcChar8*>("monospace:lang=ja")));
    if (!pattern) {
        return std::nullopt;
    }
    // Applies the configuration's rules and the defaults to the pattern, which FcFontMatch expects
    // to have been done.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    PatternPtr font(FcFontMatch(nullptr, pattern.get(), &result));
    if (!font || result != FcResultMatch || !CoversJapanese(font.get())) {
        return std::nullopt;
    }
    FcChar8* file = nullptr;
    if (FcPatternGetString(font.get(), FC_FILE, 0, &file) != FcResultMatch) {
        return std::nullopt;
    }
    FontFile found{reinterpret_cast<const char*>(file), 0};
    // The result is not checked: when the index is absent it stays 0, the first face.
    FcPatternGetInteger(font.get(), FC_INDEX, 0, &found.index);
    return found;
}

}  // namespace

std::optional<FontFile> FindJapaneseFont()
{
    if (FcInit() == FcFalse) {
        return std::nullopt;
    }
    std::optional<FontFile> found = MatchJapaneseFont();
    // Nothing else here uses fontconfig: its caches go once the file is known.
    FcFini();
    return found;
}

}  // namespace kit_sdl
