#pragma once

// How many receives the program has tried on a socket that was never made
// (-1, what socket() gives when it fails). The test program is linked with
// --wrap=recv, so every recv call of the code under test passes through here
// on its way to the system, and those on -1 are counted.
int unmadeSocketReceives();
