// Fuzz target for the server's path from raw received bytes to the rules:
// the input drives a few real loopback connections to a real CServer, cut
// into chunks the input chooses, while the real cycle collects records,
// dispatches them and broadcasts. Every byte the clients get back must form
// whole records with a code the server sends, beginning with a login.
//
// Input: byte 0 picks the number of clients (1 to 4); then commands, each a
// byte whose low three bits say what to do and whose upper bits pick a client:
//   0-3  send the next n bytes to the server (n = the following byte + 1)
//   4    send one whole record made of the next 128 bytes
//   5    run one cycle
//   6    let the clocks pass two seconds (a character tick, and every
//        connection may hand out records again)
//   7    close the client with a reset and connect a new one in its place

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "server/server_cycle.h"
#include "server/world_rules.h"
#include "shared/monotonic_clock.h"
#include "shared/player.h"

namespace {

constexpr std::size_t MAX_CLIENTS = 4;

void fail(const char* what)
{
    std::fprintf(stderr, "server fuzz: %s\n", what);
    std::abort();
}

// One client connection: what it has read and checked so far.
struct Client {
    explicit Client(int socket) : socket(socket) {}

    int socket;
    std::vector<std::uint8_t> pending;  // bytes of a record not yet whole
    bool loginSeen = false;
};

int connectTo(std::uint16_t port)
{
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int on = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On loopback the handshake completes at once, before the server accepts.
    connect(s, reinterpret_cast<const sockaddr*>(&server), sizeof server);
    return s;
}

// Closes with a reset, so that no connection lingers in TIME_WAIT and the
// fuzzer does not run out of ports.
void closeHard(int s)
{
    const linger abortive{1, 0};
    setsockopt(s, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    close(s);
}

void readAndCheck(Client& client)
{
    std::uint8_t bytes[16384];
    ssize_t got;
    while ((got = recv(client.socket, bytes, sizeof bytes, MSG_DONTWAIT)) > 0) {
        client.pending.insert(client.pending.end(), bytes, bytes + got);
    }
    std::size_t offset = 0;
    for (; client.pending.size() - offset >= RECORD_SIZE; offset += RECORD_SIZE) {
        Player record;
        std::memcpy(&record, client.pending.data() + offset, RECORD_SIZE);
        if (!client.loginSeen && record.type != MSG_LOGIN) {
            fail("a connection does not begin with its login");
        }
        client.loginSeen = true;
        if (!isServerCode(record.type)) {
            fail("a record with a code the server never sends: the stream is out of step");
        }
    }
    client.pending.erase(client.pending.begin(), client.pending.begin() + static_cast<std::ptrdiff_t>(offset));
}

class Session {
public:
    explicit Session(std::size_t count)
    {
        state.console = Console{devNull(), false};
        state.clock = [this] { return now; };
        // The receive limit runs on the same fake time, so an input always
        // plays out alike.
        state.server.timerClock = [this] { return now * NS_PER_SECOND; };
        if (state.server.Init(0).fatal) {
            fail("the server could not take a port");
        }
        state.udpSock = state.server.udpSock;
        port = ntohs(state.server.localAddr.sin_port);
        std::srand(1);
        placeNpcs(state.npcs);
        state.lastNpcTick = now;
        for (std::size_t i = 0; i < count; ++i) {
            clients.emplace_back(connectTo(port));
            cycle();
        }
    }

    ~Session()
    {
        for (const Client& client : clients) {
            closeHard(client.socket);
        }
        for (const Player& player : state.players) {
            state.server.Close(player.id);
        }
        close(state.server.tcpSock);
        close(state.udpSock);
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void cycle()
    {
        RunCycle(state);
        for (Client& client : clients) {
            readAndCheck(client);
        }
    }

    void send(std::size_t index, const std::uint8_t* bytes, std::size_t length)
    {
        // A full socket just drops the rest; the server sees a shorter stream.
        ::send(clients[index].socket, bytes, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    }

    void replace(std::size_t index)
    {
        closeHard(clients[index].socket);
        clients[index] = Client(connectTo(port));
    }

    void tick() { now += 2; }

    // Runs cycles until the server has handled everything sent to it: until
    // two cycles in a row find nothing to do.
    void settle()
    {
        for (int idle = 0, cycles = 0; idle < 2 && cycles < 1000; ++cycles) {
            idle = RunCycle(state) ? 0 : idle + 1;
            for (Client& client : clients) {
                readAndCheck(client);
            }
        }
        for (const Client& client : clients) {
            if (!client.pending.empty()) {
                fail("a connection was left with part of a record");
            }
        }
    }

private:
    static std::FILE* devNull()
    {
        static std::FILE* const sink = std::fopen("/dev/null", "w");
        return sink;
    }

    ServerState state;
    std::uint16_t port = 0;
    std::int64_t now = 1000;
    std::vector<Client> clients;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::size_t clients = 1 + data[0] % MAX_CLIENTS;
    Session session(clients);
    std::size_t at = 1;
    while (at < size) {
        const std::uint8_t command = data[at++];
        const std::size_t client = (command >> 3) % clients;
        switch (command & 7) {
        case 0:
        case 1:
        case 2:
        case 3: {
            const std::size_t wanted = at < size ? data[at++] + 1u : 1u;
            const std::size_t length = std::min(wanted, size - at);
            session.send(client, data + at, length);
            at += length;
            break;
        }
        case 4: {
            const std::size_t length = std::min(RECORD_SIZE, size - at);
            session.send(client, data + at, length);
            at += length;
            break;
        }
        case 5:
            session.cycle();
            break;
        case 6:
            session.tick();
            break;
        default:
            session.replace(client);
            break;
        }
    }
    session.settle();
    return 0;
}
