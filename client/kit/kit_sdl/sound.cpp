#include "client/kit/kit_sdl/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <vector>

#include "client/kit/kit.h"
#include "client/kit/kit_sdl/kit_state.h"

using namespace kit_sdl;

namespace {

// One loaded sound and the mixer channels kept for its copies.
struct Sound {
    Mix_Chunk* chunk = nullptr;  // nullptr while no audio output is open
    int firstChannel = 0;
    int copies = 0;
    std::vector<Uint64> startedAt;  // per copy, when it last started
};

bool audioOpen = false;
int channelsInUse = 0;
// Handle h is sounds[h - 1]. Never destroyed: a loaded sound stays until the
// process ends, and a vector destroyed at exit would leave its chunks to the
// leak checker as unreachable.
std::vector<Sound>& sounds = *new std::vector<Sound>;

bool OpenMixer()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return false;
    }
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

bool ReadableFile(const char* path)
{
    SDL_RWops* file = SDL_RWFromFile(path, "rb");
    if (file == nullptr) {
        return false;
    }
    Uint8 byte = 0;
    const bool readable = SDL_RWread(file, &byte, 1, 1) == 1;
    SDL_RWclose(file);
    return readable;
}

}  // namespace

namespace kit_sdl {

void StartSound()
{
    Mix_Init(MIX_INIT_MP3);
    audioOpen = OpenMixer();
    if (!audioOpen) {
        // No sound device: the dummy output decodes and mixes like a real
        // one and plays nothing, so sounds still load and play silently.
        std::fprintf(stderr, "kit: no audio output (%s); sound is silent\n", SDL_GetError());
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        audioOpen = OpenMixer();
    }
    if (audioOpen) {
        Mix_AllocateChannels(0);
    }
}

void StopSound()
{
    if (audioOpen) {
        Mix_HaltChannel(-1);
        for (const Sound& sound : sounds) {
            Mix_FreeChunk(sound.chunk);
        }
        Mix_CloseAudio();
        audioOpen = false;
    }
    sounds.clear();
    channelsInUse = 0;
    Mix_Quit();
}

}  // namespace kit_sdl

int KitLoadSound(const char* path, int maxCopies, int /*reserved*/)
{
    if (!state.started || path == nullptr || maxCopies <= 0 || maxCopies > 64) {
        return -1;
    }
    Sound sound;
    if (audioOpen) {
        sound.chunk = Mix_LoadWAV(path);
        if (sound.chunk == nullptr) {
            return -1;
        }
        sound.firstChannel = channelsInUse;
        sound.copies = maxCopies;
        sound.startedAt.assign(static_cast<std::size_t>(maxCopies), 0);
        channelsInUse += maxCopies;
        Mix_AllocateChannels(channelsInUse);
    } else if (!ReadableFile(path)) {
        return -1;
    }
    sounds.push_back(std::move(sound));
    return static_cast<int>(sounds.size());
}

// Only background plays exist: the call returns at once. The copy starts from
// the sound's beginning either way.
int KitPlaySound(int handle, int playType, int /*fromStart*/)
{
    if (!state.started || handle <= 0 || static_cast<std::size_t>(handle) > sounds.size() ||
        playType != KIT_PLAY_BACKGROUND) {
        return -1;
    }
    Sound& sound = sounds[static_cast<std::size_t>(handle) - 1];
    if (sound.chunk == nullptr) {
        return 0;
    }
    // A free channel of this sound, or else the one whose copy started first.
    int copy = 0;
    for (int i = 0; i < sound.copies; ++i) {
        if (Mix_Playing(sound.firstChannel + i) == 0) {
            copy = i;
            break;
        }
        if (sound.startedAt[static_cast<std::size_t>(i)] < sound.startedAt[static_cast<std::size_t>(copy)]) {
            copy = i;
        }
    }
    const int channel = sound.firstChannel + copy;
    Mix_HaltChannel(channel);
    if (Mix_PlayChannel(channel, sound.chunk, 0) != channel) {
        return -1;
    }
    sound.startedAt[static_cast<std::size_t>(copy)] = SDL_GetPerformanceCounter();
    return 0;
}
