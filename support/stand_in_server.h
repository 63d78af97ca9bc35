#pragma once

// A stand-in for the server on 127.0.0.1:9850 in the client's tests, worked
// by hand in the test's own process: a TCP listener for the client's one
// connection and, when it holds the datagram port as the server does, a
// datagram socket on the same address and port. A call that waits gives up
// after 5 s.

#include <cstddef>

#include "shared/player.h"

enum class DatagramPort {
    Held,  // the stand-in holds UDP 9850, as the server does: the client's bind to it fails
    Free,  // nothing holds it: the client's bind to it succeeds
};

class StandInServer {
public:
    explicit StandInServer(DatagramPort datagramPort = DatagramPort::Held);
    ~StandInServer();

    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    // False when another program holds a port the stand-in needs.
    bool ready() const { return ready_; }

    // Gives the connection still to be accepted a small receive buffer, so
    // that the client's sends pile up while the stand-in reads nothing.
    void shrinkReceiveBuffer(int bytes) const;

    // Takes the client's connection, waiting for it; true once there is one.
    bool acceptClient();
    // True when a connection waits to be accepted; does not wait.
    bool connectionWaiting() const;

    bool sendBytes(const void* bytes, std::size_t size) const;
    bool sendRecord(const Player& record) const;
    // Waits until the client's side has every byte sent so far.
    bool clientHasAllSent() const;

    // A datagram from the server's address and port to the client's datagram
    // socket, given back once it waits there. Only a client socket bound to
    // that address and port can be reached, and then it alone can send from
    // there: the datagram goes out through it, connected as it is to itself.
    bool sendDatagram(const void* bytes, std::size_t size) const;

    // The client's datagram socket: the one UDP socket of this process that
    // is not the stand-in's; -1 when there is not exactly one.
    int clientDatagramSocket() const;

    // Reads exactly size bytes; false on a close, an error or the time limit.
    bool readBytes(void* bytes, std::size_t size) const;
    bool receiveRecord(Player& record) const;
    // True when nothing arrives within a fifth of a second.
    bool nothingArrives() const;
    // True once the client has closed its side, with nothing sent before.
    bool clientClosed() const;

    // Closes the connection, given back once the client's side has the close.
    void closeConnection();

private:
    void setReceiveTimeout(long microseconds) const;

    bool ready_ = false;
    int listener_ = -1;
    int udp_ = -1;
    int peer_ = -1;
};
