// Video datagram header: layout and acceptance.
#include "video_packet_header.h"

#include "platform/bytes/byte_order.h"

namespace jov::video {

void writeVideoPacketHeader(const VideoPacketHeader& header,
                            std::span<uint8_t, kVideoHeaderSize> out) {
    // Frame number and timestamp are written big-endian but the source id little-endian; bytes 14
    // and 15 are always zero.
    out[0] = header.report ? kReportFlags : kMediaFlags;
    out[1] = kPayloadTypeByte;
    putBe16(out, 2, header.frameNumber);
    putBe32(out, 4, header.timestamp);
    putLe32(out, 8, header.sourceId);
    out[12] = header.fragmentCount;
    out[13] = header.fragmentIndex;
    out[14] = 0;
    out[15] = 0;
}

DatagramKind classifyDatagram(std::span<const uint8_t> datagram, uint32_t key) {
    // The source id ends at byte 12. A datagram of 13 to 16 bytes passes as media, but
    // readMediaFragment then rejects it.
    if (datagram.size() <= 12) return DatagramKind::foreign;
    // The version is the low two bits of byte 0; the payload type is the top seven bits of byte 1,
    // so 0x48 >> 1 = 36.
    if ((datagram[0] & 0x03) != 2 || (datagram[1] >> 1) != 36) return DatagramKind::foreign;
    if (getLe32(datagram, 8) != key) return DatagramKind::foreign;
    return (datagram[0] & 0x08) ? DatagramKind::report : DatagramKind::media;
}

std::optional<MediaFragment> readMediaFragment(std::span<const uint8_t> datagram) {
    // A header alone gives nothing, so every accepted fragment carries at least one data byte.
    if (datagram.size() <= kVideoHeaderSize) return std::nullopt;
    MediaFragment fragment;
    fragment.header.report = (datagram[0] & 0x08) != 0;
    fragment.header.frameNumber = getBe16(datagram, 2);
    fragment.header.timestamp = getBe32(datagram, 4);
    fragment.header.sourceId = getLe32(datagram, 8);
    fragment.header.fragmentCount = datagram[12];
    fragment.header.fragmentIndex = datagram[13];
    // The data aliases the caller's datagram buffer and is valid only as long as that buffer.
    fragment.data = datagram.subspan(kVideoHeaderSize);
    return fragment;
}

}  // namespace jov::video
