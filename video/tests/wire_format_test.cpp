// Video datagrams byte by byte: the packet header and the acceptance rule, fragmentation, the
// two record forms and the receiver report.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "fragmentation.h"
#include "frame_record.h"
#include "receiver_report.h"
#include "video_packet_header.h"

namespace jov::video {
namespace {

using Bytes = std::vector<uint8_t>;

// The header has frame 7, timestamp 35, count 1 and index 0, and the rest of the datagram is 0xEE.
// Only min(length, 16) header bytes are copied, so a 12-byte datagram keeps the source ID but
// loses the count and index bytes.
Bytes mediaDatagram(uint32_t sourceId, size_t length) {
    Bytes d(length, 0xEE);
    std::array<uint8_t, kVideoHeaderSize> header{};
    writeVideoPacketHeader({false, 7, 35, sourceId, 1, 0}, header);
    std::copy_n(header.begin(), std::min(length, kVideoHeaderSize), d.begin());
    return d;
}

// The expected bytes show the frame number and timestamp big-endian in bytes 2–7, the source ID
// little-endian in bytes 8–11, then count, index and two zero bytes. A true first field changes
// byte 0 from 0x02 to 0x0A.
TEST(VideoPacketHeader, LaysOutFieldsInTheirByteOrders) {
    std::array<uint8_t, kVideoHeaderSize> out{};
    writeVideoPacketHeader({false, 0x1234, 0x01020304, 0xA1B2C3D4, 3, 2}, out);
    EXPECT_EQ(Bytes(out.begin(), out.end()), (Bytes{0x02, 0x48, 0x12, 0x34, 0x01, 0x02, 0x03, 0x04,
                                                    0xD4, 0xC3, 0xB2, 0xA1, 3, 2, 0, 0}));
    writeVideoPacketHeader({true, 0, 0, 1, 0, 0}, out);
    EXPECT_EQ(out[0], 0x0A);
    EXPECT_EQ(out[1], 0x48);
}

TEST(VideoPacketHeader, AcceptsOnlyTheMembersOwnDatagrams) {
    constexpr uint32_t kKey = 10007;
    struct Case {
        const char* name;
        Bytes datagram;
        DatagramKind kind;
    };
    auto with = [](Bytes d, size_t at, uint8_t value) {
        d[at] = value;
        return d;
    };
    // Only some bits are checked. In byte 0, 0x01 and 0x03 are rejected while 0x06 passes. In byte
    // 1, 0x46 is rejected while 0x49 passes. A 28-byte datagram starting 0x0A is a report.
    const Case cases[] = {
        {"12 bytes is too short", mediaDatagram(kKey, 12), DatagramKind::foreign},
        {"13 bytes is the member's", mediaDatagram(kKey, 13), DatagramKind::media},
        {"16 bytes", mediaDatagram(kKey, 16), DatagramKind::media},
        {"another source id", mediaDatagram(kKey + 1, 100), DatagramKind::foreign},
        {"version 1", with(mediaDatagram(kKey, 100), 0, 0x01), DatagramKind::foreign},
        {"version 3", with(mediaDatagram(kKey, 100), 0, 0x03), DatagramKind::foreign},
        {"payload type 35", with(mediaDatagram(kKey, 100), 1, 0x46), DatagramKind::foreign},
        {"marker bit ignored", with(mediaDatagram(kKey, 100), 1, 0x49), DatagramKind::media},
        {"bit 2 ignored", with(mediaDatagram(kKey, 100), 0, 0x06), DatagramKind::media},
        {"report", with(mediaDatagram(kKey, 28), 0, 0x0A), DatagramKind::report},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classifyDatagram(c.datagram, kKey), c.kind) << c.name;
    }
    // Sixteen bytes is a media datagram but carries no payload, so no fragment is read. Seventeen
    // bytes yields a one-byte fragment.
    EXPECT_FALSE(readMediaFragment(mediaDatagram(kKey, 16)).has_value());
    const auto fragment = readMediaFragment(mediaDatagram(kKey, 17));
    ASSERT_TRUE(fragment.has_value());
    EXPECT_EQ(fragment->data.size(), 1u);
    EXPECT_EQ(fragment->header.frameNumber, 7);
    EXPECT_EQ(fragment->header.timestamp, 35u);
    EXPECT_EQ(fragment->header.sourceId, kKey);
}

TEST(Fragmentation, CutsRecordsIntoThousandByteFragments) {
    struct Case {
        size_t length;
        size_t count;
        size_t lastFragment;
    };
    // The count is the length divided by 1000, rounded up, and the last fragment takes the
    // remainder: 2500 gives 1000, 1000 and 500. 25001 needs 26 fragments, more than kMaxFragments,
    // so only its count is checked.
    const Case cases[] = {{1, 1, 1},      {1000, 1, 1000},   {1001, 2, 1},
                          {2500, 3, 500}, {25000, 25, 1000}, {25001, 26, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(fragmentCount(c.length), c.count);
        if (c.count > kMaxFragments) continue;
        Bytes record(c.length);
        // The uint8_t values wrap every 256 bytes, so neighbouring fragments hold different bytes
        // and a misordered join would not match.
        std::iota(record.begin(), record.end(), uint8_t{0});
        Bytes joined;
        for (size_t i = 0; i < c.count; ++i) {
            std::array<uint8_t, kMaxDatagramBytes> out{};
            const size_t n =
                buildFragmentDatagram(record, i, c.count, {false, 9, 40, 5, 0, 0}, out);
            EXPECT_EQ(n, kVideoHeaderSize + (i + 1 == c.count ? c.lastFragment : kFragmentBytes));
            EXPECT_EQ(out[0], 0x02);
            EXPECT_EQ(out[12], c.count);
            EXPECT_EQ(out[13], i);
            joined.insert(joined.end(), out.begin() + kVideoHeaderSize, out.begin() + n);
        }
        EXPECT_EQ(joined, record);
    }
    // An empty record has no fragments.
    EXPECT_EQ(fragmentCount(0), 0u);
}

TEST(FrameRecord, KeyAndDeltaForms) {
    const Bytes data{0xAA, 0xBB};
    // A key record is byte 1, width and height as 16-bit little-endian, two zero bytes, the code
    // as 32-bit little-endian, then the data: a 12-byte head. A delta record is byte 0 followed by
    // the data.
    EXPECT_EQ(buildKeyRecord({176, 144, 0x34363248}, data),
              (Bytes{1, 0, 176, 0, 144, 0, 0, 0, 0x48, 0x32, 0x36, 0x34, 0xAA, 0xBB}));
    EXPECT_EQ(buildDeltaRecord(data), (Bytes{0, 0xAA, 0xBB}));

    const Bytes key = buildKeyRecord({640, 480, 0x34363248}, {});
    EXPECT_TRUE(isKeyRecord(key));
    EXPECT_EQ(readKeyRecordHead(key), (KeyRecordHead{640, 480, 0x34363248}));
    // One byte short of the head gives no head.
    EXPECT_FALSE(readKeyRecordHead(std::span(key).first(11)).has_value());
    EXPECT_FALSE(isKeyRecord(Bytes{0, 1}));
    // Only a first byte of 1 marks a key record, and an empty record is neither form.
    EXPECT_FALSE(isKeyRecord(Bytes{2}));  // anything but 1 is the delta form
    EXPECT_FALSE(isKeyRecord(Bytes{}));
}

TEST(ReceiverReport, Is28BytesWithItsFixedWords) {
    const auto bytes = buildReceiverReport({0x01020304, 10007, 5, 2, 1});
    // After 0x0A 0x48 and two zero bytes come the first field big-endian and 10007 little-endian
    // (0x2717). Then come the 16-bit words 1 and 4, which the input does not supply, and the last
    // three inputs as 32-bit little-endian.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()),
              (Bytes{0x0A, 0x48, 0, 0, 0x01, 0x02, 0x03, 0x04, 0x17, 0x27, 0, 0, 1, 0,
                     4,    0,    5, 0, 0,    0,    2,    0,    0,    0,    1, 0, 0, 0}));
    // A report is valid for the endpoint of the reporting member's key.
    EXPECT_EQ(classifyDatagram(bytes, 10007), DatagramKind::report);
}

}  // namespace
}  // namespace jov::video
