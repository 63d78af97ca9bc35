/*
 * Spawns the server with a fixed environment, with its standard output on a pipe and, when asked,
 * its standard error on another, and collects what they print. console and errors drain the
 * non-blocking read ends into strings that only grow. waitUntil polls the console until a
 * condition on the whole text holds. waitForExit reaps the process, and the destructor kills and
 * reaps any process still left.
 */
#include "support/waystation_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/waiting.h"

namespace {

// A pipe whose reading end the test keeps, non-blocking; false when none could be made.
bool makePipe(int (&ends)[2])
{
    if (pipe(ends) != 0) {
        return false;
    }
    // Non-blocking, so readAll stops once the pipe is empty instead of waiting for more output.
    fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    return true;
}

void readAll(int fd, std::string& into)
{
    char bytes[4096];
    ssize_t got;
    while ((got = read(fd, bytes, sizeof bytes)) > 0) {
        into.append(bytes, static_cast<std::size_t>(got));
    }
}

}  // namespace

WaystationProcess::WaystationProcess(const char* path, ServerInput input, DescriptorLimit limit, ServerErrors errors)
{
    int output[2];
    int errorOutput[2] = {-1, -1};
    if (!makePipe(output)) {
        return;
    }
    output_ = output[0];
    if (errors == ServerErrors::Captured) {
        if (!makePipe(errorOutput)) {
            close(output[1]);
            return;
        }
        errorOutput_ = errorOutput[0];
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input == ServerInput::Closed) {
        posix_spawn_file_actions_addclose(&actions, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    // Both pipe ends are closed in the child after the dup2, so only its descriptor 1 holds the
    // write end.
    posix_spawn_file_actions_addclose(&actions, output[0]);
    posix_spawn_file_actions_addclose(&actions, output[1]);
    if (errorOutput[1] >= 0) {
        posix_spawn_file_actions_adddup2(&actions, errorOutput[1], 2);
        posix_spawn_file_actions_addclose(&actions, errorOutput[0]);
        posix_spawn_file_actions_addclose(&actions, errorOutput[1]);
    }
    // util-linux's prlimit sets the limits on itself and then becomes the
    // server, so the server starts with them and keeps the pid.
    std::vector<std::string> words;
    if (limit.hard > 0) {
        // With the limit {1024, 4096} the words become /usr/bin/prlimit --nofile=1024:4096 --
        // path.
        words = {"/usr/bin/prlimit", "--nofile=" + std::to_string(limit.soft) + ":" + std::to_string(limit.hard), "--"};
    }
    words.push_back(path);
    std::vector<char*> arguments;
    for (std::string& word : words) {
        arguments.push_back(word.data());
    }
    arguments.push_back(nullptr);
    char locale[] = "LC_ALL=C.UTF-8";
    char* environment[] = {locale, nullptr};
    // The environment holds LC_ALL alone, and posix_spawn uses arguments[0] as given, without a
    // PATH search.
    if (posix_spawn(&pid_, arguments[0], &actions, nullptr, arguments.data(), environment) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write ends so that the read ends see end of file once the server
    // exits.
    close(output[1]);
    if (errorOutput[1] >= 0) {
        close(errorOutput[1]);
    }
}

WaystationProcess::~WaystationProcess()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (const int fd : {output_, errorOutput_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

const std::string& WaystationProcess::console()
{
    readAll(output_, printed_);
    return printed_;
}

const std::string& WaystationProcess::errors()
{
    if (errorOutput_ >= 0) {
        readAll(errorOutput_, errors_);
    }
    return errors_;
}

template <typename Seen>
bool WaystationProcess::waitUntil(Seen seen)
{
    // 100 rounds of up to 50 ms each make about five seconds at most, and poll returns early when
    // output arrives.
    for (int waits = 0; waits < 100; ++waits) {
        if (seen(console())) {
            return true;
        }
        pollfd readable{output_, POLLIN, 0};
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
        // Counts every newline printed so far, so a count of 3 holds once three whole lines have
        // come.
        return static_cast<std::size_t>(std::count(printed.begin(), printed.end(), '\n')) >= count;
    });
}

std::optional<int> WaystationProcess::waitForExit()
{
    int status = 0;
    if (pid_ <= 0 || !eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, 5)) {
        return std::nullopt;
    }
    // The child has been reaped, so pid_ is cleared and the destructor sends no kill to a pid that
    // may be reused.
    pid_ = -1;
    return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
}
