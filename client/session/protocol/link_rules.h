// Rules of the server link that need no socket: the UDP port announcement, the search for the
// 16 media ports, the keep-alive failure rule and the cut of a received block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace jov::protocol {

inline constexpr uint16_t kServerTcpPort = 7000;
inline constexpr uint16_t kServerUdpPort = 6000;
inline constexpr int kMediaSocketCount = 16;
inline constexpr int kFirstMediaPort = 6100;
inline constexpr int kLastMediaPort = 7000;
inline constexpr size_t kAnnouncementSize = 20;
inline constexpr size_t kReceiveSize = 5000;
inline constexpr int kAnnouncementPeriodMs = 5000;
inline constexpr int kKeepAlivePeriodMs = 18000;
// Timer of the conference window that announces media socket j.
inline constexpr int announcementTimer(int socketIndex) {
    return 100 + socketIndex;
}

// The 20-byte datagram that socket `socketIndex` sends to the server's UDP port: the own ID as
// "%8s", the index as "%2d", then zero bytes. An ID longer than 8 bytes pushes the index right
// and the text is cut at 10 bytes (the client's IDs are 8 characters).
std::array<uint8_t, kAnnouncementSize> portAnnouncement(std::string_view ownId, int socketIndex);

struct PortAnnouncement {
    std::string userId;  // padding removed
    int socketIndex;
    bool operator==(const PortAnnouncement&) const = default;
};
// The server's reading of an announcement: exactly 20 bytes, an index of 0 to 15 and a non-empty
// ID; nothing otherwise.
std::optional<PortAnnouncement> readPortAnnouncement(std::span<const uint8_t> datagram);

// The message shown for every port that cannot be bound:
// "绑定端口%5d出错!如您已运行KUP，请将KUP退出！".
std::string portBindFailureMessage(int port);

// Binds the 16 media sockets on consecutive ports from 6100: `tryBind(socketIndex, port)`
// binds socket j to a port and says whether that worked; `reportFailure(port)` is called for
// every failed attempt. A socket retries on the next port while the port is not above 7000;
// once past 7000 every remaining socket makes exactly one attempt. The result holds the port of
// every bound socket (a socket without a port gets no announcement timer).
std::array<std::optional<int>, kMediaSocketCount> bindMediaSockets(
    const std::function<bool(int socketIndex, int port)>& tryBind,
    const std::function<void(int port)>& reportFailure);
// The same search over another range of ports, [firstPort, lastPort] in place of [6100, 7000]
// (so that several clients on one machine, e.g. in tests, need not meet each other).
std::array<std::optional<int>, kMediaSocketCount> bindMediaSockets(
    int firstPort, int lastPort, const std::function<bool(int socketIndex, int port)>& tryBind,
    const std::function<void(int port)>& reportFailure);

// Whether a failed keep-alive send ends the session: the network is down, the connection was
// reset or refused, the host is down, or the connection is gone (errno values).
bool keepAliveFailureEndsSession(int error);

// What the dispatcher gets of one read: at most 5000 bytes, cut at the first zero byte.
std::string_view receivedBlock(std::string_view read);

}  // namespace jov::protocol
