#pragma once

// The slice of Windows Sockets that both programs use, over POSIX sockets.
// The BSD calls (socket, bind, listen, accept, connect, recv, send, sendto,
// setsockopt, inet_addr, inet_ntoa, htons, htonl) come straight from the POSIX headers;
// this layer adds the Windows-only names with the same contracts, so that a
// Windows build could include the real Winsock header in its place.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstdint>

using SOCKET = int;

constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;
constexpr int WSAEWOULDBLOCK = 10035;

struct WSADATA {
    std::uint16_t wVersion;
    std::uint16_t wHighVersion;
};

// Starts the socket library. On POSIX there is nothing to start, but a send
// to a peer that has gone must fail rather than end the process, so this
// makes SIGPIPE ignored. Returns 0.
int WSAStartup(std::uint16_t versionRequested, WSADATA* data);

// Releases the socket library: nothing to do on POSIX. Returns 0.
int WSACleanup();

int closesocket(SOCKET s);

// FIONBIO with a nonzero *argument makes the socket non-blocking, with 0 blocking.
int ioctlsocket(SOCKET s, long command, unsigned long* argument);

// The last socket error of this thread: WSAEWOULDBLOCK for a call that would
// block, otherwise the platform's error number.
int WSAGetLastError();
