/*
 * Starts Xvfb as a child process with -displayfd, learns the display number it chose through a
 * pipe and puts it in DISPLAY; the destructor stops and reaps the child. A failed pipe, fork or
 * exec, or no number within the wait limit, leaves the name empty so running() is false.
 */
#include "support/xvfb_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "support/wait_limits.h"

namespace {

// Reads the display number that Xvfb writes once it accepts connections.
std::string ReadDisplayNumber(int fd)
{
    std::string number;
    for (;;) {
        // Each byte gets its own wait of WINDOW_WAIT_SECONDS; a timeout, an error or end of file
        // gives an empty number.
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(WINDOW_WAIT_SECONDS * 1000)) <= 0) {
            return {};
        }
        char c = 0;
        if (read(fd, &c, 1) != 1) {
            return {};
        }
        if (c == '\n') {
            return number;
        }
        number += c;
    }
}

}  // namespace

XvfbDisplay::XvfbDisplay(const std::string& screen)
{
    int fds[2];
    if (pipe(fds) != 0) {
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's write end closed, a child that exits before writing ends the read with end
    // of file rather than a timeout.
    close(fds[1]);
    if (pid_ > 0) {
        const std::string number = ReadDisplayNumber(fds[0]);
        if (!number.empty()) {
            name_ = ":" + number;
            setenv("DISPLAY", name_.c_str(), 1);
        }
    }
    close(fds[0]);
}

XvfbDisplay::~XvfbDisplay()
{
    if (pid_ > 0) {
        // The server is stopped and reaped before the object is gone.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}
