#pragma once

// The client program's whole life: kit settings and start-up, the own start
// tile, the assets, the address entry, the connection and the frame loop, run
// until the window is closed, the server closes the connection or drawing
// fails. Gives the exit code: 0 after a closed window or connection, -1 after
// a failure and its boxes. The platform's entry calls it with nothing from
// the command line.
int WinMain();
