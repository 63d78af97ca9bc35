#pragma once

// Holds the presents to 60 a second: vsync where the renderer has it, and an
// absolute deadline on the performance counter otherwise.

#include <cstdint>

namespace kit_sdl {

class FramePacer {
public:
    // vsync: the renderer's present already waits for the display.
    void setVsync(bool vsync) { vsync_ = vsync; }
    bool vsync() const { return vsync_; }

    // Called right after a present; returns once the next frame may begin.
    void waitForNextFrame();

private:
    bool vsync_ = false;
    bool anchored_ = false;
    std::uint64_t next_ = 0;
};

extern FramePacer framePacer;

}  // namespace kit_sdl
