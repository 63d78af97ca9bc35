/*
 * Builds a test sound. It writes a mono 16-bit PCM WAV file of a 440 Hz sine wave at 22050 samples
 * a second into the test's temporary folder, then has the lame encoder turn it into an MP3 beside
 * it. The MP3 path is returned only when lame exits with status 0.
 */
#include "tests/kit/sound_fixture.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "tests/kit/kit_session.h"

namespace {

void WriteLittleEndian(std::ofstream& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        // Least significant byte first, as WAV requires.
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

}  // namespace

std::string MakeMp3(const std::string& name, double seconds)
{
    const std::string wav = TempPath(name + ".wav");
    const std::string mp3 = TempPath(name + ".mp3");
    constexpr std::uint32_t RATE = 22050;
    const auto samples = static_cast<std::uint32_t>(seconds * RATE);
    std::ofstream out(wav, std::ios::binary);
    out.write("RIFF", 4);
    // The RIFF size counts the 36 header bytes after this field plus 2 data bytes per sample. For
    // 0.5 s that is 11025 samples, so 22086.
    WriteLittleEndian(out, 36 + samples * 2, 4);
    out.write("WAVEfmt ", 8);
    WriteLittleEndian(out, 16, 4);  // format chunk size
    WriteLittleEndian(out, 1, 2);   // PCM
    WriteLittleEndian(out, 1, 2);   // mono
    WriteLittleEndian(out, RATE, 4);
    WriteLittleEndian(out, RATE * 2, 4);
    WriteLittleEndian(out, 2, 2);
    WriteLittleEndian(out, 16, 2);
    out.write("data", 4);
    WriteLittleEndian(out, samples * 2, 4);
    for (std::uint32_t i = 0; i < samples; ++i) {
        const double value = 3000.0 * std::sin(2.0 * 3.14159265 * 440.0 * i / RATE);
        // Going through int16 first keeps the two's-complement low bytes of negative samples.
        WriteLittleEndian(out, static_cast<std::uint32_t>(static_cast<std::int16_t>(value)), 2);
    }
    out.close();
    const int status = std::system(("lame --quiet '" + wav + "' '" + mp3 + "'").c_str());
    return status == 0 ? mp3 : std::string();
}
