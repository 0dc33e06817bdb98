// The speech datagram: a 16-byte header (0x02 0x24, big-endian sequence number and timestamp,
// little-endian source id, four zero bytes) and four coded frames. Pure: no sockets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace jov::speech {

struct SpeechPacketHeader {
    uint16_t sequence = 0;
    uint32_t timestampMs = 0;
    uint32_t sourceId = 0;
};

constexpr size_t kSpeechHeaderSize = 16;
constexpr size_t kSpeechPayloadSize = 40;  // four 10-byte coded frames, 40 ms
constexpr size_t kSpeechDatagramSize = kSpeechHeaderSize + kSpeechPayloadSize;

using SpeechDatagram = std::array<uint8_t, kSpeechDatagramSize>;

SpeechDatagram buildSpeechDatagram(const SpeechPacketHeader& header,
                                   std::span<const uint8_t, kSpeechPayloadSize> payload);

struct ReceivedSpeech {
    SpeechPacketHeader header;
    std::span<const uint8_t> payload;  // everything after the header, whatever its length
};

// Reads a received datagram. Nothing when it is shorter than the header or its first two bytes
// do not carry version 2 and payload type 18 in the low-bit-first layout; the other bits of
// those two bytes are not examined.
std::optional<ReceivedSpeech> readSpeechDatagram(std::span<const uint8_t> datagram);

}  // namespace jov::speech
