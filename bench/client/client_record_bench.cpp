// The cost of one record taken in the client's frame loop under a chat
// flood: the real receive step (TakeWaitingRecords) with the SDL2 kit under a
// private Xvfb, drawing on the back screen as the frame loop does, against a
// loopback peer that writes chat records faster than the client takes them.
// Each pass is a frame without the world: the receive step, then the bottom
// strip and an unpaced present. Prints records taken a second and the wall
// and drawing-thread processor time a record.
//
//   client_record_bench [--records N]

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "client/cclient.h"
#include "client/chat_log.h"
#include "client/kit/kit.h"
#include "client/kit/kit_sdl/kit_state.h"
#include "client/startup.h"
#include "shared/monotonic_clock.h"
#include "shared/player.h"
#include "support/loopback_sockets.h"
#include "support/process_stats.h"
#include "support/xvfb_display.h"

namespace {

// The flooding peer's records as the server relays them, the last one marked
// so that the client's log shows when all have been taken.
std::vector<unsigned char> floodRecords(long records)
{
    std::vector<unsigned char> bytes(static_cast<std::size_t>(records) * RECORD_SIZE);
    for (long i = 0; i < records; ++i) {
        Player record{};
        record.type = MSG_CHAT_TEXT;
        std::strcpy(record.text, i + 1 < records ? "flood" : "end");
        std::memcpy(bytes.data() + static_cast<std::size_t>(i) * RECORD_SIZE, &record, RECORD_SIZE);
    }
    return bytes;
}

bool writeAll(int socket, const std::vector<unsigned char>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = send(socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    long records = 200000;
    if (argc == 3 && std::strcmp(argv[1], "--records") == 0) {
        records = std::strtol(argv[2], nullptr, 10);
    }
    const XvfbDisplay xvfb;
    if (!xvfb.running()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (KitStartUp() != 0) {
        std::fprintf(stderr, "the kit did not start\n");
        return 1;
    }

    const int listener = listenOnLoopback(0, 1);
    CClient connection;
    if (listener < 0 || !connection.Connect("127.0.0.1", localPort(listener))) {
        std::fprintf(stderr, "no loopback connection\n");
        return 1;
    }
    const int peer = accept(listener, nullptr, nullptr);
    AddChatLine("接続しました");
    EnterFrameLoop();

    const std::vector<unsigned char> flood = floodRecords(records);
    bool written = false;
    std::thread writer([&] { written = writeAll(peer, flood); });

    unsigned char ioBuf[RECORD_SIZE] = {};
    long frames = 0;
    bool open = true;
    const std::int64_t wall = monotonicNs();
    const double thread = cpuClockSeconds(CLOCK_THREAD_CPUTIME_ID);
    while (open && std::strcmp(chatLog[CHAT_LOG_LINES - 1], "end") != 0) {
        open = TakeWaitingRecords(connection, ioBuf);
        KitClearTarget(nullptr);
        DrawBottomStrip();
        kit_sdl::ShowCanvas();
        ++frames;
    }
    const double wallSeconds = static_cast<double>(monotonicNs() - wall) / NS_PER_SECOND;
    const double threadSeconds = cpuClockSeconds(CLOCK_THREAD_CPUTIME_ID) - thread;
    writer.join();
    close(peer);
    close(listener);
    if (!open || !written) {
        std::fprintf(stderr, "the connection failed\n");
        return 1;
    }
    std::printf("%ld records in %ld frames, %.3f s\n", records, frames, wallSeconds);
    std::printf("records taken a second: %.0f\n", static_cast<double>(records) / wallSeconds);
    std::printf("a record: %.2f us wall, %.2f us on the drawing thread\n",
                wallSeconds * 1e6 / static_cast<double>(records), threadSeconds * 1e6 / static_cast<double>(records));
    return 0;
}
