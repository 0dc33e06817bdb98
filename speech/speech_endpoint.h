// One remote member: its socket and current address, its decoder, its pause and mute flags,
// and the receive thread that accepts, orders, decodes and queues the member's datagrams.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "jov_window.h"
#include "speech/codec_loader.h"
#include "speech/playback.h"
#include "speech/receive_order.h"

namespace jov::speech {

constexpr uint32_t kLevelMessage = 1524;  // level notice: (level, 0 or the member's key)
constexpr int kReceiveWaitMs = 42;
constexpr size_t kReceiveBufferBytes = 1024;

struct EndpointAddress {
    uint32_t key = 0;
    uint32_t addressNetworkOrder = 0;
    uint16_t portHostOrder = 0;
    int socket = -1;  // the host's; never closed here
    JovWindow* window = nullptr;
    int slot = 0;
};

class SpeechEndpoint {
  public:
    SpeechEndpoint(const EndpointAddress& address, SpeechPlayback& playback);
    ~SpeechEndpoint();  // stops the receive thread, drops the held datagram and the decoder

    SpeechEndpoint(const SpeechEndpoint&) = delete;
    SpeechEndpoint& operator=(const SpeechEndpoint&) = delete;

    // The socket options for a lent socket: both buffers 0 then 2080 bytes, type of service
    // 0xF0. Results are not checked.
    static void configureSocket(int socket);

    void acquireDecoder(CodecSlotTable& codecs);
    void startReceiving();
    void stopReceiving();

    // Mute: drop this member's datagrams and give the decoder's seat back; unmute takes a new
    // seat. Called with the table lock held, so the codec slot table is consistent.
    void setMute(bool on, CodecSlotTable& codecs);
    void setPause(bool on) { paused_ = on; }
    bool paused() const { return paused_; }

    // Sends to the member's current address (the capture's walk over the table).
    void send(std::span<const uint8_t> datagram) const;

    // The receive path, one step at a time (the receive thread; public for tests and fuzzing).
    void processDatagram(std::span<const uint8_t> datagram, const sockaddr_in& from);
    void tick();

    uint32_t key() const { return key_; }
    int slot() const { return slot_; }
    int decoderSlot() const;  // -1 without a working decoder
    sockaddr_in destination() const;

  private:
    void receiveLoop();
    void play(const HeldDatagram& datagram);
    void postLevel(uintptr_t level) const;

    const uint32_t key_;
    const int socket_;
    JovWindow* const window_;
    const int slot_;
    SpeechPlayback& playback_;
    // Address and port in network order, packed in one word: written by the receive thread,
    // read by the sending thread without a lock.
    std::atomic<uint64_t> destination_;
    std::atomic<bool> muted_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;  // guards the decoder while decoding and while muting
    std::unique_ptr<CodecBinding> decoder_;
    ReceiveOrder order_;  // the receive thread's alone
    std::thread thread_;
};

}  // namespace jov::speech
