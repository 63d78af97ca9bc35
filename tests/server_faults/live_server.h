#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "shared/player.h"
#include "support/waystation_process.h"

// The real waystation binary on its fixed port, with its console on a pipe;
// killed at the end.
class LiveServer {
public:
    // Waits until the port is free, starts the server and waits for its banner.
    bool start(DescriptorLimit limit = {});

    pid_t pid() const { return process->pid(); }

    // Everything the console has printed so far.
    const std::string& console() { return process->console(); }

private:
    std::unique_ptr<WaystationProcess> process;
};
