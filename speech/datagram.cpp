// Building and reading the speech datagram.
#include "speech/datagram.h"

#include <algorithm>

#include "platform/bytes/byte_order.h"

namespace jov::speech {

namespace {
constexpr uint8_t kFirstFlags = 0x02;   // version 2 in bits 0-1
constexpr uint8_t kSecondFlags = 0x24;  // payload type 18 in bits 1-7
}  // namespace

SpeechDatagram buildSpeechDatagram(const SpeechPacketHeader& header,
                                   std::span<const uint8_t, kSpeechPayloadSize> payload) {
    SpeechDatagram d{};
    // Version 2 sits in the low two bits; the reader compares only those two bits.
    d[0] = kFirstFlags;
    // 0x24 is 18 shifted left by one, leaving bit 0 clear; the reader ignores bit 0.
    d[1] = kSecondFlags;
    putBe16(d, 2, header.sequence);
    putBe32(d, 4, header.timestampMs);
    // Only the source id is little-endian, unlike the sequence and the timestamp.
    putLe32(d, 8, header.sourceId);
    // Bytes 12-15 stay zero from the value-initialised array, and the 40 payload bytes start at
    // byte 16.
    std::copy(payload.begin(), payload.end(), d.begin() + kSpeechHeaderSize);
    return d;
}

std::optional<ReceivedSpeech> readSpeechDatagram(std::span<const uint8_t> datagram) {
    if (datagram.size() < kSpeechHeaderSize) return std::nullopt;
    // A first byte of 0x06 still passes, since 0x06 & 0x03 is 0x02.
    if ((datagram[0] & 0x03) != kFirstFlags || (datagram[1] & 0xFE) != kSecondFlags) {
        return std::nullopt;
    }
    ReceivedSpeech r;
    r.header.sequence = getBe16(datagram, 2);
    r.header.timestampMs = getBe32(datagram, 4);
    r.header.sourceId = getLe32(datagram, 8);
    // The length is not checked here: a 16-byte datagram gives an empty payload.
    r.payload = datagram.subspan(kSpeechHeaderSize);
    return r;
}

}  // namespace jov::speech
