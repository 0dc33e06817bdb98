// The 16 endpoint slots and the one table lock. Every table operation and every datagram's
// fan-out holds the lock; receive threads never take it, so a release may wait for a receive
// thread while holding it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "video_endpoint.h"

namespace jov::video {

constexpr size_t kEndpointSlots = 16;

class EndpointTable {
  public:
    explicit EndpointTable(const FrameRateControl& rate) : rate_(rate) {}
    ~EndpointTable() { releaseAll(); }

    // False when the key is present already or all slots are taken; nothing changes then.
    bool add(const EndpointSettings& settings);
    // Stops, waits for and destroys the first endpoint with the key; false when none has it.
    bool release(uint32_t key);
    void releaseAll();
    // Every endpoint with the key.
    void setView(uint32_t key, const ViewPlacement& placement);
    // The first endpoint with the key; false when none has it.
    bool setPaused(uint32_t key, bool paused);
    // Sends one datagram to every endpoint in slot order (paused ones and port 0 skipped).
    void fanOut(std::span<const uint8_t> datagram);

    size_t size() const;
    // The slot an endpoint with the key occupies, or -1.
    int slotOf(uint32_t key) const;

  private:
    VideoEndpoint* findLocked(uint32_t key) const;

    const FrameRateControl& rate_;
    mutable std::mutex lock_;
    std::array<std::unique_ptr<VideoEndpoint>, kEndpointSlots> slots_;
};

}  // namespace jov::video
