// The screen-sharing stream: its bytes, a round trip through the reader in pieces of every
// size, and the reader against damaged, oversized and cut-off input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wire_format.h"

namespace {

using namespace jov::scrgrab;
using Bytes = std::vector<uint8_t>;

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The hello is the four magic bytes, then version 1 as 0,1, then the sharer number big-endian, so
// 0x01020304 comes out as 1,2,3,4.
TEST(WireFormat, HelloAndPictureFramesAreLaidOutByteByByte) {
    EXPECT_EQ(encodeHello({0x01020304}), (Bytes{'J', 'S', 'C', 'R', 0, 1, 1, 2, 3, 4}));
    const Bytes compressed{0xAA, 0xBB};
    // Traced: type 1, length 7 (five picture-head bytes plus two compressed), width 1280 as
    // 0x05,0x00, height 720 as 0x02,0xD0, flags 1 for a key frame, then the compressed bytes.
    EXPECT_EQ(encodePicture({1280, 720, true}, compressed),
              (Bytes{1, 0, 0, 0, 7, 0x05, 0x00, 0x02, 0xD0, 1, 0xAA, 0xBB}));
    // Control frames carry only the type and a zero length.
    EXPECT_EQ(encodeFrame(FrameType::stop), (Bytes{2, 0, 0, 0, 0}));
    EXPECT_EQ(encodeFrame(FrameType::keyRequest), (Bytes{3, 0, 0, 0, 0}));
}

TEST(WireFormat, FramesComeBackWholeHoweverTheStreamIsCut) {
    const Bytes keyData(3000, 0x11);
    const Bytes deltaData{9, 8, 7};
    // The 3000-byte key payload spans many pieces at every piece size below except the whole
    // stream.
    const Bytes stream = concat({encodeHello({10007}), encodePicture({640, 360, true}, keyData),
                                 encodePicture({640, 360, false}, deltaData),
                                 encodeFrame(FrameType::keyRequest), encodeFrame(FrameType::stop)});
    // One-byte pieces make the reader wait through nine calls for the hello, 7 cuts heads and
    // payloads midway, and the last size hands everything over in one call.
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{1000}, stream.size()}) {
        SCOPED_TRACE(testing::Message() << "pieces of " << piece);
        FrameReader reader(FrameReader::Start::hello);
        std::vector<Frame> frames;
        for (size_t at = 0; at < stream.size(); at += piece) {
            // Every complete frame is drained after each piece, so several frames finishing inside
            // one piece are all picked up.
            reader.append(std::span(stream).subspan(at, std::min(piece, stream.size() - at)));
            while (auto frame = reader.next()) frames.push_back(std::move(*frame));
        }
        ASSERT_FALSE(reader.failed()) << reader.error();
        ASSERT_TRUE(reader.hello().has_value());
        EXPECT_EQ(reader.hello()->sharerId, 10007u);
        ASSERT_EQ(frames.size(), 4u);
        auto key = decodePicture(frames[0].payload);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->head.width, 640);
        EXPECT_EQ(key->head.height, 360);
        EXPECT_TRUE(key->head.key);
        EXPECT_EQ(Bytes(key->compressed.begin(), key->compressed.end()), keyData);
        auto delta = decodePicture(frames[1].payload);
        ASSERT_TRUE(delta.has_value());
        EXPECT_FALSE(delta->head.key);
        EXPECT_EQ(Bytes(delta->compressed.begin(), delta->compressed.end()), deltaData);
        EXPECT_EQ(frames[2].type, FrameType::keyRequest);
        EXPECT_EQ(frames[3].type, FrameType::stop);
        // Nothing is left waiting once the last frame is taken.
        EXPECT_EQ(reader.pendingBytes(), 0u);
    }
}

TEST(WireFormat, TheReaderStopsAtDamageAndNeverWaitsForAnOversizedFrame) {
    const Bytes hello = encodeHello({5});
    struct Case {
        const char* name;
        FrameReader::Start start;
        Bytes stream;
        size_t framesBefore;
        bool fails;
    };
    // Each case gives how many frames come out before the reader stops, and whether it stops
    // failed or only waits for more bytes; 0x00400001 is 4 MiB plus one, one over kMaxPayload, and
    // must fail on the head alone.
    const Case cases[] = {
        {"wrong magic", FrameReader::Start::hello, {'J', 'S', 'C', 'X', 0, 1, 0, 0, 0, 5}, 0, true},
        {"other version",
         FrameReader::Start::hello,
         {'J', 'S', 'C', 'R', 0, 2, 0, 0, 0, 5},
         0,
         true},
        {"type 0", FrameReader::Start::frames, {0, 0, 0, 0, 0}, 0, true},
        {"type 4 after a stop",
         FrameReader::Start::frames,
         {2, 0, 0, 0, 0, 4, 0, 0, 0, 0},
         1,
         true},
        {"length over the limit, head only", FrameReader::Start::hello,
         concat({hello, {1, 0x00, 0x40, 0x00, 0x01}}), 0, true},
        {"length 4 GiB", FrameReader::Start::frames, {1, 0xFF, 0xFF, 0xFF, 0xFF}, 0, true},
        {"stop with a payload", FrameReader::Start::frames, {2, 0, 0, 0, 1, 0}, 0, true},
        {"cut-off hello", FrameReader::Start::hello, {'J', 'S', 'C'}, 0, false},
        {"cut-off head", FrameReader::Start::frames, {1, 0, 0}, 0, false},
        {"cut-off payload", FrameReader::Start::frames, {1, 0, 0, 0, 9, 1, 2}, 0, false},
        {"frames before a hello", FrameReader::Start::hello, encodeFrame(FrameType::stop), 0,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameReader reader(c.start);
        reader.append(c.stream);
        size_t frames = 0;
        while (reader.next()) ++frames;
        // For "type 4 after a stop" the stop comes out first, and the bad type fails on the
        // following call.
        EXPECT_EQ(frames, c.framesBefore);
        EXPECT_EQ(reader.failed(), c.fails);
        if (c.fails) {
            EXPECT_FALSE(reader.error().empty());
            // A failed reader drops every byte it held.
            EXPECT_EQ(reader.pendingBytes(), 0u);
            // Nothing more is taken once it failed.
            reader.append(encodeFrame(FrameType::stop));
            EXPECT_FALSE(reader.next().has_value());
        }
    }
}

TEST(WireFormat, PicturesOfUnusableSizesAreRefused) {
    struct Case {
        int32_t width, height;
        bool usable;
    };
    // 1922 and 1082 pass the limits by two, 14 is under the minimum side, 1279 and 719 are odd,
    // and 65534 fits the u16 field but is far past the width limit.
    const Case cases[] = {
        {1920, 1080, true},  {16, 16, true},    {1280, 720, true},  {1922, 1080, false},
        {1920, 1082, false}, {14, 720, false},  {1279, 720, false}, {1280, 719, false},
        {0, 0, false},       {65534, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const Bytes frame = encodePicture({c.width, c.height, true}, Bytes{1});
        // decodePicture takes the payload without the five-byte frame head.
        const auto payload = std::span(frame).subspan(kFrameHeadSize);
        EXPECT_EQ(decodePicture(payload).has_value(), c.usable);
    }
    // A picture head without compressed bytes is no picture.
    const Bytes empty = encodePicture({640, 480, true}, {});
    // The payload is exactly the five-byte picture head, and decodePicture needs more than that.
    EXPECT_FALSE(decodePicture(std::span(empty).subspan(kFrameHeadSize)).has_value());
}

}  // namespace
