#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

// Where the server's console lines go, and whether its CP932 text must be
// turned into UTF-8 on the way.
struct Console {
    std::FILE* out = stdout;
    bool utf8 = true;
};

// Standard output in the console's encoding: CP932 when the locale's codeset
// is Shift-JIS or CP932, UTF-8 otherwise.
Console stdoutConsole();

// True for the names a locale may give the Shift-JIS or CP932 codeset.
bool isCp932Codeset(std::string_view codeset);

// Each line is flushed at once, so that a pipe or a file sees it immediately.
void printBanner(const Console& console);
void printAccept(const Console& console, const char* address, int socket);
void printLogout(const Console& console, std::int32_t id);

// The one line of a server that cannot listen on its port: the port, the
// call that failed and the system's reason for it.
void printSetupFailure(const Console& console, std::uint16_t port, const char* call, int error);

// The one line of a server whose datagram port could not be taken, which
// runs on with its TCP port alone.
void printDatagramPortFailure(const Console& console, std::uint16_t port, const char* call, int error);
