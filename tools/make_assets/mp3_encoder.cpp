/*
 * Turns samples into an MP3 by writing them as a WAV to a temporary file and running lame on it.
 * The temporary file is deleted whether or not encoding worked. writeWav takes the descriptor from
 * mkstemps and closes it on every path, so lame only runs on a finished file.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/make_assets/sound.h"

extern char** environ;

namespace {

void put16(std::FILE* file, std::uint16_t value)
{
    // Least significant byte first, as WAV requires.
    const unsigned char bytes[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    std::fwrite(bytes, 1, 2, file);
}

void put32(std::FILE* file, std::uint32_t value)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    std::fwrite(bytes, 1, 4, file);
}

// A 16-bit mono PCM WAV file.
bool writeWav(int descriptor, const std::vector<std::int16_t>& samples)
{
    // On success the FILE owns the descriptor and fclose closes it. On failure it has to be closed
    // here.
    std::FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) {
        close(descriptor);
        return false;
    }
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, file);
    // The RIFF size counts everything after this field: 36 header bytes plus the data. For
    // example, 1000 samples give 2000 data bytes and a size of 2036.
    put32(file, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, file);
    put32(file, 16);
    put16(file, 1);  // PCM
    put16(file, 1);  // mono
    put32(file, SAMPLE_RATE);
    // Byte rate and block align for one channel of two-byte samples.
    put32(file, SAMPLE_RATE * 2);
    put16(file, 2);
    put16(file, 16);
    std::fwrite("data", 1, 4, file);
    put32(file, dataBytes);
    for (std::int16_t sample : samples) {
        put16(file, static_cast<std::uint16_t>(sample));
    }
    const bool written = std::ferror(file) == 0;
    return std::fclose(file) == 0 && written;
}

// Runs lame on the WAV file; fixed options so the same sound gives the same file.
bool runLame(const std::string& wavPath, const std::string& mp3Path)
{
    const char* const arguments[] = {"lame", "--quiet", "-b", "96", "-m", "m", "--noreplaygain",
                                     wavPath.c_str(), mp3Path.c_str(), nullptr};
    pid_t child = 0;
    // posix_spawnp looks lame up on PATH. It returns an error number instead of setting errno,
    // hence strerror(spawned).
    const int spawned = posix_spawnp(&child, "lame", nullptr, nullptr, const_cast<char* const*>(arguments), environ);
    if (spawned != 0) {
        std::fprintf(stderr, "make_assets: cannot run lame: %s\n", std::strerror(spawned));
        return false;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "make_assets: lame failed on %s\n", wavPath.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool writeMp3(const std::string& path, const std::vector<std::int16_t>& samples)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string wavPath = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/make_assets_XXXXXX.wav";
    // The suffix length 4 keeps .wav after the six X characters that mkstemps replaces.
    const int descriptor = mkstemps(wavPath.data(), 4);
    if (descriptor < 0) {
        std::fprintf(stderr, "make_assets: cannot make a temporary file for the sound\n");
        return false;
    }
    bool ok = writeWav(descriptor, samples);
    if (!ok) {
        std::fprintf(stderr, "make_assets: cannot write %s\n", wavPath.c_str());
    }
    ok = ok && runLame(wavPath, path);
    unlink(wavPath.c_str());
    return ok;
}
