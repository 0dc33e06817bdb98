// VideoEndpoint: one remote member, with its socket, address, view, flags and the receive
// thread that runs its ReceivePath and sends it reports.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "endpoint_view.h"
#include "frame_rate_control.h"
#include "outside_hooks.h"
#include "receive_path.h"

namespace jov::video {

struct EndpointSettings {
    uint32_t key = 0;            // the member's user id
    uint32_t localSourceId = 0;  // copied from the engine when added
    int socket = -1;             // lent by the host, never closed here
    uint32_t address = 0;        // network byte order
    uint16_t port = 0;           // host byte order
    ViewPlacement placement;
    std::string recorderLibrary;  // the endpoint's own handle of it; empty: none
};

class VideoEndpoint {
  public:
    // Sets the socket's type-of-service byte and starts the receive thread.
    VideoEndpoint(const EndpointSettings& settings, const FrameRateControl& rate);
    // Stops the receive thread and waits for it, however long that takes (at most one wait
    // of 60 ms).
    ~VideoEndpoint();
    VideoEndpoint(const VideoEndpoint&) = delete;
    VideoEndpoint& operator=(const VideoEndpoint&) = delete;

    uint32_t key() const { return key_; }
    bool paused() const { return paused_.load(); }
    void setPaused(bool paused) { paused_.store(paused); }
    void setView(const ViewPlacement& placement) { view_.set(placement); }

    // Sends one datagram to the member unless paused or its port is 0; errors are ignored.
    void send(std::span<const uint8_t> datagram) const;

    // Whether the receive thread has ended (by the stop flag or a failed wait).
    bool receiveEnded() const { return ended_.load(); }

  private:
    void receiveLoop();
    void sendReport();

    const uint32_t key_;
    const uint32_t localSourceId_;
    const int socket_;
    const FrameRateControl& rate_;
    Destination destination_;
    EndpointView view_;
    std::atomic<bool> paused_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    RecorderHooks recorder_;  // before receive_, which uses it
    ReceivePath receive_;
    std::thread thread_;
};

// Milliseconds since this process loaded the engine: the clock of receiver reports.
uint32_t processClockMs();

}  // namespace jov::video
