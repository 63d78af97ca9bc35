#pragma once

// Whether a TCP port on this machine is free to bind, for tests that start
// the real server on its fixed port while another program may still hold it.

#include <cstdint>

bool portIsFree(std::uint16_t port);

// Waits, up to PORT_WAIT_SECONDS, until the port is free.
bool waitForFreePort(std::uint16_t port);
