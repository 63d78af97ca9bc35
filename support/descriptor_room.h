#pragma once

// Lowers this process's soft limit on open files so that only a given number
// of descriptors can still be opened, for tests of what a program does when a
// socket cannot be made. The limit comes back when the object goes.

#include <sys/resource.h>

class DescriptorRoom {
public:
    // Room for `count` more descriptors: the next one after them fails with EMFILE.
    explicit DescriptorRoom(int count);
    ~DescriptorRoom();
    DescriptorRoom(const DescriptorRoom&) = delete;
    DescriptorRoom& operator=(const DescriptorRoom&) = delete;

    // False when the limit could not be lowered.
    bool set() const { return set_; }

    // Gives the limit back before the object goes.
    void restore();

private:
    rlimit saved_{};
    bool set_ = false;
};
