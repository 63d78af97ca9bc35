#pragma once

// What the kernel counts for a process: read from /proc for any process, from
// the processor-time clocks for this one and its threads.

#include <sys/types.h>
#include <time.h>

// User plus system time the process has used so far, in seconds; 0 when it cannot be read.
double processCpuSeconds(pid_t pid);

// Seconds on a processor-time clock: CLOCK_PROCESS_CPUTIME_ID for this
// process, CLOCK_THREAD_CPUTIME_ID for the calling thread.
double cpuClockSeconds(clockid_t clock);
