// The real client under load: the real waystation on 127.0.0.1:9850, the
// real wayfarer in a private Xvfb with the address typed in through xdotool,
// and simulated players from the server benchmark. Two scenarios, each on a
// fresh server: walkers stepping, chatting and attacking as players do, and
// one peer flooding chat as fast as the server takes it. For each it prints
// the records that reached the client and that the client read a second, the
// frames it showed a second, its processor time a frame, the most bytes ever
// queued toward it in the kernel (the server's send queue plus the client's
// receive queue, sampled every 0.1 s with ss) and whether it stayed connected.
//
//   client_load_bench [--walkers N] [--seconds S]

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "bench/client/link_queues.h"
#include "bench/server/load_run.h"
#include "bench/server/server_process.h"
#include "shared/monotonic_clock.h"
#include "support/game.h"
#include "support/process_stats.h"

namespace {

constexpr double SAMPLE_SECONDS = 0.1;
// The pass mark for the bytes queued toward the client in the kernel. A
// client that keeps up takes everything waiting every frame, so about a
// frame's arrivals queue: some 2 KiB for a chat flood at the server's limit
// of 1,000 records a second, less for the walkers. 64 KiB is half a second of
// that flood and one whole read of the client's receive buffer: a client past
// it has fallen behind by many frames, long before the server's 1 MiB backlog
// drops it.
constexpr std::uint64_t QUEUE_LIMIT = 64 * 1024;

struct Options {
    std::size_t walkers = 40;
    double seconds = 30.0;
};

// A 64-bit counter in a file that the client's preloaded present counter adds to.
class FrameCounter {
public:
    FrameCounter()
    {
        char pattern[] = "/tmp/wayfarer-frames-XXXXXX";
        const int file = mkstemp(pattern);
        if (file < 0) {
            return;
        }
        path_ = pattern;
        if (ftruncate(file, sizeof(std::uint64_t)) == 0) {
            void* mapped = mmap(nullptr, sizeof(std::uint64_t), PROT_READ, MAP_SHARED, file, 0);
            count_ = mapped == MAP_FAILED ? nullptr : static_cast<const std::uint64_t*>(mapped);
        }
        close(file);
    }

    ~FrameCounter()
    {
        if (count_ != nullptr) {
            munmap(const_cast<std::uint64_t*>(count_), sizeof(std::uint64_t));
        }
        if (!path_.empty()) {
            unlink(path_.c_str());
        }
    }

    FrameCounter(const FrameCounter&) = delete;
    FrameCounter& operator=(const FrameCounter&) = delete;

