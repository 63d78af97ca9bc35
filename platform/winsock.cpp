/*
 * Maps the Windows socket calls onto POSIX: start-up and cleanup do next to nothing, closing is
 * close, FIONBIO flips O_NONBLOCK through fcntl, and would-block errno values become
 * WSAEWOULDBLOCK.
 */
#include "platform/winsock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

int WSAStartup(std::uint16_t versionRequested, WSADATA* data)
{
    std::signal(SIGPIPE, SIG_IGN);
    if (data != nullptr) {
        data->wVersion = versionRequested;
        data->wHighVersion = versionRequested;
    }
    return 0;
}

int WSACleanup()
{
    return 0;
}

int closesocket(SOCKET s)
{
    return close(s);
}

int ioctlsocket(SOCKET s, long command, unsigned long* argument)
{
    if (command != static_cast<long>(FIONBIO) || argument == nullptr) {
        errno = EINVAL;
        return SOCKET_ERROR;
    }
    const int flags = fcntl(s, F_GETFL, 0);
    if (flags == -1) {
        return SOCKET_ERROR;
    }
    // Only the O_NONBLOCK bit changes; the other file status flags read just before are kept.
    const int wanted = *argument != 0 ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
    return fcntl(s, F_SETFL, wanted) == -1 ? SOCKET_ERROR : 0;
}

int WSAGetLastError()
{
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
        return WSAEWOULDBLOCK;
    }
    return errno;
}
