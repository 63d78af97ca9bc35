/*
 * These tests run CClient against a StandInServer on loopback. Records of RECORD_SIZE (128) bytes
 * travel over the stream connection, and Recv hands out exactly one whole record per call, however
 * the bytes were split or joined. They also check the datagram socket, whose bind to the server's
 * port succeeds or fails depending on whether the server holds that port. Further tests cover the
 * bounded backlog of unsent data and the closing of every socket on a failed connect or on
 * destruction. Each fixture resets the fake kit, so message boxes can be checked.
 */
#include "client/cclient.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/kit/kit_fake/fake_kit.h"
#include "support/loopback_sockets.h"
#include "support/stand_in_server.h"
#include "tests/client_net/polling.h"

namespace {

// Every field depends on the number, so records differ in each part and a shifted or repeated
// record is caught. snprintf keeps the text within its field.
Player numberedRecord(int number)
{
    Player record = {};
    record.id = 1000 + number;
    record.type = MSG_MOVE;
    record.x = number;
    record.y = -number;
    std::snprintf(record.text, sizeof record.text, "record %d", number);
    return record;
}

std::vector<unsigned char> bytesOf(const Player& record)
{
    // Compares records as raw bytes, as they travel, rather than field by field.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    return {bytes, bytes + sizeof record};
}

int openDescriptors()
{
    int count = 0;
    // The entries include "." and ".." and the directory's own descriptor; only differences
    // between two counts are used, so these cancel.
    DIR* dir = opendir("/proc/self/fd");
    while (readdir(dir) != nullptr) {
        ++count;
    }
    closedir(dir);
    return count;
}

// A client connected to a stand-in server that holds the server's datagram
// port or leaves it free.
template <DatagramPort datagramPort>
class ClientWithStandIn : public testing::Test {
protected:
    void SetUp() override
    {
        ResetFakeKit();
        ASSERT_TRUE(server.ready()) << "port 9850 is taken by another process";
        ASSERT_TRUE(client.Connect("127.0.0.1", SERVER_PORT));
        ASSERT_TRUE(server.acceptClient());
    }

