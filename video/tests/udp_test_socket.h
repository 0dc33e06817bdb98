// A UDP socket on loopback for engine tests: bound to a free port, with a receive that waits
// for a datagram up to a time-out.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace jov::video::testing {

// The port is left at 0, so the kernel picks a free one, and getsockname reads it back. Copying is
// deleted because the destructor closes the descriptor, and two copies would close it twice.
class UdpTestSocket {
  public:
    UdpTestSocket() {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("cannot bind a loopback UDP socket");
        }
        socklen_t length = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // This asks for a 4 MiB receive buffer (4 << 20), so bursts read later by collectFor are
        // less likely to be dropped. The result of setsockopt is not checked.
        const int bufferBytes = 4 << 20;
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
    }
    ~UdpTestSocket() { close(fd_); }
    UdpTestSocket(const UdpTestSocket&) = delete;
    UdpTestSocket& operator=(const UdpTestSocket&) = delete;

    int fd() const { return fd_; }
    uint16_t port() const { return port_; }
    // The address is in network byte order, ready for `sin_addr.s_addr`.
    static uint32_t loopback() { return htonl(INADDR_LOOPBACK); }

    void sendTo(uint16_t port, std::span<const uint8_t> datagram) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = loopback();
        to.sin_port = htons(port);
        sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
               sizeof to);
    }

    // The next datagram, or nothing after `timeout`.
    std::optional<std::vector<uint8_t>> receive(std::chrono::milliseconds timeout) const {
        pollfd waiting{fd_, POLLIN, 0};
        // The wait is a poll bounded by the time-out. A time-out or a poll error gives nothing.
        // The 65536-byte buffer holds any UDP payload and is then cut to the received length.
        if (poll(&waiting, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
        std::vector<uint8_t> buffer(65536);
        const ssize_t n = recv(fd_, buffer.data(), buffer.size(), 0);
        if (n < 0) return std::nullopt;
        buffer.resize(static_cast<size_t>(n));
        return buffer;
    }

    // Every datagram that arrives within `period`.
    std::vector<std::vector<uint8_t>> collectFor(std::chrono::milliseconds period) const {
        const auto deadline = std::chrono::steady_clock::now() + period;
        std::vector<std::vector<uint8_t>> all;
        while (true) {
            // Each receive waits only for the time left, so the loop ends soon after the deadline.
            // When 0 ms are left, one more poll runs without waiting.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() < 0) break;
            if (auto d = receive(left)) all.push_back(std::move(*d));
        }
        return all;
    }

  private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

inline bool isReport(const std::vector<uint8_t>& d) {
    // Reports have bit 0x08 set in the first byte (0x0A against a media datagram's 0x02). An empty
    // datagram is never a report.
    return !d.empty() && (d[0] & 0x08);
}

}  // namespace jov::video::testing
