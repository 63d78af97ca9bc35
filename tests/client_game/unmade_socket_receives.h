#pragma once

// How many receives the program has tried on a socket that was never made
// (-1, what socket() gives when it fails). The test program is linked with
// --wrap=recv, so every recv call of the code under test is counted here
// before it goes to the system.
int unmadeSocketReceives();
