/*
 * Writes the server's console lines, all held as CP932 text, either as they are or turned into
 * UTF-8 when stdoutConsole finds that the locale's codeset is not a CP932 name. Each print builds
 * its line as a string, passes it through inConsoleEncoding, then writes and flushes it at once.
 * stdoutConsole has to run first, since it sets the locale that nl_langinfo reads.
 */
#include "server/console.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstring>
#include <string>

namespace {

std::string toUtf8(std::string_view cp932)
{
    // Opened and closed on each call; without a CP932 converter the bytes go out unchanged.
    const iconv_t converter = iconv_open("UTF-8", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return std::string(cp932);
    }
    // One CP932 byte or pair becomes at most three UTF-8 bytes.
    std::string utf8(cp932.size() * 3, '\0');
    char* in = const_cast<char*>(cp932.data());
    std::size_t inLeft = cp932.size();
    char* out = utf8.data();
    std::size_t outLeft = utf8.size();
    // The result is not checked: at a byte it cannot convert, iconv stops, and the resize keeps
    // only what was converted before it.
    iconv(converter, &in, &inLeft, &out, &outLeft);
    iconv_close(converter);
    utf8.resize(utf8.size() - outLeft);
    return utf8;
}

std::string inConsoleEncoding(const Console& console, std::string_view cp932)
{
    return console.utf8 ? toUtf8(cp932) : std::string(cp932);
}

void write(const Console& console, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), console.out);
    std::fflush(console.out);
}

void printLine(const Console& console, std::string_view cp932)
{
    write(console, inConsoleEncoding(console, cp932));
}

// The lead in CP932, then the failed call and the system's reason for it.
void printFailure(const Console& console, std::string_view cp932Lead, const char* call, int error)
{
    // The C library gives its reason in the locale's encoding, which is already the console's.
    write(console, inConsoleEncoding(console, cp932Lead) + call + ": " + std::strerror(error) + "\n");
}

}  // namespace

Console stdoutConsole()
{
    // The empty name takes the locale from the environment; without it nl_langinfo would report
    // the C locale's codeset.
    std::setlocale(LC_ALL, "");
    return Console{stdout, !isCp932Codeset(nl_langinfo(CODESET))};
}

bool isCp932Codeset(std::string_view codeset)
{
    std::string name;
    // Dashes and underscores are dropped and letters upper-cased, so "Shift_JIS" and "windows-31j"
    // become "SHIFTJIS" and "WINDOWS31J" and match the table.
    for (const char c : codeset) {
        if (c != '-' && c != '_') {
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    constexpr std::string_view names[] = {"SHIFTJIS", "SJIS", "CP932", "WINDOWS31J", "MSKANJI"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

void printBanner(const Console& console)
{
    printLine(console, "サーバ待ち受け状態です\nクライアントプログラムを起動してください\n");
}

void printAccept(const Console& console, const char* address, int socket)
{
    printLine(console, std::string("accept ") + address + " sock = " + std::to_string(socket) + "\n");
}

void printLogout(const Console& console, std::int32_t id)
{
    printLine(console, "Socket = " + std::to_string(id) + " がログアウトしました \n");
}

void printSetupFailure(const Console& console, std::uint16_t port, const char* call, int error)
{
    printFailure(console, "ポート " + std::to_string(port) + " で待ち受けできません: ", call, error);
}

void printDatagramPortFailure(const Console& console, std::uint16_t port, const char* call, int error)
{
    printFailure(console, "ポート " + std::to_string(port) + " (UDP) で待ち受けできません。TCP だけで続けます: ", call,
                 error);
}
