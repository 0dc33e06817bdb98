// The 12 endpoint slots and the table lock. Lock order everywhere: table, endpoint, queue.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "speech/codec_loader.h"
#include "speech/playback.h"
#include "speech/speech_endpoint.h"

namespace jov::speech {

class SpeechEndpointTable {
  public:
    static constexpr int kSlotCount = 12;

    SpeechEndpointTable(CodecSlotTable& codecs, SpeechPlayback& playback);
    ~SpeechEndpointTable();  // removes every endpoint

    // Refused for a key already in the table and for a full table; otherwise the endpoint goes
    // into the lowest empty slot, with its socket configured, a decoder and a receive thread.
    bool add(uint32_t key, uint32_t addressNetworkOrder, uint16_t portHostOrder, int socket,
             JovWindow* window);
    bool remove(uint32_t key);  // the lowest slot with the key; false when none has it
    void removeAll();
    void pause(uint32_t key, bool on);
    void mute(uint32_t key, bool on);

    // One send to every endpoint that is not paused, in slot order, under the table lock.
    void sendToAll(std::span<const uint8_t> datagram);

    // Observers for tests and tools.
    std::optional<int> slotOf(uint32_t key) const;
    int decoderSlotOf(uint32_t key) const;  // -1 without a decoder or without the key
    int size() const;

  private:
    CodecSlotTable& codecs_;
    SpeechPlayback& playback_;
    mutable std::mutex mutex_;
    std::array<std::unique_ptr<SpeechEndpoint>, kSlotCount> slots_;
};

}  // namespace jov::speech
