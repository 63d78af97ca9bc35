/*
 * Starts the server binary once its port is free, waits for its two-line banner, then reads the
 * server's CPU time and memory by pid. The console, pid and statistics calls use the process
 * created by start.
 */
#include "server_process.h"

#include <signal.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <utility>

#include "support/free_port.h"
#include "support/process_stats.h"

ServerProcess::ServerProcess(std::string path) : path(std::move(path)) {}

bool ServerProcess::start(std::uint16_t port)
{
    if (!waitForFreePort(port)) {
        return false;
    }
    process = std::make_unique<WaystationProcess>(path.c_str(), ServerInput::DevNull);
    // The banner is two lines; the sockets are bound before it is printed.
    return process->started() && process->waitForLines(2);
}

void ServerProcess::drainConsole()
{
    process->console();
}

std::string ServerProcess::procFile(const char* name) const
{
    return "/proc/" + std::to_string(process->pid()) + "/" + name;
}

bool ServerProcess::alive() const
{
    const pid_t pid = process ? process->pid() : -1;
    // kill with signal 0 checks that the pid exists. waitpid with WNOHANG returns 0 only while the
    // child is still running, and reaps it if it has exited.
    return pid > 0 && kill(pid, 0) == 0 && waitpid(pid, nullptr, WNOHANG) == 0;
}

double ServerProcess::cpuSeconds() const
{
    return processCpuSeconds(process->pid());
}

long ServerProcess::statusField(const char* name) const
{
    std::ifstream file(procFile("status"));
    std::string line;
    const std::size_t length = std::strlen(name);
    while (std::getline(file, line)) {
        // Requires a colon right after the name, so that a longer field sharing the same prefix
        // does not match. stol skips the spaces and stops at the kB unit.
        if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == ':') {
            return std::stol(line.substr(length + 1));
        }
    }
    // Returns 0 when the field is missing or the status file cannot be read.
    return 0;
}

long ServerProcess::peakResidentKb() const
{
    return statusField("VmHWM");
}

long ServerProcess::residentKb() const
{
    return statusField("VmRSS");
}
