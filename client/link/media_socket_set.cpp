// The 16 UDP media sockets.
#include "client/link/media_socket_set.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace jov::client::link {

namespace {

// Returns the descriptor or -1. On a failed bind the socket is closed, so no descriptor is left
// open. SOCK_CLOEXEC keeps the socket out of programs started by exec, and port 0 lets the system
// choose.
int bindUdp(in_addr address, uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr = address;
    local.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads back the port the system chose for a socket bound to port 0, converted to host order.
std::optional<uint16_t> localPort(int fd) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return std::nullopt;
    return ntohs(local.sin_port);
}

}  // namespace

// Dotted text is taken without a lookup. Any other text goes through getaddrinfo, limited to IPv4,
// and the first result is copied out before the list is freed.
std::optional<in_addr> resolveIpv4(std::string_view address) {
    const std::string text(address);
    in_addr dotted{};
    if (::inet_pton(AF_INET, text.c_str(), &dotted) == 1) return dotted;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(text.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    const in_addr result = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
    return result;
}

MediaSocketSet::~MediaSocketSet() {
    for (int fd : sockets_) {
        if (fd >= 0) ::close(fd);
    }
}

void MediaSocketSet::bind(const MediaPortRange& range,
                          const std::function<void(int port)>& reportFailure) {
    in_addr address{htonl(INADDR_ANY)};
    // An unparsable local address fails every socket. With `first` 0 each failure is reported as
    // port 0; with `first` 5000 the ports reported are 5000, 5001 and so on.
    if (!range.localAddress.empty() &&
        ::inet_pton(AF_INET, range.localAddress.c_str(), &address) != 1) {
        for (int j = 0; j < protocol::kMediaSocketCount; ++j) {
            reportFailure(range.first == 0 ? 0 : range.first + j);
        }
        return;
    }
    // With `first` 0 each unbound socket gets a port the system chooses, and failures are not
    // reported. Sockets already bound are skipped, so a repeated call only fills the gaps.
    if (range.first == 0) {
        for (size_t j = 0; j < sockets_.size(); ++j) {
            if (sockets_[j] >= 0) continue;
            sockets_[j] = bindUdp(address, 0);
            if (sockets_[j] >= 0) ports_[j] = localPort(sockets_[j]);
        }
        return;
    }
    protocol::bindMediaSockets(
        range.first, range.last,
        [this, address](int socketIndex, int port) {
            const auto j = static_cast<size_t>(socketIndex);
            if (sockets_[j] >= 0) return true;  // bound before
            // This range check comes before narrowing to uint16_t; without it 70000 would wrap to
            // 4464.
            if (port <= 0 || port > 65535) return false;
            sockets_[j] = bindUdp(address, static_cast<uint16_t>(port));
            if (sockets_[j] < 0) return false;
            ports_[j] = static_cast<uint16_t>(port);
            return true;
        },
        reportFailure);
}

int MediaSocketSet::descriptor(int socketIndex) const {
    // An index out of range gives the same -1 as an unbound socket, so callers test one value.
    if (socketIndex < 0 || socketIndex >= protocol::kMediaSocketCount) return -1;
    return sockets_[static_cast<size_t>(socketIndex)];
}

std::optional<uint16_t> MediaSocketSet::port(int socketIndex) const {
    if (socketIndex < 0 || socketIndex >= protocol::kMediaSocketCount) return std::nullopt;
    return ports_[static_cast<size_t>(socketIndex)];
}

bool MediaSocketSet::setServer(std::string_view address, uint16_t udpPort) {
    const auto resolved = resolveIpv4(address);
    // On a failed resolution the previous server address is kept.
    if (!resolved) return false;
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_addr = *resolved;
    server.sin_port = htons(udpPort);
    server_ = server;
    return true;
}

bool MediaSocketSet::announce(int socketIndex, std::string_view ownId) {
    const int fd = descriptor(socketIndex);
    // An announcement needs both a bound socket and a server address.
    if (fd < 0 || !server_) return false;
    const auto datagram = protocol::portAnnouncement(ownId, socketIndex);
    const ssize_t sent = ::sendto(fd, datagram.data(), datagram.size(), 0,
                                  reinterpret_cast<const sockaddr*>(&*server_), sizeof *server_);
    // A partial send counts as a failure.
    return sent == static_cast<ssize_t>(datagram.size());
}

}  // namespace jov::client::link
