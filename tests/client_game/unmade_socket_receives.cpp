#include "unmade_socket_receives.h"

#include <sys/socket.h>
#include <sys/types.h>

namespace {

int receives = 0;

}  // namespace

int unmadeSocketReceives()
{
    return receives;
}

// The linker's names for the wrapped call and the system's own.
extern "C" ssize_t __real_recv(int socket, void* buffer, size_t length, int flags);

extern "C" ssize_t __wrap_recv(int socket, void* buffer, size_t length, int flags)
{
    if (socket == -1) {
        ++receives;
    }
    return __real_recv(socket, buffer, length, flags);
}
