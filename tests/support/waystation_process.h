#pragma once

// The real waystation binary, started with LC_ALL=C.UTF-8 so that its console
// is UTF-8, and standard output on a pipe that the test reads; killed at the end.

#include <sys/types.h>

#include <cstddef>
#include <string>

enum class ServerInput { DevNull, Closed };

class WaystationProcess {
public:
    WaystationProcess(const char* path, ServerInput input);
    ~WaystationProcess();
    WaystationProcess(const WaystationProcess&) = delete;
    WaystationProcess& operator=(const WaystationProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    int consoleFd() const { return output_; }

    // Everything the console has printed so far, read without waiting.
    const std::string& console();

    // Read the console until it holds the text, or that many lines, waiting
    // a few seconds at most.
    bool waitForConsole(const std::string& text);
    bool waitForLines(std::size_t count);

private:
    template <typename Seen>
    bool waitUntil(Seen seen);

    pid_t pid_ = -1;
    int output_ = -1;
    std::string printed_;
};
