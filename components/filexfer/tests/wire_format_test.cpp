// The wire frames byte by byte, round trips, and the reader against hostile streams.
#include "wire_format.h"

#include <gtest/gtest.h>

namespace jov::filexfer {
namespace {

// Joins encoded frames into one byte stream, in the order given.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Each frame is one type byte, a four-byte big-endian payload length, then the payload. The
// offer's length of 18 is a 4-byte ID, a 2-byte file count, an 8-byte size, a 2-byte name length
// and the 2 name bytes.
TEST(WireFormat, LayoutsSpelledOut) {
    EXPECT_EQ(encodeHello(), (Bytes{'J', 'V', 'F', 'X', 0, 1}));
    EXPECT_EQ(encodeOffer({0x01020304, {{"ab", 0x0000000100000005}}}),
              (Bytes{1, 0, 0, 0, 18, 1, 2, 3, 4, 0, 1, 0, 0, 0, 1, 0, 0, 0, 5, 0, 2, 'a', 'b'}));
    EXPECT_EQ(encodeAccept(), (Bytes{2, 0, 0, 0, 0}));
    EXPECT_EQ(encodeDecline(Reason::tooLarge), (Bytes{3, 0, 0, 0, 1, 2}));
    const uint8_t chunk[] = {9, 8, 7};
    // Length 5 covers the 2-byte file index plus the 3 data bytes.
    EXPECT_EQ(encodeData(0x0102, chunk), (Bytes{4, 0, 0, 0, 5, 1, 2, 9, 8, 7}));
    // A cancel carries the 2-byte index and then one reason byte.
    EXPECT_EQ(encodeCancel(3, Reason::byUser), (Bytes{6, 0, 0, 0, 3, 0, 3, 1}));
    EXPECT_EQ(encodeReceived(4), (Bytes{7, 0, 0, 0, 2, 0, 4}));
    std::array<uint8_t, kHashBytes> hash{};
    hash.fill(0xAB);
    const Bytes end = encodeEnd(2, hash);
    // The length of 34 is the 2-byte index plus the 32 hash bytes.
    ASSERT_EQ(end.size(), kFrameHeaderSize + 2 + kHashBytes);
    EXPECT_EQ((Bytes(end.begin(), end.begin() + 7)), (Bytes{5, 0, 0, 0, 34, 0, 2}));
    EXPECT_EQ(end.back(), 0xAB);
}

TEST(WireFormat, EveryFrameSurvivesARoundTripFedOneByteAtATime) {
    // Covers a non-ASCII name, an empty name with size 0, and a 1024-byte name, which is accepted
    // here while 1025 fails below.
    const Offer offer{77, {{"报告.pdf", 123456789012}, {"", 0}, {std::string(1024, 'x'), 1}}};
    std::array<uint8_t, kHashBytes> hash{};
    hash[0] = 1;
    Bytes big(kChunkBytes, 0x5A);
    const Bytes stream = concat(
        {encodeHello(), encodeOffer(offer), encodeAccept(), encodeData(2, big), encodeEnd(2, hash),
         encodeCancel(1, Reason::hashMismatch), encodeReceived(0), encodeDecline(Reason::noSpace)});
    FrameReader reader(true);
    std::vector<Frame> frames;
    // Feeding one byte at a time makes the reader resume in the middle of the magic, of a header
    // and of a payload.
    for (uint8_t byte : stream) {
        reader.append(std::span(&byte, 1));
        while (auto frame = reader.next()) frames.push_back(std::move(*frame));
        ASSERT_FALSE(reader.failed()) << reader.error();
    }
    // Eight encoded pieces give seven frames: the hello is checked but never returned as a frame.
    ASSERT_EQ(frames.size(), 7u);
    EXPECT_EQ(std::get<Offer>(*decode(frames[0])), offer);
    EXPECT_TRUE(std::holds_alternative<AcceptMessage>(*decode(frames[1])));
    const auto data = std::get<DataMessage>(*decode(frames[2]));
    EXPECT_EQ(data.index, 2);
    EXPECT_TRUE(std::equal(data.bytes.begin(), data.bytes.end(), big.begin(), big.end()));
    EXPECT_EQ(std::get<EndMessage>(*decode(frames[3])).hash, hash);
    const auto cancel = std::get<CancelMessage>(*decode(frames[4]));
    EXPECT_EQ(cancel.index, 1);
    EXPECT_EQ(cancel.reason, Reason::hashMismatch);
    EXPECT_EQ(std::get<ReceivedMessage>(*decode(frames[5])).index, 0);
    EXPECT_EQ(std::get<DeclineMessage>(*decode(frames[6])).reason, Reason::noSpace);
    // Nothing is left over after the last frame.
    EXPECT_EQ(reader.buffered(), 0u);
}

// Each stream must fail as soon as its header is read, without waiting for the payload it claims.
// The claimed lengths are 0x00010003 (65,539), 0xFFFFFFFF and 0x00002001 (8,193), and the accept
// frame claims 1 where it carries none. The single byte 'G' fails before the magic is even
// complete.
TEST(WireFormat, ReaderRefusesHostileStreamsWithoutWaitingForTheClaimedBytes) {
    struct Case {
        const char* name;
        Bytes stream;
    };
    const Case cases[] = {
        {"wrong magic", {'H', 'T', 'T', 'P'}},
        {"stranger's first byte", {'G'}},
        {"future version", {'J', 'V', 'F', 'X', 0, 2}},
        {"unknown type", concat({encodeHello(), {99}})},
        {"data over a chunk", concat({encodeHello(), {4, 0, 1, 0, 3}})},
        {"offer of 4 GiB", concat({encodeHello(), {1, 0xFF, 0xFF, 0xFF, 0xFF}})},
        {"offer over its limit", concat({encodeHello(), {1, 0, 0, 0x20, 1}})},
        {"accept with payload", concat({encodeHello(), {2, 0, 0, 0, 1}})},
    };
    for (const Case& c : cases) {
        FrameReader reader(true);
        reader.append(c.stream);
        EXPECT_FALSE(reader.next().has_value()) << c.name;
        EXPECT_TRUE(reader.failed()) << c.name;
        // Once failed, it stays failed and holds nothing more.
        reader.append(encodeAccept());
        EXPECT_FALSE(reader.next().has_value()) << c.name;
    }
}

TEST(WireFormat, TruncatedStreamWaitsWithoutFailing) {
    const Bytes stream = concat({encodeHello(), encodeOffer({1, {{"a.txt", 10}}})});
    // Every prefix shorter than the whole stream, from empty to one byte short, must neither yield
    // a frame nor fail.
    for (size_t cut = 0; cut < stream.size(); ++cut) {
        FrameReader reader(true);
        reader.append(std::span(stream.data(), cut));
        EXPECT_FALSE(reader.next().has_value()) << cut;
        EXPECT_FALSE(reader.failed()) << cut;
    }
}

TEST(WireFormat, MalformedPayloadsDoNotDecode) {
    struct Case {
        const char* name;
        Frame frame;
    };
    Bytes tooManyFiles(6, 0);
    tooManyFiles[5] = static_cast<uint8_t>(kMaxFilesPerOffer + 1);
    // An offer payload with ID 1, one file and size 1, whose name length 0x0401 (1025) is one past
    // what the round trip above accepts.
    Bytes longName = {0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0x04, 0x01};
    longName.resize(longName.size() + 1025, 'x');
    const Case cases[] = {
        {"offer without files", {FrameType::offer, {0, 0, 0, 1, 0, 0}}},
        {"offer with too many files", {FrameType::offer, tooManyFiles}},
        {"name longer than allowed", {FrameType::offer, longName}},
        {"name running past the end",
         {FrameType::offer, {0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 9, 'a'}}},
        {"bytes after the last file",
         {FrameType::offer, {0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 7}}},
        {"unknown reason", {FrameType::decline, {0}}},
        {"empty chunk", {FrameType::data, {0, 1}}},
        {"short hash", {FrameType::end, {0, 1, 2, 3}}},
        {"cancel without reason", {FrameType::cancel, {0, 1}}},
    };
    // These frames pass the reader's length checks; decode alone must reject their payloads.
    for (const Case& c : cases) EXPECT_FALSE(decode(c.frame).has_value()) << c.name;
}

}  // namespace
}  // namespace jov::filexfer
