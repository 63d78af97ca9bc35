#include "client/kit/kit_sdl/frame_pacer.h"

#include <SDL.h>
#include <time.h>

#include <cerrno>

namespace kit_sdl {

FramePacer framePacer;

namespace {

constexpr std::uint64_t FRAMES_PER_SECOND = 60;
// Behind by more than this many frames, the deadline starts afresh instead
// of letting the loop run fast to catch up.
constexpr std::uint64_t MAX_FRAMES_BEHIND = 3;

std::uint64_t FramePeriod()
{
    return SDL_GetPerformanceFrequency() / FRAMES_PER_SECOND;
}

// Sleeps the whole way: waking a few tens of microseconds late costs nothing,
// since the next deadline is counted from this one, whereas spinning out the
// last part of the wait cost more than half a millisecond of processor a frame.
void SleepUntil(std::uint64_t deadline)
{
    const std::uint64_t now = SDL_GetPerformanceCounter();
    if (now >= deadline) {
        return;
    }
    const std::uint64_t remainingNs = (deadline - now) * 1000000000 / SDL_GetPerformanceFrequency();
    timespec pause{static_cast<time_t>(remainingNs / 1000000000), static_cast<long>(remainingNs % 1000000000)};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

}  // namespace

void FramePacer::waitForNextFrame()
{
    const std::uint64_t period = FramePeriod();
    const std::uint64_t now = SDL_GetPerformanceCounter();
    if (!anchored_ || now > next_ + MAX_FRAMES_BEHIND * period) {
        anchored_ = true;
        next_ = now + period;
        return;
    }
    // With vsync the present itself has waited; only a display faster than
    // 60 Hz returns well before the deadline and needs the timed wait.
    const bool early = vsync_ ? now + period / 4 < next_ : now < next_;
    if (early) {
        SleepUntil(next_);
    }
    next_ += period;
}

}  // namespace kit_sdl