    const std::string& path() const { return path_; }
    std::uint64_t frames() const { return count_ != nullptr ? __atomic_load_n(count_, __ATOMIC_RELAXED) : 0; }

private:
    std::string path_;
    const std::uint64_t* count_ = nullptr;
};

struct Result {
    std::string name;
    std::string failure;  // why the scenario could not be measured
    double seconds = 0;
    double arrivedPerSecond = 0;
    double readPerSecond = 0;
    double framesPerSecond = 0;
    double cpuMsPerFrame = 0;
    std::uint64_t maxQueued = 0;
    bool connected = false;
};

// The client joined and its connection found, the load running meanwhile.
std::optional<std::uint16_t> join(GameClient& client, LoadRun& load)
{
    if (!client.enterAddress("127.0.0.1", 3)) {
        return std::nullopt;
    }
    for (int tries = 0; tries < 100; ++tries) {
        load.run(SAMPLE_SECONDS, false);
        if (const std::optional<std::uint16_t> port = clientPortOf(client.process().pid())) {
            return port;
        }
    }
    return std::nullopt;
}

void measure(Result& result, GameClient& client, const FrameCounter& frames, LoadRun& load, std::uint16_t port,
             bool walking, double seconds)
{
    const pid_t pid = client.process().pid();
    const std::optional<LinkQueues> first = sampleLink(port);
    if (!first) {
        result.failure = "the client's connection is gone";
        return;
    }
    const std::int64_t start = monotonicNs();
    const std::uint64_t framesBefore = frames.frames();
    const double cpuBefore = processCpuSeconds(pid);
    LinkQueues last = *first;
    result.connected = true;
    result.maxQueued = first->queued();
    while (static_cast<double>(monotonicNs() - start) / NS_PER_SECOND < seconds) {
        load.run(SAMPLE_SECONDS, walking);
        const std::optional<LinkQueues> sample = sampleLink(port);
        if (!sample) {
            result.connected = false;
            break;
        }
        last = *sample;
        result.maxQueued = std::max(result.maxQueued, sample->queued());
    }
    result.seconds = static_cast<double>(monotonicNs() - start) / NS_PER_SECOND;
    const double shown = static_cast<double>(frames.frames() - framesBefore);
    result.arrivedPerSecond =
        static_cast<double>(last.clientBytesReceived - first->clientBytesReceived) / RECORD_SIZE / result.seconds;
    result.readPerSecond =
        static_cast<double>(last.clientBytesRead() - first->clientBytesRead()) / RECORD_SIZE / result.seconds;
    result.framesPerSecond = shown / result.seconds;
    result.cpuMsPerFrame = shown > 0 ? (processCpuSeconds(pid) - cpuBefore) * 1000 / shown : 0;
}

// A fresh server and client; prepare sets up the load before the client
// joins and starts after it has joined, then the load runs for the time.
Result scenario(const std::string& name, const Options& options, std::size_t walkers, bool walking,
                const std::function<bool(LoadRun&)>& prepare, const std::function<bool(LoadRun&)>& start)
{
    Result result;
    result.name = name;
    ServerProcess server(WAYSTATION_PATH);
    if (!server.start(SERVER_PORT)) {
        result.failure = "the server did not start";
        return result;
    }
    const FrameCounter frames;
    GameClient client(true, {{"LD_PRELOAD", PRESENT_COUNTER_PATH}, {"WAYS_PRESENT_COUNTER", frames.path()}});
    if (!client.started()) {
        result.failure = "the client did not start";
        return result;
    }
    LoadRun load(server, SERVER_PORT, walkers, 4321);
    if (!prepare(load)) {
        result.failure = "the simulated players did not log in";
        return result;
    }
    const std::optional<std::uint16_t> port = join(client, load);
    if (!port) {
        result.failure = "the client did not connect";
        return result;
    }
    if (!start(load)) {
        result.failure = "the load did not start";
        return result;
    }
    measure(result, client, frames, load, *port, walking, options.seconds);
    return result;
}

void print(const Result& result)
{
    if (!result.failure.empty()) {
        std::printf("%-10s %s\n", result.name.c_str(), result.failure.c_str());
        return;
    }
    std::printf("%-10s %7.1f %10.0f %10.0f %9.1f %10.2f %12.1f  %s\n", result.name.c_str(), result.seconds,
                result.arrivedPerSecond, result.readPerSecond, result.framesPerSecond, result.cpuMsPerFrame,
                static_cast<double>(result.maxQueued) / 1024, result.connected ? "yes" : "DROPPED");
}

bool passed(const Result& result)
{
    return result.failure.empty() && result.connected && result.maxQueued < QUEUE_LIMIT;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--walkers") == 0) {
            options.walkers = std::strtoul(argv[i + 1], nullptr, 10);
        } else if (std::strcmp(argv[i], "--seconds") == 0) {
            options.seconds = std::strtod(argv[i + 1], nullptr);
        }
    }
    std::printf("%-10s %7s %10s %10s %9s %10s %12s  %s\n", "scenario", "seconds", "arrived/s", "read/s", "frames/s",
                "CPU ms/fr", "max queued", "connected");
    std::printf("%-10s %7s %10s %10s %9s %10s %12s\n", "", "", "records", "records", "", "", "KiB");

    const Result walkers = scenario(
        std::to_string(options.walkers) + " walkers", options, options.walkers, true,
        [](LoadRun& load) { return load.connectWalkers(60.0); },
        [&](LoadRun& load) {
            // Every walker has seen the client log in.
            load.run(10.0, false, [&] { return load.everyoneKnowsEveryone(1); });
            return load.everyoneKnowsEveryone(1);
        });
    print(walkers);
    const Result flood = scenario(
        "chat flood", options, 0, false, [](LoadRun&) { return true; },
        [](LoadRun& load) { return load.addFlooder(10.0); });
    print(flood);
    return passed(walkers) && passed(flood) ? 0 : 1;
}
