#pragma once

// What the kernel counts for a process, read from /proc.

#include <sys/types.h>

// User plus system time the process has used so far, in seconds; 0 when it cannot be read.
double processCpuSeconds(pid_t pid);
