#include "live_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool portIsFree()
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    const int reuse = 1;
    setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(LIVE_PORT);
    const bool free = bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return free;
}

}  // namespace

LiveServer::~LiveServer()
{
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (output >= 0) {
        close(output);
    }
}

bool LiveServer::start()
{
    // Another program may hold the port for a while.
    for (int tries = 0; !portIsFree(); ++tries) {
        if (tries == 300) {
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
    char program[] = WAYSTATION_PATH;
    char* arguments[] = {program, nullptr};
    char locale[] = "LC_ALL=C.UTF-8";
    char* environment[] = {locale, nullptr};
    const bool spawned = posix_spawn(&pid, program, &actions, nullptr, arguments, environment) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    output = ends[0];
    if (!spawned) {
        pid = -1;
        return false;
    }
    fcntl(output, F_SETFL, fcntl(output, F_GETFL) | O_NONBLOCK);
    // The banner is two lines, printed once both sockets are bound.
    for (int waits = 0; waits < 100; ++waits) {
        std::size_t lines = 0;
        for (const char c : console()) {
            lines += c == '\n' ? 1 : 0;
        }
        if (lines >= 2) {
            return true;
        }
        pollfd readable{output, POLLIN, 0};
        poll(&readable, 1, 50);
    }
    return false;
}

const std::string& LiveServer::console()
{
    char bytes[4096];
    ssize_t got;
    while ((got = read(output, bytes, sizeof bytes)) > 0) {
        printed.append(bytes, static_cast<std::size_t>(got));
    }
    return printed;
}
