/*
 * Checks the attack sound by walking the MPEG audio frame headers of the committed MP3, with no
 * decoder. summarise skips an ID3v2 tag, then follows frame to frame while headers stay MPEG-1
 * Layer III at 44100 Hz, and the test turns the frame count into a duration.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Mp3Summary {
    int frames = 0;
    bool allLayer3Mpeg1 = true;
    bool all44100 = true;
    bool allMono = true;
};

// Walks the MPEG audio frames of an MP3 file (after an optional ID3v2 tag).
Mp3Summary summarise(const std::vector<std::uint8_t>& bytes)
{
    // Indexed by the header's top four bits; entries 0 and 15 hold 0, which ends the walk.
    static const int bitrates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    Mp3Summary summary;
    std::size_t at = 0;
    if (bytes.size() >= 10 && bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3') {
        // The tag size is four 7-bit bytes after a 10-byte header: size bytes 0, 0, 2, 1 give 2 <<
        // 7 | 1 = 257, so frames start at 267.
        at = 10 + ((bytes[6] & 0x7Fu) << 21 | (bytes[7] & 0x7Fu) << 14 | (bytes[8] & 0x7Fu) << 7 | (bytes[9] & 0x7Fu));
    }
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xFF || (bytes[at + 1] & 0xE0) != 0xE0) {
            break;
        }
        const int version = (bytes[at + 1] >> 3) & 3;  // 3: MPEG-1
        const int layer = (bytes[at + 1] >> 1) & 3;    // 1: Layer III
        const int bitrate = bitrates[bytes[at + 2] >> 4];
        const int rate = (bytes[at + 2] >> 2) & 3;      // 0: 44100 Hz for MPEG-1
        const int padding = (bytes[at + 2] >> 1) & 1;
        const int mode = bytes[at + 3] >> 6;            // 3: single channel
        summary.allLayer3Mpeg1 = summary.allLayer3Mpeg1 && version == 3 && layer == 1;
        summary.all44100 = summary.all44100 && rate == 0;
        summary.allMono = summary.allMono && mode == 3;
        // The flags are updated before this check, so the frame that ends the walk still counts
        // against them.
        if (bitrate == 0 || version != 3 || layer != 1 || rate != 0) {
            break;
        }
        ++summary.frames;
        // Frame length in bytes at 44100 Hz: at 128 kbit/s, 144000 * 128 / 44100 = 417, plus one
        // when padded.
        at += static_cast<std::size_t>(144000 * bitrate / 44100 + padding);
    }
    return summary;
}

TEST(AttackSound, IsAShortMonoMp3At44100Hz)
{
    std::ifstream in(std::string(SOURCE_DIR) + "/assets/p.mp3", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const Mp3Summary summary = summarise(bytes);
    EXPECT_TRUE(summary.allLayer3Mpeg1);
    EXPECT_TRUE(summary.all44100);
    EXPECT_TRUE(summary.allMono);
    // Every frame holds 1152 samples; the whole file, encoder padding and all, stays under half a second.
    EXPECT_GT(summary.frames, 5);
    // Under half a second allows at most 19 frames, since 19 * 1152 / 44100 is about 0.496.
    EXPECT_LT(summary.frames * 1152.0 / 44100.0, 0.5);
}

}  // namespace
