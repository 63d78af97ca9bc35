#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "support/waystation_process.h"

// The real waystation binary, started fresh for a scenario with its console
// on a pipe, and killed at the end. Reads what the kernel counts for it.
class ServerProcess {
public:
    explicit ServerProcess(std::string path);

    // Waits until port is free, starts the server and waits for its banner.
    bool start(std::uint16_t port);

    // Reads whatever the console has printed, so the server never blocks on it.
    void drainConsole();
    int consoleFd() const { return process->consoleFd(); }

    bool alive() const;

    // User plus system time the process has used so far, in seconds.
    double cpuSeconds() const;
    // Peak and current resident memory, in KiB.
    long peakResidentKb() const;
    long residentKb() const;

private:
    long statusField(const char* name) const;
    std::string procFile(const char* name) const;

    std::string path;
    std::unique_ptr<WaystationProcess> process;
};
