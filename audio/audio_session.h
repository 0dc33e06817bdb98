// One remote member of the meeting: its key (the member's SSRC), socket and current address,
// its decoder, play queue and ring, the reorder list, and the two threads: the receive thread
// (42 ms waits, the release rules, decoding into the play queue) and the play thread (refilling
// the ring on its notifications).
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>

#include "audio/output_mixer.h"
#include "audio/playback_ring.h"
#include "audio/reorder_list.h"
#include "audio/session_player.h"
#include "speech/codec_loader.h"
#include "speech/playback_queue.h"

namespace jov::wvaudio {

constexpr int kReceiveWaitMs = 42;
constexpr size_t kReceiveBufferBytes = 1024;

// What every session shares with the engine.
struct SessionContext {
    std::atomic<uint32_t>& flow;         // bytes received by all sessions since the start
    const std::atomic<bool>& playMuted;  // nothing is parsed or played while set
};

struct SessionAddress {
    uint32_t key = 0;
    uint32_t addressNetworkOrder = 0;
    uint16_t portHostOrder = 0;
    int socket = -1;  // the host's; never closed here
};

class AudioSession {
  public:
    // Acquires the decoder and sets the socket's options; no thread runs yet.
    AudioSession(const SessionAddress& address, speech::CodecSlotTable& codecs,
                 SessionContext context);
    // Stops both threads, takes the ring out of the mixer, drops what waits and the decoder.
    ~AudioSession();

    AudioSession(const AudioSession&) = delete;
    AudioSession& operator=(const AudioSession&) = delete;

    // Puts the ring into the mixer and starts the play thread, then the receive thread. When a
    // thread cannot be started, the session stays without threads: silent, but sent to.
    void start(OutputMixer& mixer);

    // Sends to the member's current address (the sender thread, under the session-list lock).
    void send(std::span<const uint8_t> datagram) const;

    // The receive path, one step at a time (the receive thread; public for tests and fuzzing).
    // `length` is the datagram's whole length, which exceeds the bytes given when it did not fit
    // the receive buffer: such a datagram is counted and dropped.
    void onReceived(std::span<const uint8_t> bytes, size_t length, const sockaddr_in& from);
    void tick();

    uint32_t key() const { return key_; }
    sockaddr_in destination() const;
    bool hasThreads() const { return receiveThread_.joinable(); }
    const speech::PlaybackQueue& playQueue() const { return playQueue_; }
    const ReorderList& reorderList() const { return reorder_; }
    int decoderSlot() const;

  private:
    void receiveLoop();
    void decodeAndQueue(const RtpPacket& packet);
    void stopThreads();

    const uint32_t key_;
    const int socket_;
    const SessionContext context_;
    // Address and port in network order packed in one word: the receive thread writes it whole,
    // the sender thread reads it whole, so a datagram never goes to a half-updated address.
    std::atomic<uint64_t> destination_;
    std::unique_ptr<speech::CodecBinding> decoder_;  // the receive thread's alone
    speech::PlaybackQueue playQueue_;
    PlaybackRing ring_;
    SessionPlayer player_{ring_, playQueue_};
    ReorderList reorder_;  // the receive thread's alone
    OutputMixer* mixer_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread playThread_;
    std::thread receiveThread_;
};

}  // namespace jov::wvaudio
