#pragma once

// Sockets on 127.0.0.1 that stand in for the server's in client tests.

#include <netinet/in.h>

#include <cstdint>

sockaddr_in loopbackAddress(std::uint16_t port);

// A TCP socket listening on 127.0.0.1 at the port, with SO_REUSEADDR so that
// tests can follow each other at once; -1 when it cannot bind or listen.
int listenOnLoopback(std::uint16_t port, int backlog);

// A UDP socket bound to 127.0.0.1 at the port, as the server's datagram
// socket; -1 when it cannot bind.
int udpOnLoopback(std::uint16_t port);

// The port a socket is bound to; 0 when it has none.
std::uint16_t localPort(int socket);
