// The RTP datagram byte by byte, and what the parse accepts.
#include "audio/rtp_packet.h"

#include <gtest/gtest.h>

#include <numeric>

namespace jov::wvaudio {
namespace {

// Builds a 40-byte payload, since 52 minus the 12-byte header leaves 40. It counts up from 100
// (100, 101, …, 139), so any shifted, cut or doubled byte in the copy shows up as a mismatch.
std::array<uint8_t, kAudioPayloadSize> countingPayload() {
    std::array<uint8_t, kAudioPayloadSize> payload{};
    std::iota(payload.begin(), payload.end(), uint8_t{100});
    return payload;
}

// Expected header bytes: 0x80 is version 2 with no padding, no extension and no CSRCs; 0x12 is
// marker clear and payload type 18. Then come the sequence, timestamp and SSRC, each big-endian,
// and the payload follows at byte 12.
TEST(RtpPacket, DatagramIsTheFixedHeaderInNetworkOrderFollowedByFourFrames) {
    const auto payload = countingPayload();
    const AudioDatagram d = buildAudioDatagram({0xA1B2, 0x01020304, 0xCAFEF00D}, payload);
    const std::array<uint8_t, 12> expected{0x80, 0x12, 0xA1, 0xB2, 0x01, 0x02,
                                           0x03, 0x04, 0xCA, 0xFE, 0xF0, 0x0D};
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), d.begin()));
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), d.begin() + 12));
    EXPECT_EQ(d.size(), 52u);
}

TEST(RtpPacket, ParseReadsWhatWasBuilt) {
    // Edge values: 65535 is the largest sequence number and 4000000000 is above INT32_MAX, so a
    // signed or narrower read on the parse side would fail the checks below.
    const auto d = buildAudioDatagram({65535, 4000000000u, 7}, countingPayload());
    const auto p = parseRtpPacket(d);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->version(), 2);
    EXPECT_EQ(p->payloadType(), 18);
    EXPECT_EQ(p->sequence, 65535);
    EXPECT_EQ(p->timestampMs, 4000000000u);
    EXPECT_EQ(p->ssrc, 7u);
    EXPECT_TRUE(p->csrcs.empty());
    const auto payload = countingPayload();
    EXPECT_EQ(p->payload, std::vector<uint8_t>(payload.begin(), payload.end()));
}

// One table row: the datagram, whether the parse must accept it, and, only when it does, the CSRC
// count and payload length expected.
struct ParseCase {
    const char* name;
    std::vector<uint8_t> datagram;
    bool parses;
    size_t csrcs;
    size_t payloadBytes;
};

// Fills the datagram with 0xEE and sets the first two bytes only where they exist, so empty and
// one-byte datagrams can be built without writing out of range.
std::vector<uint8_t> withHeader(uint8_t first, uint8_t second, size_t totalBytes) {
    std::vector<uint8_t> d(totalBytes, 0xEE);
    if (totalBytes > 0) d[0] = first;
    if (totalBytes > 1) d[1] = second;
    return d;
}

TEST(RtpPacket, ParseTakesTheCsrcListIntoTheHeaderAndDropsWhatIsShorter) {
    // The header needs 12 + 4·CC bytes, with CC the low four bits of byte 0. For 0x81, 16 bytes
    // are needed, so 56 leaves 40 of payload and 15 is too short. For 0x8F, 12 + 60 = 72 parses
    // with an empty payload and 71 fails. 0xB0 and 0x92 set the padding, extension and marker
    // bits, yet 40 of 52 bytes stay payload. 0x40 is version 1 with type 0.
    const ParseCase cases[] = {
        {"empty", {}, false, 0, 0},
        {"eleven bytes", withHeader(0x80, 0x12, 11), false, 0, 0},
        {"header alone: empty payload", withHeader(0x80, 0x12, 12), true, 0, 0},
        {"one CSRC: 16-byte header", withHeader(0x81, 0x12, 56), true, 1, 40},
        {"one CSRC, 15 bytes", withHeader(0x81, 0x12, 15), false, 0, 0},
        {"fifteen CSRCs, 72 bytes", withHeader(0x8F, 0x12, 72), true, 15, 0},
        {"fifteen CSRCs, 71 bytes", withHeader(0x8F, 0x12, 71), false, 0, 0},
        {"padding and extension not interpreted", withHeader(0xB0, 0x92, 52), true, 0, 40},
        {"other version and type still parse", withHeader(0x40, 0x00, 52), true, 0, 40},
    };
    for (const auto& c : cases) {
        const auto p = parseRtpPacket(c.datagram);
        // ASSERT ends the test at the first case whose acceptance is wrong, and the streamed name
        // tells which one.
        ASSERT_EQ(p.has_value(), c.parses) << c.name;
        if (!p) continue;
        EXPECT_EQ(p->csrcs.size(), c.csrcs) << c.name;
        EXPECT_EQ(p->payload.size(), c.payloadBytes) << c.name;
    }
}

TEST(RtpPacket, CsrcEntriesAreReadInNetworkOrder) {
    // 0x82 declares two CSRCs, so 12 + 8 = 20 bytes exactly with no payload. Bytes 12–19 hold the
    // two CSRCs big-endian, giving 5 and 0x12345678.
    auto d = withHeader(0x82, 0x12, 20);
    const uint8_t csrcs[] = {0, 0, 0, 5, 0x12, 0x34, 0x56, 0x78};
    std::copy(std::begin(csrcs), std::end(csrcs), d.begin() + 12);
    const auto p = parseRtpPacket(d);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->csrcs, (std::vector<uint32_t>{5, 0x12345678}));
}

}  // namespace
}  // namespace jov::wvaudio
