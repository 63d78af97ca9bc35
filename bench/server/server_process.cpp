#include "server_process.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

bool portIsFree(std::uint16_t port)
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    const int reuse = 1;
    setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    const bool free = bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return free;
}

}  // namespace

ServerProcess::ServerProcess(std::string path) : path(std::move(path)) {}

ServerProcess::~ServerProcess()
{
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (console >= 0) {
        close(console);
    }
}

bool ServerProcess::start(std::uint16_t port)
{
    for (int tries = 0; !portIsFree(port); ++tries) {
        if (tries == 300) {
            std::fprintf(stderr, "port %u stays taken\n", port);
            return false;
        }
        usleep(200000);
    }
    int ends[2];
    if (pipe(ends) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    std::string program = path;
    char* arguments[] = {program.data(), nullptr};
    char locale[] = "LC_ALL=C.UTF-8";
    char* environment[] = {locale, nullptr};
    const bool spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments, environment) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    console = ends[0];
    if (!spawned) {
        pid = -1;
        return false;
    }
    // The banner is two lines; the sockets are bound before it is printed.
    for (int waits = 0; waits < 100; ++waits) {
        pollfd readable{console, POLLIN, 0};
        poll(&readable, 1, 50);
        char bytes[512];
        const ssize_t got = readable.revents != 0 ? read(console, bytes, sizeof bytes) : 0;
        if (got > 0) {
            printed.append(bytes, static_cast<std::size_t>(got));
        }
        std::size_t lines = 0;
        for (const char c : printed) {
            lines += c == '\n' ? 1 : 0;
        }
        if (lines >= 2) {
            fcntl(console, F_SETFL, fcntl(console, F_GETFL) | O_NONBLOCK);
            return true;
        }
    }
    return false;
}

void ServerProcess::drainConsole()
{
    char bytes[4096];
    while (read(console, bytes, sizeof bytes) > 0) {
    }
}

bool ServerProcess::alive() const
{
    return pid > 0 && kill(pid, 0) == 0 && waitpid(pid, nullptr, WNOHANG) == 0;
}

double ServerProcess::cpuSeconds() const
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
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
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
