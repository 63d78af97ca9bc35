#include "server_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include "support/free_port.h"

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
    return pid > 0 && kill(pid, 0) == 0 && waitpid(pid, nullptr, WNOHANG) == 0;
}

double ServerProcess::cpuSeconds() const
{
    return processCpuSeconds(process->pid());
}

double processCpuSeconds(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(file, line);
    // The command name may hold blanks; the fields after it are plain numbers.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) {
        return 0.0;
    }
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    unsigned long long user = 0;
    unsigned long long system = 0;
    // Fields from the state on: state is field 3, utime 14, stime 15.
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14) {
            user = std::stoull(field);
        } else if (number == 15) {
            system = std::stoull(field);
        }
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long ServerProcess::statusField(const char* name) const
{
    std::ifstream file(procFile("status"));
    std::string line;
    const std::size_t length = std::strlen(name);
    while (std::getline(file, line)) {
        if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == ':') {
            return std::stol(line.substr(length + 1));
        }
    }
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
