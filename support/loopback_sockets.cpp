#include "support/loopback_sockets.h"

#include <sys/socket.h>
#include <unistd.h>

sockaddr_in loopbackAddress(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // htonl puts the loopback address in network byte order as htons does the port; port 0 lets
    // the kernel pick one, which localPort then reads.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int listenOnLoopback(std::uint16_t port, int backlog)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0) {
        return -1;
    }
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = loopbackAddress(port);
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, backlog) != 0) {
        close(listener);
        return -1;
    }
    return listener;
}

int udpOnLoopback(std::uint16_t port)
{
    const int udp = socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in address = loopbackAddress(port);
    // A failed socket() skips the bind and returns its -1 unchanged.
    if (udp >= 0 && bind(udp, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(udp);
        return -1;
    }
    return udp;
}

std::uint16_t localPort(int socket)
{
    sockaddr_in local{};
    socklen_t size = sizeof local;
    getsockname(socket, reinterpret_cast<sockaddr*>(&local), &size);
    // When getsockname fails, local stays zeroed and 0 is returned.
    return ntohs(local.sin_port);
}
