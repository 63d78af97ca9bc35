#pragma once

// This process's UDP sockets as the system lists them, for tests that must
// reach a socket of the code under test whose port they are not told.

#include <netinet/in.h>

#include <optional>

// The local address of a UDP socket of this process that is connected to the
// remote address; nothing when there is none.
std::optional<sockaddr_in> ownUdpSocketConnectedTo(const sockaddr_in& remote);
