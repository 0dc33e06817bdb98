// The 16-byte header in front of every video datagram, and the acceptance rule of a receiving
// endpoint. Pure functions: no sockets, no threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace jov::video {

constexpr size_t kVideoHeaderSize = 16;
constexpr size_t kFragmentBytes = 1000;
constexpr size_t kMaxFragments = 25;
constexpr size_t kMaxRecordBytes = kFragmentBytes * kMaxFragments;       // 25000
constexpr size_t kMaxDatagramBytes = kVideoHeaderSize + kFragmentBytes;  // 1016

constexpr uint8_t kMediaFlags = 0x02;       // version 2
constexpr uint8_t kReportFlags = 0x0A;      // version 2, report flag
constexpr uint8_t kPayloadTypeByte = 0x48;  // payload type 36 in bits 1-7

struct VideoPacketHeader {
    bool report = false;
    uint16_t frameNumber = 0;  // big-endian on the wire
    uint32_t timestamp = 0;    // big-endian
    uint32_t sourceId = 0;     // little-endian
    uint8_t fragmentCount = 0;
    uint8_t fragmentIndex = 0;
};

void writeVideoPacketHeader(const VideoPacketHeader& header,
                            std::span<uint8_t, kVideoHeaderSize> out);

// What an endpoint makes of a received datagram.
enum class DatagramKind {
    foreign,  // too short, wrong version or payload type, or another source id: dropped
    report,   // a receiver report from the member: only its address counts
    media,    // a fragment (or too short to be one; see readMediaFragment)
};

// A datagram longer than 12 bytes with version 2, payload type 36 and source id == key is the
// member's; its report flag tells a report from media.
DatagramKind classifyDatagram(std::span<const uint8_t> datagram, uint32_t key);

struct MediaFragment {
    VideoPacketHeader header;
    std::span<const uint8_t> data;  // the bytes after the header
};

// The header fields and data of a media datagram; nothing for 16 bytes or fewer.
std::optional<MediaFragment> readMediaFragment(std::span<const uint8_t> datagram);

}  // namespace jov::video
