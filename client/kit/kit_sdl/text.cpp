/*
 * Draws text in the font found by OpenFont and keeps each rasterised text as a texture in a
 * least-recently-used cache keyed by colour and text. DrawUtf8 goes through Rasterise, which
 * either returns a cached entry or renders the text with SDL_ttf, uploads it and adds it. The
 * cache destroys textures beyond 1024 entries. CloseFont destroys every cached texture before it
 * closes the font and SDL_ttf.
 */
#include "client/kit/kit_sdl/text.h"

#include <list>
#include <string_view>
#include <unordered_map>

#include "client/kit/kit.h"
#include "client/kit/kit_sdl/encoding.h"
#include "client/kit/kit_sdl/font_lookup.h"
#include "client/kit/kit_sdl/kit_state.h"

namespace kit_sdl {

namespace {

// The client draws a few hundred labels a frame, most of them the same few
// texts; more distinct texts than this and the least recently used go.
constexpr std::size_t TEXT_CACHE_LIMIT = 1024;

struct CachedText {
    std::string key;
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
};

// entries_ runs from most to least recently used, and index_ maps each key to its list node. List
// iterators survive splice, so a hit needs no map update. A returned pointer stays valid until
// eviction or clear removes its entry.
class TextCache {
public:
    const CachedText* find(const std::string& key)
    {
        const auto found = index_.find(key);
        if (found == index_.end()) {
            return nullptr;
        }
        entries_.splice(entries_.begin(), entries_, found->second);
        return &*found->second;
    }

    // Rasterise calls this only after find has missed, so the key is new.
    const CachedText* add(CachedText text)
    {
        entries_.push_front(std::move(text));
        index_[entries_.front().key] = entries_.begin();
        while (entries_.size() > TEXT_CACHE_LIMIT) {
            SDL_DestroyTexture(entries_.back().texture);
            index_.erase(entries_.back().key);
            entries_.pop_back();
        }
        return &entries_.front();
    }

    void clear()
    {
        for (const CachedText& text : entries_) {
            SDL_DestroyTexture(text.texture);
        }
        entries_.clear();
        index_.clear();
    }

    std::size_t size() const { return entries_.size(); }

private:
    std::list<CachedText> entries_;
    std::unordered_map<std::string, std::list<CachedText>::iterator> index_;
};

TextCache textCache;

// The key is three raw colour bytes followed by the text, so the same text in two colours makes
// two entries.
std::string CacheKey(const std::string& utf8, SDL_Color colour)
{
    std::string key;
    key.reserve(utf8.size() + 3);
    key += static_cast<char>(colour.r);
    key += static_cast<char>(colour.g);
    key += static_cast<char>(colour.b);
    key += utf8;
    return key;
}

const CachedText* Rasterise(const std::string& utf8, SDL_Color colour)
{
    const std::string key = CacheKey(utf8, colour);
    if (const CachedText* cached = textCache.find(key)) {
        return cached;
    }
    SDL_Surface* surface = TTF_RenderUTF8_Blended(state.font, utf8.c_str(), colour);
    if (surface == nullptr) {
        return nullptr;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(state.renderer, surface);
    // The size is taken before the surface is freed. If the upload fails, nothing is cached, so
    // the next draw tries again.
    CachedText text{key, texture, surface->w, surface->h};
    SDL_FreeSurface(surface);
    if (texture == nullptr) {
        return nullptr;
    }
    return textCache.add(std::move(text));
}

}  // namespace

bool OpenFont()
{
    if (TTF_Init() != 0) {
        return false;
    }
    const std::optional<FontFile> file = FindJapaneseFont();
    if (file) {
        state.font = TTF_OpenFontIndex(file->path.c_str(), FONT_SIZE, file->index);
    }
    return state.font != nullptr;
}

void CloseFont()
{
    textCache.clear();
    if (state.font != nullptr) {
        TTF_CloseFont(state.font);
        state.font = nullptr;
    }
    // SDL_ttf is shut down only if it was started, so this also serves after a failed OpenFont.
    if (TTF_WasInit() != 0) {
        TTF_Quit();
    }
}

bool DrawUtf8(int x, int y, const std::string& utf8, SDL_Color colour)
{
    if (utf8.empty()) {
        return true;
    }
    const CachedText* text = Rasterise(utf8, colour);
    if (text == nullptr) {
        return false;
    }
    // The destination has the texture's own size, so text is drawn unscaled.
    const SDL_Rect where{x, y, text->width, text->height};
    return SDL_RenderCopy(state.renderer, text->texture, nullptr, &where) == 0;
}

int TextWidth(const std::string& utf8)
{
    int width = 0;
    int height = 0;
    // Empty text, or text that SDL_ttf cannot measure, has width 0.
    if (utf8.empty() || TTF_SizeUTF8(state.font, utf8.c_str(), &width, &height) != 0) {
        return 0;
    }
    return width;
}

int LineHeight()
{
    return TTF_FontHeight(state.font);
}

std::size_t CachedTextCount()
{
    return textCache.size();
}

}  // namespace kit_sdl

using namespace kit_sdl;

// The edge colour is for outlined fonts; the default font has no outline.
int KitDrawText(int x, int y, const char* text, unsigned colour, unsigned /*edgeColour*/)
{
    if (!state.started || text == nullptr) {
        return -1;
    }
    // AfterDraw follows only a successful draw; empty text also counts as drawn.
    if (!DrawUtf8(x, y, Cp932ToUtf8(text), ColourFromPacked(colour))) {
        return -1;
    }
    AfterDraw();
    return 0;
}
