/*
 * Reads the kernel's view of TCP connections by running ss and parsing its text output. run
 * collects a command's whole stdout. clientPortOf picks a process's established connection to the
 * server port out of ss's owner column, and sampleLink reads both loopback ends of that
 * connection. On the server end it keeps the send queue, and on the client end the receive queue
 * and the bytes received.
 */
#include "bench/client/link_queues.h"

#include <cstdio>
#include <sstream>
#include <string>

#include "shared/player.h"

namespace {

std::string run(const std::string& command)
{
    std::string output;
    // If popen fails the output stays empty, which callers see as no connection.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
            output.append(chunk, got);
        }
        pclose(pipe);
    }
    return output;
}

std::uint16_t portOf(const std::string& address)
{
    const std::size_t colon = address.rfind(':');
    return colon == std::string::npos ? 0 : static_cast<std::uint16_t>(std::stoul(address.substr(colon + 1)));
}

// The number after "name:" in ss's detail line; 0 when absent, as ss leaves out zero counters.
std::uint64_t detail(const std::string& line, const std::string& name)
{
    const std::size_t at = line.find(" " + name + ":");
    // The offset skips the leading space and the colon, so " bytes_received:5120 rtt" gives 5120.
    return at == std::string::npos ? 0 : std::stoull(line.substr(at + name.size() + 2));
}

}  // namespace

std::optional<std::uint16_t> clientPortOf(pid_t pid)
{
    std::istringstream lines(run("ss -tnpH state established 'dport = :" + std::to_string(SERVER_PORT) + "'"));
    // The trailing comma keeps pid=12 from matching pid=123.
    const std::string owner = "pid=" + std::to_string(pid) + ",";
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find(owner) != std::string::npos) {
            std::istringstream fields(line);
            std::string receiveQueue, sendQueue, local;
            // With a state filter and -H, ss prints no state column and no header, so the first
            // three fields are the two queues and the local address.
            fields >> receiveQueue >> sendQueue >> local;
            return portOf(local);
        }
    }
    return std::nullopt;
}

std::optional<LinkQueues> sampleLink(std::uint16_t clientPort)
{
    const std::string port = std::to_string(clientPort);
    std::istringstream lines(run("ss -tniH state established '( sport = :" + port + " or dport = :" + port + " )'"));
    LinkQueues queues;
    bool serverSide = false;
    bool clientSide = false;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::uint64_t receiveQueue = 0;
        std::uint64_t sendQueue = 0;
        std::string local, peer, details;
        // With -i every connection takes two lines. A short or unparsable pair ends the scan.
        if (!(fields >> receiveQueue >> sendQueue >> local >> peer) || !std::getline(lines, details)) {
            break;
        }
        if (portOf(local) == SERVER_PORT && portOf(peer) == clientPort) {
            serverSide = true;
            queues.serverSendQueue = sendQueue;
        } else if (portOf(local) == clientPort && portOf(peer) == SERVER_PORT) {
            clientSide = true;
            queues.clientReceiveQueue = receiveQueue;
            queues.clientBytesReceived = detail(details, "bytes_received");
        }
    }
    // Both ends must be present, or the link counts as gone.
    if (!serverSide || !clientSide) {
        return std::nullopt;
    }
    return queues;
}
