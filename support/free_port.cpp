/*
 * Probes a TCP port by trying to bind a throwaway socket to it, and polls that probe until the
 * bind succeeds.
 */
#include "support/free_port.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/wait_limits.h"
#include "support/waiting.h"

bool portIsFree(std::uint16_t port)
{
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    // SO_REUSEADDR lets the bind pass over connections left in TIME_WAIT, so a socket still bound
    // to the port is what makes it busy.
    setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    const bool free = bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return free;
}

bool waitForFreePort(std::uint16_t port)
{
    return eventually([port] { return portIsFree(port); }, PORT_WAIT_SECONDS, 0.2);
}
