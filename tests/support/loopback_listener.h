#pragma once

// Listening sockets on 127.0.0.1 that stand in for the server in client tests.

#include <netinet/in.h>

#include <cstdint>

sockaddr_in loopbackAddress(std::uint16_t port);

// A TCP socket listening on 127.0.0.1 at the port, with SO_REUSEADDR so that
// tests can follow each other at once; -1 when it cannot bind or listen.
int listenOnLoopback(std::uint16_t port, int backlog);