    // Declared before the client, so the server is made first and outlives the client at teardown.
    StandInServer server{datagramPort};
    CClient client;
};

class ConnectedClient : public ClientWithStandIn<DatagramPort::Held> {
protected:
    ReceiveResult receive(std::vector<unsigned char>& buffer, int& count)
    {
        return client.Recv(buffer.data(), static_cast<int>(buffer.size()), count);
    }
};

TEST_F(ConnectedClient, ExchangesRecordsBothWaysOnePerReceive)
{
    const Player step = numberedRecord(1);
    ASSERT_TRUE(client.Send(&step, sizeof step));
    Player arrived;
    ASSERT_TRUE(server.readBytes(&arrived, sizeof arrived));
    EXPECT_EQ(bytesOf(arrived), bytesOf(step));

    // Two records in one write come out one per receive.
    std::vector<unsigned char> joined = bytesOf(numberedRecord(2));
    const std::vector<unsigned char> second = bytesOf(numberedRecord(3));
    joined.insert(joined.end(), second.begin(), second.end());
    ASSERT_TRUE(server.sendBytes(joined.data(), joined.size()));

    std::vector<unsigned char> buffer(RECORD_SIZE);
    int count = 0;
    ASSERT_EQ(pollUntilSomething([&] { return receive(buffer, count); }), RECV_RECORD);
    // count is the record size; the joined write still gives one record per Recv and then nothing.
    EXPECT_EQ(count, 128);
    EXPECT_EQ(buffer, bytesOf(numberedRecord(2)));
    ASSERT_EQ(pollUntilSomething([&] { return receive(buffer, count); }), RECV_RECORD);
    EXPECT_EQ(buffer, bytesOf(numberedRecord(3)));
    EXPECT_EQ(receive(buffer, count), RECV_NOTHING);
}

TEST_F(ConnectedClient, NothingToReadGivesNothingAndLeavesTheCountAlone)
{
    std::vector<unsigned char> buffer(RECORD_SIZE, 0xAB);
    int count = -7;
    EXPECT_EQ(receive(buffer, count), RECV_NOTHING);
    EXPECT_EQ(client.RecvUdp(buffer.data(), RECORD_SIZE, count), RECV_NOTHING);
    // An empty receive, on either socket, writes neither the buffer nor count.
    EXPECT_EQ(count, -7);
    EXPECT_EQ(buffer, std::vector<unsigned char>(RECORD_SIZE, 0xAB));
}

TEST_F(ConnectedClient, OrderlyCloseGivesClosed)
{
    server.closeConnection();
    std::vector<unsigned char> buffer(RECORD_SIZE);
    int count = -7;
    EXPECT_EQ(pollUntilSomething([&] { return receive(buffer, count); }), RECV_CLOSED);
    EXPECT_EQ(count, -7);
}

TEST_F(ConnectedClient, RecordSplitAcrossTwoWritesIsDeliveredOnceWhole)
{
    const std::vector<unsigned char> record = bytesOf(numberedRecord(4));
    ASSERT_TRUE(server.sendBytes(record.data(), 50));

    // With the 50 bytes at the client's side, a receive must still give nothing, because a part
    // record is held back.
    ASSERT_TRUE(server.clientHasAllSent());
    std::vector<unsigned char> buffer(RECORD_SIZE);
    int count = -7;
    ASSERT_EQ(receive(buffer, count), RECV_NOTHING) << "the first part is no record";

    ASSERT_TRUE(server.sendBytes(record.data() + 50, record.size() - 50));
    ASSERT_EQ(pollUntilSomething([&] { return receive(buffer, count); }), RECV_RECORD);
    EXPECT_EQ(count, 128);
    EXPECT_EQ(buffer, record);
    EXPECT_EQ(receive(buffer, count), RECV_NOTHING);
}

TEST_F(ConnectedClient, ABurstInOddPiecesComesOutWholeInOrderOnceAndTheCloseOnlyAfterIt)
{
    // Several reads' worth, written in pieces that end inside records.
    constexpr int records = 1500;
    constexpr std::size_t piece = 1000;
    std::vector<unsigned char> stream;
    for (int i = 0; i < records; ++i) {
        const std::vector<unsigned char> record = bytesOf(numberedRecord(i));
        stream.insert(stream.end(), record.begin(), record.end());
    }
    std::atomic<bool> written = true;
    std::thread writer([&] {
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            // Once one send fails, written stays false for the rest of the pieces.
            written = written && server.sendBytes(stream.data() + at, std::min(piece, stream.size() - at));
        }
        server.closeConnection();
    });

    std::vector<unsigned char> taken;
    std::vector<unsigned char> buffer(RECORD_SIZE);
    int count = 0;
    ReceiveResult result = RECV_NOTHING;
    // Records are taken until the first other result, which must be the close, and only after
    // every record.
    while ((result = pollUntilSomething([&] { return receive(buffer, count); })) == RECV_RECORD) {
        EXPECT_EQ(count, 128);
        taken.insert(taken.end(), buffer.begin(), buffer.end());
    }
    writer.join();

    ASSERT_TRUE(written);
    EXPECT_EQ(result, RECV_CLOSED);
    ASSERT_EQ(taken.size(), stream.size());
    for (int i = 0; i < records; ++i) {
        const auto at = taken.begin() + static_cast<std::ptrdiff_t>(i) * RECORD_SIZE;
        ASSERT_EQ(std::vector<unsigned char>(at, at + RECORD_SIZE), bytesOf(numberedRecord(i))) << i;
    }
    EXPECT_EQ(receive(buffer, count), RECV_CLOSED) << "the close stays reported";
}

