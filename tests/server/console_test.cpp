/*
 * Checks the server's console lines by printing each one through a Console built on an
 * open_memstream buffer and comparing the bytes. With toUtf8 true, the lines come out as UTF-8.
 * With false, they come out as the CP932 bytes a Shift_JIS console shows. isCp932Codeset sorts
 * codeset names into those taken as CP932 and the rest.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/console.h"
#include "support/utf8_text.h"

namespace {

// Runs print against a console writing to memory and returns what it wrote.
template <typename Print>
std::string written(bool toUtf8, Print print)
{
    char* buffer = nullptr;
    std::size_t size = 0;
    // open_memstream allocates the buffer itself and grows it as the console writes.
    std::FILE* out = open_memstream(&buffer, &size);
    print(Console{out, toUtf8});
    // The buffer and size are only final after fclose flushes the stream, so the string must be
    // built after this call.
    std::fclose(out);
    std::string text(buffer, size);
    // The buffer belongs to the caller once the stream is closed, so it is freed here.
    std::free(buffer);
    return text;
}

}  // namespace

TEST(Console, WritesTheLinesInUtf8)
{
    EXPECT_EQ(written(true, printBanner),
              utf8(u8"サーバ待ち受け状態です\nクライアントプログラムを起動してください\n"));
    EXPECT_EQ(written(true, [](const Console& c) { printAccept(c, "127.0.0.1", 5); }), "accept 127.0.0.1 sock = 5\n");
    EXPECT_EQ(written(true, [](const Console& c) { printLogout(c, 12); }),
              utf8(u8"Socket = 12 がログアウトしました \n"));
    // A setup failure line ends with the failing call's name and the strerror text of the error
    // number.
    EXPECT_EQ(written(true, [](const Console& c) { printSetupFailure(c, 9850, "listen", EADDRINUSE); }),
              utf8(u8"ポート 9850 で待ち受けできません: listen: ") + std::strerror(EADDRINUSE) + "\n");
    // A UDP failure gets its own line, saying the server goes on with TCP alone.
    EXPECT_EQ(written(true, [](const Console& c) { printDatagramPortFailure(c, 9850, "bind", EADDRINUSE); }),
              utf8(u8"ポート 9850 (UDP) で待ち受けできません。TCP だけで続けます: bind: ") +
                  std::strerror(EADDRINUSE) + "\n");
}

TEST(Console, WritesTheCp932BytesForAShiftJisConsole)
{
    // This file is compiled to CP932, so plain literals hold the console's bytes.
    EXPECT_EQ(written(false, printBanner), "サーバ待ち受け状態です\nクライアントプログラムを起動してください\n");
    EXPECT_EQ(written(false, [](const Console& c) { printLogout(c, 12); }), "Socket = 12 がログアウトしました \n");
    EXPECT_EQ(written(false, [](const Console& c) { printSetupFailure(c, 9850, "bind", EACCES); }),
              std::string("ポート 9850 で待ち受けできません: bind: ") + std::strerror(EACCES) + "\n");
    EXPECT_EQ(written(false, [](const Console& c) { printDatagramPortFailure(c, 9850, "bind", EACCES); }),
              std::string("ポート 9850 (UDP) で待ち受けできません。TCP だけで続けます: bind: ") + std::strerror(EACCES) +
                  "\n");
    // Checks the raw bytes directly, so the test does not rest only on how the literals were
    // compiled.
    EXPECT_EQ(written(false, printBanner).substr(0, 4), "\x83\x54\x81\x5b");  // "サー" in CP932
}

TEST(Console, RecognisesShiftJisCodesets)
{
    // The accepted names vary in spelling, case and separator.
    for (const char* name : {"SHIFT_JIS", "Shift-JIS", "SJIS", "CP932", "cp932", "WINDOWS-31J", "MS_KANJI"}) {
        EXPECT_TRUE(isCp932Codeset(name)) << name;
    }
    // Other encodings are refused, EUC-JP included, and so is the empty name.
    for (const char* name : {"UTF-8", "ANSI_X3.4-1968", "EUC-JP", "ISO-8859-1", ""}) {
        EXPECT_FALSE(isCp932Codeset(name)) << name;
    }
}
