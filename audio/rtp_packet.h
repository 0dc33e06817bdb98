// The audio datagram: the 12-byte RTP fixed header (version 2, payload type 18, big-endian
// sequence number, timestamp in milliseconds of the sender's clock, SSRC), an optional CSRC list
// on receipt, and four coded frames. Pure: no sockets, no threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace jov::wvaudio {

constexpr size_t kRtpHeaderSize = 12;
constexpr size_t kAudioPayloadSize = 40;  // four 10-byte coded frames, 40 ms
constexpr size_t kAudioDatagramSize = kRtpHeaderSize + kAudioPayloadSize;
constexpr uint8_t kRtpVersion = 2;
constexpr uint8_t kPayloadType = 18;

using AudioDatagram = std::array<uint8_t, kAudioDatagramSize>;

// The fields that a sender chooses; the first two bytes are always 0x80 0x12.
struct AudioPacketHeader {
    uint16_t sequence = 0;
    uint32_t timestampMs = 0;
    uint32_t ssrc = 0;
};

AudioDatagram buildAudioDatagram(const AudioPacketHeader& header,
                                 std::span<const uint8_t, kAudioPayloadSize> payload);

// A received packet, owning its bytes: it may wait in the reorder list after the receive buffer
// has been reused.
struct RtpPacket {
    uint8_t first = 0;   // version, padding, extension, CSRC count
    uint8_t second = 0;  // marker, payload type
    uint16_t sequence = 0;
    uint32_t timestampMs = 0;
    uint32_t ssrc = 0;
    std::vector<uint32_t> csrcs;
    std::vector<uint8_t> payload;  // everything after the header and its CSRC list

    uint8_t version() const { return first >> 6; }
    uint8_t payloadType() const { return second & 0x7F; }
};

// Reads a received datagram: nothing when it is shorter than 12 bytes or than its header with
// the CSRC list. Padding and extension bits are carried, not interpreted; version and payload
// type are judged later, when the packet is released.
std::optional<RtpPacket> parseRtpPacket(std::span<const uint8_t> datagram);

}  // namespace jov::wvaudio
