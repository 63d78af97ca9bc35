#pragma once

// How long the tests' and benchmarks' waits on other processes give up after,
// by kind: the game harness's, the raw peer's, the free-port wait's, the
// private X server's and a program run to its end.
// A wait ends as soon as what it waits for holds, so these bounds cost a
// passing run nothing; they are set for a developer's machine busy with other
// work. With twelve processes spinning on eight cores, the client drew its
// first frame 1.5 s after its start (1.8 s under the sanitizers) where an
// idle machine takes 0.5 s, and the longest wait of a whole end-to-end run
// was 5 s: a log line that a wanderer walked over (they step every two
// seconds). Each bound is more than ten times the longest of its kind seen
// there.
constexpr double WINDOW_WAIT_SECONDS = 60;   // an X server starts, a program's window or box appears
constexpr double SCREEN_WAIT_SECONDS = 60;   // a window shows what is awaited
constexpr double RECORD_WAIT_SECONDS = 30;   // a record reaches a raw peer
constexpr double CONSOLE_WAIT_SECONDS = 30;  // the server's console shows a line
constexpr double CONNECT_WAIT_SECONDS = 30;  // the server takes a raw peer's connection
constexpr double EXIT_WAIT_SECONDS = 30;     // a program ends
constexpr double PORT_WAIT_SECONDS = 60;     // another run lets go of port 9850

// How long the harness watches for what may never come. A watch that sees
// nothing runs to its end, so these are short. One that waits for a step (a
// walk's settle, a probe) ends when a step comes; a plain listen always runs
// to its end.
//
// A step begins 8 frames after the one before; a step that shows up this
// long after its key was let go was never coming.
constexpr double STEP_SETTLE_SECONDS = 0.5;
// A held arrow key towards a blocked tile only turns the figure, and no
// record tells: a way that brings no step within this is taken as blocked.
constexpr double STEP_PROBE_SECONDS = 2;
