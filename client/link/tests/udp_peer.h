// A UDP socket of the test's on 127.0.0.1: lent to an engine, or the member an engine sends to,
// counting what arrives without a fixed sleep where a datagram is awaited.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>

namespace jov::client::link::testing {

class UdpPeer {
  public:
    // Only the datagrams `counted` accepts are counted and awaited (the others are read and
    // dropped).
    using Filter = std::function<bool(std::span<const uint8_t> datagram)>;

    explicit UdpPeer(Filter counted = {})
        : fd_(::socket(AF_INET, SOCK_DGRAM, 0)), counted_(std::move(counted)) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~UdpPeer() {
        if (fd_ >= 0) ::close(fd_);
    }
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    int fd() const { return fd_; }
    uint16_t port() const {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
        return ntohs(local.sin_port);
    }

    // Datagrams that arrive within `period` (all of it is waited for).
    int countDuring(std::chrono::milliseconds period) {
        int count = 0;
        const auto end = std::chrono::steady_clock::now() + period;
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return count;
            if (receiveOne(left)) ++count;
        }
    }
    // Reads what has arrived so far; the number of datagrams.
    int drain() {
        int count = 0;
        while (receiveOne(std::chrono::milliseconds(0))) ++count;
        return count;
    }
    // True as soon as one datagram arrives, false when none does within `timeout`.
    bool receives(std::chrono::milliseconds timeout) { return receiveOne(timeout); }

    // Reads datagrams until one that counts arrives; false when none does within `timeout`.
    bool receiveOne(std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(std::max<int64_t>(left.count(), 0))) <= 0) {
                return false;
            }
            std::array<uint8_t, 2048> datagram{};
            const ssize_t length = ::recv(fd_, datagram.data(), datagram.size(), 0);
            if (length < 0) return false;
            if (!counted_ || counted_(std::span(datagram.data(), static_cast<size_t>(length)))) {
                return true;
            }
        }
    }

  private:
    int fd_;
    Filter counted_;
};

// The datagrams `watched` receives while `other` receives `otherCount` new ones of its own (both
// fed by the same sender at the same time); -1 when `other` does not get them within `timeout`.
inline int countWhileOtherReceives(UdpPeer& watched, UdpPeer& other, int otherCount,
                                   std::chrono::milliseconds timeout) {
    other.drain();  // what it got before counts for nothing
    int watchedCount = 0, received = 0;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (received < otherCount) {
        if (std::chrono::steady_clock::now() > end) return -1;
        if (watched.receiveOne(std::chrono::milliseconds(0))) ++watchedCount;
        if (other.receiveOne(std::chrono::milliseconds(10))) ++received;
    }
    return watchedCount + watched.drain();
}

inline uint32_t loopbackAddress() {
    return htonl(INADDR_LOOPBACK);
}

}  // namespace jov::client::link::testing
