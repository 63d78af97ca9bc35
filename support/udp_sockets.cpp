#include "support/udp_sockets.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// The inode numbers of the sockets this process holds open.
std::set<unsigned long> ownSocketInodes()
{
    std::set<unsigned long> inodes;
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) {
        return inodes;
    }
    while (const dirent* entry = readdir(fds)) {
        char target[64] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        unsigned long inode = 0;
        if (readlink(link.c_str(), target, sizeof target - 1) > 0 && std::sscanf(target, "socket:[%lu]", &inode) == 1) {
            inodes.insert(inode);
        }
    }
    closedir(fds);
    return inodes;
}

}  // namespace

std::optional<sockaddr_in> ownUdpSocketConnectedTo(const sockaddr_in& remote)
{
    const std::set<unsigned long> inodes = ownSocketInodes();
    std::FILE* table = std::fopen("/proc/net/udp", "r");
    if (table == nullptr) {
        return std::nullopt;
    }
    // Each line after the heading: slot, local and remote address as hex
    // (the address in network byte order read as a host number, the port in
    // host order), state, queues, timers, retransmits, uid, timeout, inode.
    std::optional<sockaddr_in> found;
    char line[512];
    bool heading = true;
    while (!found && std::fgets(line, sizeof line, table) != nullptr) {
        if (heading) {
            heading = false;
            continue;
        }
        unsigned localAddress = 0;
        unsigned localPort = 0;
        unsigned remoteAddress = 0;
        unsigned remotePort = 0;
        unsigned long inode = 0;
        if (std::sscanf(line, " %*u: %8X:%4X %8X:%4X %*X %*X:%*X %*X:%*X %*X %*u %*u %lu", &localAddress,
                        &localPort, &remoteAddress, &remotePort, &inode) == 5 &&
            remoteAddress == remote.sin_addr.s_addr && remotePort == ntohs(remote.sin_port) &&
            inodes.contains(inode)) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = localAddress;
            local.sin_port = htons(static_cast<std::uint16_t>(localPort));
            found = local;
        }
    }
    std::fclose(table);
    return found;
}
