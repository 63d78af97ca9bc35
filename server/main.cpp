#include <fcntl.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "server/console.h"
#include "server/server_cycle.h"
#include "server/world_rules.h"

namespace {

// Opens /dev/null on any of descriptors 0 to 2 that is closed, so that no
// socket takes one of them: a connection never gets id 0, and console lines
// never land in a socket.
void openStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1) {
            // The lower descriptors are open, so this takes fd itself.
            open("/dev/null", O_RDWR);
        }
    }
}

// A login's soft limit on descriptors (often 1024) would cap the players
// far below what the hard limit allows; the server sets no cap of its own.
void raiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

int main()
{
    openStandardDescriptors();
    raiseDescriptorLimit();
    ServerState state;
    state.clock = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
    state.console = stdoutConsole();
    const CServer::SetupReport setup = state.server.Init(SERVER_PORT);
    const Console errors{stderr, state.console.utf8};
    if (setup.fatal) {
        printSetupFailure(errors, SERVER_PORT, setup.fatal->call, setup.fatal->error);
        return 1;
    }
    if (setup.datagramPort) {
        printDatagramPortFailure(errors, SERVER_PORT, setup.datagramPort->call, setup.datagramPort->error);
    }
    state.udpSock = state.server.udpSock;
    printBanner(state.console);
    state.lastNpcTick = 0;
    std::srand(static_cast<unsigned>(state.clock()));
    placeNpcs(state.npcs);
    for (;;) {
        if (!RunCycle(state)) {
            WaitForWork(state);
        }
    }
}
