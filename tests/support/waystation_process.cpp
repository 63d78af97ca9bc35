/*
 * Runs the waystation binary under posix_spawn with standard input closed or on /dev/null and
 * standard output on a pipe, and with LC_ALL=C.UTF-8 as its only environment variable. console
 * drains whatever the pipe holds into printed_. waitUntil checks that text up to 100 times,
 * polling 50 ms between tries, so the wait methods give up after about five seconds. The
 * destructor kills and reaps the child.
 */
#include "tests/support/waystation_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

WaystationProcess::WaystationProcess(const char* path, ServerInput input)
{
    int ends[2];
    if (pipe(ends) != 0) {
        // With no pipe, pid_ and output_ stay -1, so started() is false and the destructor does
        // nothing.
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input == ServerInput::Closed) {
        posix_spawn_file_actions_addclose(&actions, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    // Once dup2 has made descriptor 1 the write end, the child drops both original ends.
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    std::string program = path;
    char* arguments[] = {program.data(), nullptr};
    char locale[] = "LC_ALL=C.UTF-8";
    char* environment[] = {locale, nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, arguments, environment) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // Without this close the parent would hold a write end, and read would never see end of file
    // after the child exits.
    close(ends[1]);
    output_ = ends[0];
    // Non-blocking, so the read loop in console stops with nothing pending instead of waiting.
    fcntl(output_, F_SETFL, fcntl(output_, F_GETFL) | O_NONBLOCK);
}

WaystationProcess::~WaystationProcess()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) {
        close(output_);
    }
}

const std::string& WaystationProcess::console()
{
    char bytes[4096];
    ssize_t got;
    while ((got = read(output_, bytes, sizeof bytes)) > 0) {
        printed_.append(bytes, static_cast<std::size_t>(got));
    }
    return printed_;
}

template <typename Seen>
bool WaystationProcess::waitUntil(Seen seen)
{
    for (int waits = 0; waits < 100; ++waits) {
        if (seen(console())) {
            return true;
        }
        pollfd readable{output_, POLLIN, 0};
        // The result is ignored: poll only paces the loop, returning early once output arrives.
        poll(&readable, 1, 50);
    }
    return false;
}

bool WaystationProcess::waitForConsole(const std::string& text)
{
    return waitUntil([&](const std::string& printed) { return printed.find(text) != std::string::npos; });
}

bool WaystationProcess::waitForLines(std::size_t count)
{
    return waitUntil([&](const std::string& printed) {
        return static_cast<std::size_t>(std::count(printed.begin(), printed.end(), '\n')) >= count;
    });
}
