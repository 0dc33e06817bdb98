// Building and reading the RTP datagram field by field.
#include "audio/rtp_packet.h"

#include "platform/bytes/byte_order.h"

namespace jov::wvaudio {

AudioDatagram buildAudioDatagram(const AudioPacketHeader& header,
                                 std::span<const uint8_t, kAudioPayloadSize> payload) {
    AudioDatagram datagram{};
    datagram[0] = kRtpVersion << 6;  // no padding, no extension, no CSRC
    datagram[1] = kPayloadType;      // marker clear
    // Fields go big-endian at the fixed RTP offsets: sequence at 2, timestamp at 4, SSRC at 8.
    putBe16(datagram, 2, header.sequence);
    putBe32(datagram, 4, header.timestampMs);
    putBe32(datagram, 8, header.ssrc);
    // The payload fills bytes 12 to 51, so the datagram is exactly 52 bytes with no CSRC list.
    std::copy(payload.begin(), payload.end(), datagram.begin() + kRtpHeaderSize);
    return datagram;
}

std::optional<RtpPacket> parseRtpPacket(std::span<const uint8_t> datagram) {
    if (datagram.size() < kRtpHeaderSize) return std::nullopt;
    // The low four bits count CSRCs, 0 to 15: first byte 0x8F means a 72-byte header, so a 52-byte
    // datagram carrying it is rejected.
    const size_t csrcCount = datagram[0] & 0x0F;
    const size_t headerSize = kRtpHeaderSize + 4 * csrcCount;
    if (datagram.size() < headerSize) return std::nullopt;
    RtpPacket packet;
    packet.first = datagram[0];
    packet.second = datagram[1];
    packet.sequence = getBe16(datagram, 2);
    packet.timestampMs = getBe32(datagram, 4);
    packet.ssrc = getBe32(datagram, 8);
    packet.csrcs.reserve(csrcCount);
    for (size_t i = 0; i < csrcCount; ++i) {
        packet.csrcs.push_back(getBe32(datagram, kRtpHeaderSize + 4 * i));
    }
    // Whatever follows the header, possibly nothing, becomes the payload; padding bytes are not
    // stripped.
    packet.payload.assign(datagram.begin() + static_cast<std::ptrdiff_t>(headerSize),
                          datagram.end());
    return packet;
}

}  // namespace jov::wvaudio
