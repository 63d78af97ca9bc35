#include "client/cclient.h"

#include <cstring>

#include "client/kit/kit.h"

CClient::CClient() : tcpSock(INVALID_SOCKET), udpSock(INVALID_SOCKET)
{
    WSADATA data;
    WSAStartup(2, &data);
}

CClient::~CClient()
{
    if (tcpSock != INVALID_SOCKET) {
        closesocket(tcpSock);
    }
    // Releasing the socket library does not end sockets on POSIX, so the
    // datagram socket is closed here.
    if (udpSock != INVALID_SOCKET) {
        closesocket(udpSock);
    }
    WSACleanup();
}

bool CClient::Connect(const char* address, int port)
{
    sockaddr_in server = {};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<std::uint16_t>(port));
    server.sin_addr.s_addr = inet_addr(address);

    tcpSock = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(tcpSock, reinterpret_cast<const sockaddr*>(&server), sizeof server) == SOCKET_ERROR) {
        MessageBoxA(nullptr, "サーバに接続できません。", "message", MB_ICONINFORMATION);
        return false;
    }

    // The datagram socket is bound to the server's own address and port,
    // which fails where the server's own socket holds the port or the
    // address is another machine's. It then stays unbound: with no
    // port, nothing reaches it, and the server's copies, sent to this
    // connection's TCP port, are never read. Connecting it would give it a
    // port of the system's choosing, which can be that TCP port. A socket
    // whose bind succeeded is connected to the server's address and port, so
    // it drops a datagram from any other sender unread.
    udpSock = socket(AF_INET, SOCK_DGRAM, 0);
    if (bind(udpSock, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0) {
        connect(udpSock, reinterpret_cast<const sockaddr*>(&server), sizeof server);
    }

    // A chat record sent in the frame of a step must not wait for the
    // server's acknowledgement of the step.
    const int noDelay = 1;
    setsockopt(tcpSock, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);

    unsigned long nonBlocking = 1;
    ioctlsocket(tcpSock, FIONBIO, &nonBlocking);
    ioctlsocket(udpSock, FIONBIO, &nonBlocking);
    return true;
}

ReceiveResult CClient::Recv(void* buffer, int size, int& count)
{
    if (failed || size < static_cast<int>(RECORD_SIZE)) {
        return RECV_CLOSED;
    }
    FlushUnsent();
    // One read takes all the socket holds, up to the buffer's size; the
    // records in it are then handed out one a call without reading again.
    if (receivedEnd - receivedStart < RECORD_SIZE && !receiveEnded) {
        std::memmove(received.data(), received.data() + receivedStart, receivedEnd - receivedStart);
        receivedEnd -= receivedStart;
        receivedStart = 0;
        const auto n = recv(tcpSock, reinterpret_cast<char*>(received.data() + receivedEnd),
                            received.size() - receivedEnd, 0);
        if (n > 0) {
            receivedEnd += static_cast<std::size_t>(n);
        } else if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK) {
            receiveEnded = true;
        }
    }
    if (receivedEnd - receivedStart < RECORD_SIZE) {
        return receiveEnded ? RECV_CLOSED : RECV_NOTHING;
    }
    std::memcpy(buffer, received.data() + receivedStart, RECORD_SIZE);
    receivedStart += RECORD_SIZE;
    count = static_cast<int>(RECORD_SIZE);
    return RECV_RECORD;
}

ReceiveResult CClient::RecvUdp(void* buffer, int size, int& count)
{
    if (size < static_cast<int>(RECORD_SIZE)) {
        return RECV_CLOSED;
    }
    // One datagram is one record: any other size, shorter or longer (seen as
    // one byte more than a record), is no record and is dropped whole.
    unsigned char datagram[RECORD_SIZE + 1];
    const auto n = recv(udpSock, reinterpret_cast<char*>(datagram), sizeof datagram, 0);
    if (n == static_cast<long>(RECORD_SIZE)) {
        std::memcpy(buffer, datagram, RECORD_SIZE);
        count = static_cast<int>(RECORD_SIZE);
        return RECV_RECORD;
    }
    if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
        return RECV_NOTHING;
    }
    return RECV_CLOSED;
}

bool CClient::Send(const void* buffer, int length)
{
    if (failed || length < 0 || !FlushUnsent()) {
        return false;
    }
    const std::size_t size = static_cast<std::size_t>(length);
    if (unsent.size() + size > UNSENT_LIMIT) {
        failed = true;
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::size_t taken = 0;
    if (unsent.empty()) {
        const auto n = send(tcpSock, reinterpret_cast<const char*>(bytes), size, 0);
        if (n == SOCKET_ERROR) {
            if (WSAGetLastError() != WSAEWOULDBLOCK) {
                return false;
            }
        } else {
            taken = static_cast<std::size_t>(n);
        }
    }
    unsent.insert(unsent.end(), bytes + taken, bytes + size);
    return true;
}

bool CClient::FlushUnsent()
{
    while (!unsent.empty()) {
        const auto n = send(tcpSock, reinterpret_cast<const char*>(unsent.data()), unsent.size(), 0);
        if (n == SOCKET_ERROR) {
            return WSAGetLastError() == WSAEWOULDBLOCK;
        }
        unsent.erase(unsent.begin(), unsent.begin() + n);
    }
    return true;
}
