// The conference window's 16 UDP media sockets (POSIX): bound on consecutive ports by the link
// rule, announced to the server's UDP port in 20-byte datagrams, and lent to the engines by
// descriptor (socket s carries the video and s + 8 the speech of the member in window slot s).
// The sockets live as long as the set; the engines never close them.
#pragma once

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "client/session/protocol/protocol.h"

namespace jov::client::link {

// Where the search for the 16 ports starts and ends. A first port of 0 lets the system give
// every socket a free port (tests that run many clients side by side).
struct MediaPortRange {
    int first = protocol::kFirstMediaPort;
    int last = protocol::kLastMediaPort;
    // The dotted IPv4 address the sockets are bound to; empty for every address. Clients that
    // share a machine take one loopback address each, so the server tells them apart.
    std::string localAddress;
};

class MediaSocketSet {
  public:
    MediaSocketSet() = default;
    ~MediaSocketSet();
    MediaSocketSet(const MediaSocketSet&) = delete;
    MediaSocketSet& operator=(const MediaSocketSet&) = delete;

    // Binds the sockets (once); `reportFailure(port)` for every port that could not be bound
    // (each socket's, when the local address is not a dotted IPv4 address: nothing is bound).
    void bind(const MediaPortRange& range, const std::function<void(int port)>& reportFailure);
    bool bound(int socketIndex) const { return descriptor(socketIndex) >= 0; }
    // The socket's descriptor, -1 when it is not bound.
    int descriptor(int socketIndex) const;
    std::optional<uint16_t> port(int socketIndex) const;

    // The server's address (dotted or a host name, resolved now) and UDP port.
    bool setServer(std::string_view address, uint16_t udpPort);
    // Sends the announcement of socket j for the user; false when it could not go out.
    bool announce(int socketIndex, std::string_view ownId);

  private:
    std::array<int, protocol::kMediaSocketCount> sockets_{-1, -1, -1, -1, -1, -1, -1, -1,
                                                          -1, -1, -1, -1, -1, -1, -1, -1};
    std::array<std::optional<uint16_t>, protocol::kMediaSocketCount> ports_{};
    std::optional<sockaddr_in> server_;
};

// IPv4 address of a dotted address or a host name, in network byte order.
std::optional<in_addr> resolveIpv4(std::string_view address);

}  // namespace jov::client::link
