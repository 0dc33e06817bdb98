// Where an endpoint's picture goes (window, rectangle, show flag) and where its datagrams go
// (the member's address). The user-interface thread changes the view and the receive thread
// changes the address while others read them; neither uses the table lock.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "jov_window.h"

namespace jov::video {

struct ViewPlacement {
    JovWindow* window = nullptr;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t show = 0;  // drawn only while exactly 1
};

class EndpointView {
  public:
    explicit EndpointView(const ViewPlacement& placement) : placement_(placement) {}
    void set(const ViewPlacement& placement) {
        std::lock_guard lock(mutex_);
        placement_ = placement;
    }
    ViewPlacement get() const {
        std::lock_guard lock(mutex_);
        return placement_;
    }

  private:
    mutable std::mutex mutex_;
    ViewPlacement placement_;
};

// The member's IPv4 address and port, both in network byte order. Written address first and
// port after it, so a datagram sent between the two writes goes to the new address at the old
// port, as it may.
class Destination {
  public:
    Destination(uint32_t address, uint16_t port) : address_(address), port_(port) {}
    void set(uint32_t address, uint16_t port) {
        address_.store(address);
        port_.store(port);
    }
    uint16_t port() const { return port_.load(); }
    sockaddr_in socketAddress() const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = address_.load();
        to.sin_port = port_.load();
        return to;
    }

  private:
    std::atomic<uint32_t> address_;
    std::atomic<uint16_t> port_;
};

}  // namespace jov::video
