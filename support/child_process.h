#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/wait_limits.h"

// What to start: the program (looked up on PATH when it has no slash) and its
// arguments, variables set on top of this process's environment, the working
// directory, and files for standard output and error (empty: /dev/null).
struct Launch {
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;
    std::string workingDirectory;
    std::string outputFile;
    std::string errorFile;
};

// A started program, killed and reaped when the object goes if it still runs,
// and killed as well when the test process ends first. It inherits the
// descriptors that are not closed on exec.
class ChildProcess {
public:
    explicit ChildProcess(const Launch& launch);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // True until it has exited.
    bool running();

    // Its exit code once it has exited within the time; 128 plus the signal
    // when a signal ended it.
    std::optional<int> waitForExit(double seconds);

    void signal(int number);

private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
};

// Runs a program to its end; its exit code, or -1 when it did not end within the time.
int runToEnd(const Launch& launch, double seconds = EXIT_WAIT_SECONDS);

// The whole content of a file; empty when it cannot be read.
std::string readFile(const std::string& path);
