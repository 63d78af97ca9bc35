#pragma once

// The real waystation binary, started with LC_ALL=C.UTF-8 so that its console
// is UTF-8, and standard output on a pipe that the test reads; killed at the end.

#include <sys/resource.h>
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

enum class ServerInput { DevNull, Closed };

// Standard error is the test's own, where a sanitizer's report shows, unless
// the test reads it.
enum class ServerErrors { Inherited, Captured };

// The descriptor limits the server starts with; 0 for both keeps the test's own.
struct DescriptorLimit {
    rlim_t soft = 0;
    rlim_t hard = 0;
};

class WaystationProcess {
public:
    WaystationProcess(const char* path, ServerInput input, DescriptorLimit limit = {},
                      ServerErrors errors = ServerErrors::Inherited);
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

    // Everything written to a captured standard error so far, read without waiting.
    const std::string& errors();

    // The exit status once the server has ended by itself, waiting a few
    // seconds at most; nullopt when it is still running or a signal ended it.
    std::optional<int> waitForExit();

private:
    template <typename Seen>
    bool waitUntil(Seen seen);

    pid_t pid_ = -1;
    int output_ = -1;
    int errorOutput_ = -1;
    std::string printed_;
    std::string errors_;
};
