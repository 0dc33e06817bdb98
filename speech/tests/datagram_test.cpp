// The speech datagram byte by byte, and which received headers pass.
#include <gtest/gtest.h>

#include <numeric>

#include "speech/datagram.h"

namespace jov::speech {
namespace {

TEST(SpeechDatagram, HeaderBytesAreLaidOutExactly) {
    std::array<uint8_t, kSpeechPayloadSize> payload;
    // Counting up from 0x40 gives every payload byte a distinct value, so a payload copied to the
    // wrong offset or reversed would fail the comparison below.
    std::iota(payload.begin(), payload.end(), uint8_t{0x40});
    const SpeechDatagram d = buildSpeechDatagram({0xFFFE, 0x01020304, 1000}, payload);

    // The sequence 0xFFFE and the timestamp 0x01020304 are written high byte first, while source
    // ID 1000 (0x03E8) is written low byte first as E8 03 00 00; the last four header bytes stay
    // zero.
    const std::array<uint8_t, kSpeechHeaderSize> header{0x02, 0x24, 0xFF, 0xFE, 0x01, 0x02,
                                                        0x03, 0x04, 0xE8, 0x03, 0x00, 0x00,
                                                        0x00, 0x00, 0x00, 0x00};
    EXPECT_TRUE(std::equal(header.begin(), header.end(), d.begin()));
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), d.begin() + kSpeechHeaderSize));
    // 16 header bytes plus the 40 payload bytes.
    EXPECT_EQ(d.size(), 56u);

    const auto read = readSpeechDatagram(d);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->header.sequence, 0xFFFE);
    EXPECT_EQ(read->header.timestampMs, 0x01020304u);
    EXPECT_EQ(read->header.sourceId, 1000u);
    EXPECT_EQ(read->payload.size(), kSpeechPayloadSize);
}

TEST(SpeechDatagram, OnlyTheVersionAndPayloadTypeBitsAreExamined) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool accepted;
        size_t payload;
    };
    // Builds a zero-filled datagram of the header size plus the given payload length, with only
    // the first two bytes set.
    auto header = [](uint8_t b0, uint8_t b1, size_t payload) {
        std::vector<uint8_t> d(kSpeechHeaderSize + payload, 0);
        d[0] = b0;
        d[1] = b1;
        return d;
    };
    // Length is only checked against the header: a header-only or 39-byte payload is accepted, and
    // 15 bytes or none are refused.
    const Case cases[] = {
        {"ours", header(0x02, 0x24, 40), true, 40},
        {"other bits set", header(0x06, 0x25, 40), true, 40},
        {"all other bits set", header(0xFE, 0x25, 40), true, 40},
        {"standard bit order", header(0x80, 0x12, 40), false, 0},
        {"version 3", header(0x03, 0x24, 40), false, 0},
        {"payload type 19", header(0x02, 0x26, 40), false, 0},
        {"header only", header(0x02, 0x24, 0), true, 0},
        {"odd payload", header(0x02, 0x24, 39), true, 39},
        {"short", std::vector<uint8_t>{0x02, 0x24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false,
         0},
        {"empty", {}, false, 0},
    };
    for (const auto& c : cases) {
        const auto read = readSpeechDatagram(c.bytes);
        EXPECT_EQ(read.has_value(), c.accepted) << c.name;
        if (read) {
            EXPECT_EQ(read->payload.size(), c.payload) << c.name;
        }
    }
}

}  // namespace
}  // namespace jov::speech