// A datagram from a socket of its own, as any program on the machine or the
// LAN could send one, to the address given; true once the system has refused
// it because no socket there takes a datagram from that sender.
bool strangerDatagramRefused(const sockaddr_in& to, const Player& record)
{
    // A socket of its own, so its port differs from the server's.
    const int stranger = socket(AF_INET, SOCK_DGRAM, 0);
    // Bounds the wait for the refusal, so a dropped datagram fails the check instead of hanging
    // the test.
    const timeval timeout{5, 0};
    setsockopt(stranger, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    unsigned char reply;
    const bool refused =
        connect(stranger, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
        send(stranger, &record, sizeof record, 0) == static_cast<ssize_t>(sizeof record) &&
        recv(stranger, &reply, sizeof reply, 0) < 0 && errno == ECONNREFUSED;
    close(stranger);
    return refused;
}

TEST_F(ConnectedClient, DatagramSocketWhoseBindFailedHasNoPort)
{
    // The stand-in holds the server's datagram port, as the server does, so
    // the client's bind to it failed. Without a port the socket is reached by
    // no datagram, the server's copies sent to the TCP port included.
    const int datagramSocket = server.clientDatagramSocket();
    ASSERT_GE(datagramSocket, 0);
    // Port 0 means the socket has no local port, so no datagram can reach it.
    EXPECT_EQ(localPort(datagramSocket), 0);

    std::vector<unsigned char> buffer(RECORD_SIZE);
    int count = -7;
    EXPECT_EQ(client.RecvUdp(buffer.data(), RECORD_SIZE, count), RECV_NOTHING);
    EXPECT_EQ(localPort(datagramSocket), 0) << "a receive gives it no port";
}

// Nothing holds the server's datagram port, so the client's bind to it
// succeeds: the client's socket is bound to the server's address and port,
// connected to them, and strangers can address it there.
class ClientBoundToTheServersDatagramPort : public ClientWithStandIn<DatagramPort::Free> {};

TEST_F(ClientBoundToTheServersDatagramPort, TakesWholeRecordsFromTheServersAddressAndPortAlone)
{
    std::vector<unsigned char> buffer(RECORD_SIZE, 0xAB);
    int count = -7;
    const auto recvUdp = [&] { return client.RecvUdp(buffer.data(), RECORD_SIZE, count); };

    // A datagram of any other size is no record: failed, nothing handed on.
    const std::vector<unsigned char> junk(1000, 0x5A);
    // Sizes around 128 on both sides and the empty datagram; each gives RECV_CLOSED and leaves
    // buffer and count untouched.
    for (const std::size_t size : {0, 1, 127, 129, 1000}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(server.sendDatagram(junk.data(), size));
        EXPECT_EQ(recvUdp(), RECV_CLOSED);
        EXPECT_EQ(count, -7);
        EXPECT_EQ(buffer, std::vector<unsigned char>(RECORD_SIZE, 0xAB));
    }

    // A forged record sent first to the same socket is dropped: the server's
    // record is the first and only one that comes out.
    ASSERT_TRUE(strangerDatagramRefused(loopbackAddress(SERVER_PORT), numberedRecord(7)));
    const Player move = numberedRecord(5);
    ASSERT_TRUE(server.sendDatagram(&move, sizeof move));
    ASSERT_EQ(recvUdp(), RECV_RECORD);
    EXPECT_EQ(count, 128);
    EXPECT_EQ(buffer, bytesOf(move));
    EXPECT_EQ(recvUdp(), RECV_NOTHING);
}

TEST_F(ClientBoundToTheServersDatagramPort, TakesNoRecordFromAnotherSender)
{
    const sockaddr_in serverAddress = loopbackAddress(SERVER_PORT);
    EXPECT_TRUE(strangerDatagramRefused(serverAddress, numberedRecord(8)));
    std::vector<unsigned char> buffer(RECORD_SIZE, 0xAB);
    int count = -7;
    EXPECT_EQ(client.RecvUdp(buffer.data(), RECORD_SIZE, count), RECV_NOTHING);
    EXPECT_EQ(count, -7);
    sockaddr_in peer{};
    socklen_t peerSize = sizeof peer;
    // The client's socket is connected to the server's address and port, which is why other
    // senders are refused.
    ASSERT_EQ(getpeername(server.clientDatagramSocket(), reinterpret_cast<sockaddr*>(&peer), &peerSize), 0)
        << "connected";
    EXPECT_EQ(peer.sin_addr.s_addr, serverAddress.sin_addr.s_addr);
    EXPECT_EQ(peer.sin_port, serverAddress.sin_port);
}

// The server's side reads nothing until told to, through a small receive
// buffer, so the client's sends pile up.
class StalledServer : public testing::Test {
protected:
    void SetUp() override
    {
        ResetFakeKit();
        // Set before the server is ready, so the accepted connection gets the small buffer.
        server.shrinkReceiveBuffer(4096);
        ASSERT_TRUE(server.ready()) << "port 9850 is taken by another process";
        ASSERT_TRUE(client.Connect("127.0.0.1", SERVER_PORT));
        ASSERT_TRUE(server.acceptClient());
    }

    StandInServer server;
    CClient client;
};

TEST_F(StalledServer, UnsentRecordsGoOutWholeAndInOrder)
{
    // 6000 records of 128 bytes are 768000 bytes.
    constexpr int records = 6000;  // 750 KiB: more than the sockets hold, less than the bound
    for (int i = 0; i < records; ++i) {
        const Player record = numberedRecord(i);
        ASSERT_TRUE(client.Send(&record, sizeof record)) << i;
    }

    std::vector<Player> arrived(records);
    std::atomic<bool> readAll = false;
    std::thread reader([&] { readAll = server.readBytes(arrived.data(), arrived.size() * sizeof(Player)); });
    // The client pushes its backlog on with every receive.
    std::vector<unsigned char> buffer(RECORD_SIZE);
    int count = 0;
    // The loop keeps calling Recv until it gives a result or the reader has all the bytes.
    eventually([&] { return client.Recv(buffer.data(), RECORD_SIZE, count) != RECV_NOTHING || readAll; }, 10, 0.001);
    reader.join();

    ASSERT_TRUE(readAll);
    for (int i = 0; i < records; ++i) {
        ASSERT_EQ(bytesOf(arrived[static_cast<std::size_t>(i)]), bytesOf(numberedRecord(i))) << i;
    }
}

TEST_F(StalledServer, BacklogPastItsBoundFailsTheConnection)
{
    int accepted = 0;
    const Player record = numberedRecord(6);
    // The cap ends the loop if the bound never takes effect; the assert below then fails.
    while (accepted < 1000000 && client.Send(&record, sizeof record)) {
        ++accepted;
    }
    ASSERT_LT(accepted, 1000000);
    // The bound is reached within the last record below UNSENT_LIMIT.
    EXPECT_GT(static_cast<std::size_t>(accepted) * RECORD_SIZE, CClient::UNSENT_LIMIT - RECORD_SIZE);

    // Once over the bound, the connection stays failed: further sends fail and Recv reports it
    // closed.
    EXPECT_FALSE(client.Send(&record, sizeof record));
    std::vector<unsigned char> buffer(RECORD_SIZE);
    int count = -7;
    EXPECT_EQ(client.Recv(buffer.data(), RECORD_SIZE, count), RECV_CLOSED);
    EXPECT_EQ(count, -7);
}

TEST(ClientConnect, FailedConnectionShowsTheBoxAndGivesFalse)
{
    struct Case {
        const char* name;
        const char* address;
    };
    // One case fails at connect and one at converting the address; both show the same box.
    const Case cases[] = {
        {"nothing listening", "127.0.0.1"},
        {"address that does not convert", "a.b.c.d"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ResetFakeKit();
        const int descriptorsBefore = openDescriptors();
        {
            CClient client;
            EXPECT_FALSE(client.Connect(test.address, SERVER_PORT));
        }
        EXPECT_EQ(fakeKit.callsNamed("MessageBoxA"),
                  std::vector<std::string>{"MessageBoxA(null,\"サーバに接続できません。\",\"message\",64)"});
        // Counted after the client is destroyed, so the socket from the attempt must already be
        // closed.
        EXPECT_EQ(openDescriptors(), descriptorsBefore) << "the attempt's socket is closed";
    }
}

TEST(ClientConnect, DestructorClosesBothSockets)
{
    ResetFakeKit();
    StandInServer server;
    ASSERT_TRUE(server.ready()) << "port 9850 is taken by another process";
    const int descriptorsBefore = openDescriptors();
    {
        CClient client;
        ASSERT_TRUE(client.Connect("127.0.0.1", SERVER_PORT));
        // A successful connect opens exactly two descriptors, the stream socket and the datagram
        // socket; the server's accept is never called.
        EXPECT_EQ(openDescriptors(), descriptorsBefore + 2);
    }
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
    EXPECT_TRUE(fakeKit.messageBoxes.empty());
}

}  // namespace
