#pragma once

// A private X server for a test or benchmark: Xvfb with one screen of the
// given size on a display number that it picks itself, with DISPLAY set to it
// while it runs. Stopped when the object goes.

#include <sys/types.h>

#include <string>

class XvfbDisplay {
public:
    explicit XvfbDisplay(const std::string& screen = "1024x768x24");
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool running() const { return pid_ > 0 && !name_.empty(); }
    const std::string& name() const { return name_; }  // such as ":3"

private:
    pid_t pid_ = -1;
    std::string name_;
};
