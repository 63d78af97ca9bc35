#include "live_server.h"

#include "support/free_port.h"

bool LiveServer::start(DescriptorLimit limit)
{
    // Another program may hold the port for a while.
    if (!waitForFreePort(SERVER_PORT)) {
        return false;
    }
    process = std::make_unique<WaystationProcess>(WAYSTATION_PATH, ServerInput::DevNull, limit);
    // The banner is two lines, printed once both sockets are bound.
    return process->started() && process->waitForLines(2);
}
