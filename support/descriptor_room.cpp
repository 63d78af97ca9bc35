#include "support/descriptor_room.h"

#include <fcntl.h>

DescriptorRoom::DescriptorRoom(int count)
{
    if (count < 0 || getrlimit(RLIMIT_NOFILE, &saved_) != 0) {
        return;
    }
    // A new descriptor takes the lowest free number, so the limit goes just
    // past the free numbers that the count may use: the one after them would
    // be the limit itself.
    int freeSeen = 0;
    rlim_t limit = 0;
    for (;; ++limit) {
        if (fcntl(static_cast<int>(limit), F_GETFD) == -1) {
            if (freeSeen == count) {
                break;
            }
            ++freeSeen;
        }
    }
    rlimit lowered = saved_;
    lowered.rlim_cur = limit;
    set_ = limit <= saved_.rlim_cur && setrlimit(RLIMIT_NOFILE, &lowered) == 0;
}

DescriptorRoom::~DescriptorRoom()
{
    restore();
}

void DescriptorRoom::restore()
{
    if (set_) {
        setrlimit(RLIMIT_NOFILE, &saved_);
        set_ = false;
    }
}
