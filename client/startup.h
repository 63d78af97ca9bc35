#pragma once

class CClient;

// The client program's whole life: kit settings and start-up, the own start
// tile, the assets, the address entry, the connection and the frame loop, run
// until the window is closed, the server closes the connection or drawing
// fails. Gives the exit code: 0 after a closed window or connection, -1 after
// a failure and its boxes. The platform's entry calls it with nothing from
// the command line.
int WinMain();

// Readies the frame loop, once connected: the chat entry line, drawing on the
// back screen, and the log left to each frame's bottom strip, so that a line
// added from then on is not drawn at once.
void EnterFrameLoop();

// The frame's receive step: takes every whole record waiting, the datagrams
// first and then the TCP records, each dispatched as it is taken; at most a
// bound's worth a frame. A datagram receive that fails ends the datagrams for
// this frame: those behind it wait for the next. False once the server has
// closed the connection, after the records that came before the close.
bool TakeWaitingRecords(CClient& connection, unsigned char* ioBuf);
