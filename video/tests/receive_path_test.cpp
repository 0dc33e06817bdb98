// What an endpoint shows: key and delta records through the real decompressor into a
// recording window, the decodable rule after a loss, reopening on a size change, the show
// flag, message 2031 and address learning. Datagram by datagram, without threads.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <memory>
#include <vector>

#include "fragmentation.h"
#include "frame_record.h"
#include "platform/camera/test_pattern.h"
#include "platform/window/testing/recording_window.h"
#include "receive_path.h"
#include "video_compressor.h"

namespace jov::video {
namespace {

using Bytes = std::vector<uint8_t>;
// Every datagram the sender builds carries this source ID, and the ReceivePath is built for the
// same member key. classifyDatagram treats any other source ID as foreign.
constexpr uint32_t kKey = 10007;

// A sender of numbered test-pattern frames as records, with the engine's compressor.
class PatternSender {
  public:
    // A failed open is only reported, so the test goes on with a compressor that is not open.
    PatternSender(int32_t width, int32_t height) : width_(width), height_(height) {
        EXPECT_TRUE(compressor_.open({width, height}));
    }
    // The record of the next picture; `key` restarts the sequence.
    Bytes record(uint32_t pictureNumber, bool key, uint32_t compression = 0) {
        // Three bytes per pixel, so 176×144 gives 76032 bytes. The test pattern stamps
        // `pictureNumber` into the picture so that shownPictures can read it back from each draw.
        Bytes picture(static_cast<size_t>(width_ * height_ * 3));
        camera::drawTestPattern(picture, width_, height_, {pictureNumber, 0});
        // The compressor keeps state between calls, so every call advances the sender's sequence,
        // even for records the test never delivers. A delta record depends on the calls made
        // before it.
        if (key) compressor_.restartSequence();
        auto compressed = compressor_.compress(picture);
        EXPECT_TRUE(compressed.has_value());
        const auto& format = compressor_.outputFormat();
        // The key head takes width, height and code from the compressor's output format. A nonzero
        // `compression` replaces only the code, which lets a test change the code while keeping
        // the size.
        if (key) {
            return buildKeyRecord(
                {static_cast<uint16_t>(format.width), static_cast<uint16_t>(format.height),
                 compression ? compression : format.compression},
                compressed->data);
        }
        return buildDeltaRecord(compressed->data);
    }

  private:
    int32_t width_, height_;
    VideoCompressor compressor_;
};

// The path is declared last because it is built from `view` and `destination`, which must already
// exist. The view starts with the rectangle (10, 20, 128×100) and show flag 1. The destination
// starts at address 0, port 0, until the path learns a sender.
struct Receiver {
    jov::testing::RecordingWindow window;
    EndpointView view{{window.handle(), 10, 20, 128, 100, 1}};
    Destination destination{0, 0};
    ReceivePath path{kKey, view, destination};
    // The one-argument deliver increments `frame` before using it, so the first such delivery is
    // frame 101.
    uint16_t frame = 100;

    void deliver(const Bytes& record, uint16_t frameNumber) {
        const size_t count = fragmentCount(record.size());
        for (size_t i = 0; i < count; ++i) {
            std::array<uint8_t, kMaxDatagramBytes> d{};
            const size_t n = buildFragmentDatagram(
                record, i, count, {false, frameNumber, 5u * frameNumber, kKey, 0, 0}, d);
            path.onDatagram(std::span<const uint8_t>(d.data(), n), htonl(0x7F000001), htons(6100));
        }
    }
    void deliver(const Bytes& record) { deliver(record, ++frame); }

    // Draws are read in order. A draw whose stamp cannot be read gives 0xFFFFFFFF, which appears
    // in no expected list, so it fails the comparison.
    std::vector<uint32_t> shownPictures() {
        std::vector<uint32_t> numbers;
        for (const auto& draw : window.draws()) {
            auto stamp =
                camera::readTestPattern(draw.pixels, draw.pictureWidth, draw.pictureHeight);
            numbers.push_back(stamp ? stamp->frameNumber : 0xFFFFFFFF);
        }
        return numbers;
    }
};

// The window records the picture's own size separately from the target rectangle, so the 176×144
// picture and the 128×100 rectangle are checked independently.
TEST(ReceivePath, DrawsDecodedPicturesStretchedIntoTheRectangle) {
    PatternSender sender(176, 144);
    Receiver r;
    r.deliver(sender.record(0, true));
    r.deliver(sender.record(1, false));
    ASSERT_EQ(r.shownPictures(), (std::vector<uint32_t>{0, 1}));
    const auto draw = r.window.draws().back();
    EXPECT_EQ(draw.pictureWidth, 176);
    EXPECT_EQ(draw.pictureHeight, 144);
    EXPECT_EQ(draw.x, 10);
    EXPECT_EQ(draw.y, 20);
    EXPECT_EQ(draw.width, 128);
    EXPECT_EQ(draw.height, 100);
}

// Trace: frame 9 is a delta with no key before it, so nothing opens. Key 10 and delta 11 are
// shown. Frame 12 is missing, so deltas 13 and 14 are not shown. Key 15 restores decoding, and 16
// follows. The gap from 11 to 13 counts as one loss.
TEST(ReceivePath, AfterALossDeltaRecordsWaitForTheNextKeyFrame) {
    PatternSender sender(176, 144);
    Receiver r;
    sender.record(0, true);                 // the receiver joins after this key frame
    r.deliver(sender.record(1, false), 9);  // a delta before any key: no decompressor
    EXPECT_FALSE(r.path.decompressor().isOpen());
    r.deliver(sender.record(2, true), 10);
    r.deliver(sender.record(3, false), 11);
    sender.record(4, false);  // frame 12 never arrives
    r.deliver(sender.record(5, false), 13);
    EXPECT_FALSE(r.path.decodable());
    r.deliver(sender.record(6, false), 14);
    r.deliver(sender.record(7, true), 15);
    EXPECT_TRUE(r.path.decodable());
    r.deliver(sender.record(8, false), 16);
    EXPECT_EQ(r.shownPictures(), (std::vector<uint32_t>{2, 3, 7, 8}));
    EXPECT_EQ(r.path.loss().lost(), 1u);
}

// Eleven bytes is one short of the 12-byte key head, so this record cannot open anything. A key
// record with the same size but a different code reuses the open decompressor. Only the 352×288
// record reopens it.
TEST(ReceivePath, KeyRecordsReopenTheDecompressorOnlyForAnotherSize) {
    PatternSender small(176, 144), large(352, 288);
    Receiver r;
    Bytes tooShort = small.record(0, true);
    tooShort.resize(11);
    r.deliver(tooShort);
    EXPECT_FALSE(r.path.decompressor().isOpen());

    r.deliver(small.record(1, true));
    r.deliver(small.record(2, true, 0x30355844));  // another compression code, same size
    EXPECT_EQ(r.path.decompressor().opens(), 1u);
    r.deliver(large.record(3, true));
    EXPECT_EQ(r.path.decompressor().opens(), 2u);
    EXPECT_EQ(r.shownPictures(), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(r.window.draws().back().pictureWidth, 352);
}

// Each show flag gets its own key record. All three records are decoded and counted by
// picturesShown, but only the one sent under flag 1 reaches the window.
TEST(ReceivePath, OnlyShowFlagOneDraws) {
    PatternSender sender(176, 144);
    Receiver r;
    for (int32_t show : {0, 2, 1}) {
        r.view.set({r.window.handle(), 0, 0, 128, 100, show});
        r.deliver(sender.record(static_cast<uint32_t>(show), true));
    }
    EXPECT_EQ(r.path.picturesShown(), 3u);  // all decoded
    EXPECT_EQ(r.shownPictures(), (std::vector<uint32_t>{1}));
}

// A fragment count of 30 is above the 25-fragment limit, so the fragment is dropped later. The
// datagram is still the member's, though: it returns true, posts once and teaches the path its
// sender's port.
TEST(ReceivePath, PostsForEveryMediaDatagramAndLearnsValidSenders) {
    Receiver r;
    Bytes media(40, 0);
    std::array<uint8_t, kVideoHeaderSize> header{};
    writeVideoPacketHeader({false, 1, 5, kKey, 30, 0}, header);  // count 30: dropped later
    std::copy(header.begin(), header.end(), media.begin());
    EXPECT_TRUE(r.path.onDatagram(media, htonl(0x7F000002), htons(7001)));
    EXPECT_EQ(r.window.postCount(), 1u);
    EXPECT_EQ(r.window.posts()[0].message, 2031u);
    EXPECT_EQ(r.destination.socketAddress().sin_port, htons(7001));

    // 13 to 16 bytes: the member's, so its address counts, but no media datagram.
    EXPECT_TRUE(r.path.onDatagram(std::span(media).first(16), htonl(0x7F000003), htons(7002)));
    // The last valid sender wins: after the 16-byte datagram from port 7002, the one from port
    // 7003 replaces the learnt address.
    EXPECT_TRUE(r.path.onDatagram(std::span(media).first(13), htonl(0x7F000003), htons(7003)));
    EXPECT_EQ(r.window.postCount(), 1u);
    EXPECT_EQ(r.destination.socketAddress().sin_port, htons(7003));
    EXPECT_EQ(r.destination.socketAddress().sin_addr.s_addr, htonl(0x7F000003));

    // Another member's datagram changes nothing.
    writeVideoPacketHeader({false, 1, 5, kKey + 1, 1, 0}, header);
    std::copy(header.begin(), header.end(), media.begin());
    // A foreign source ID returns false and leaves the learnt address at port 7003.
    EXPECT_FALSE(r.path.onDatagram(media, htonl(0x7F000004), htons(7004)));
    EXPECT_EQ(r.window.postCount(), 1u);
    EXPECT_EQ(r.destination.socketAddress().sin_port, htons(7003));

    // Without a window nothing is posted, and nothing breaks.
    r.view.set({nullptr, 0, 0, 0, 0, 1});
    writeVideoPacketHeader({false, 1, 5, kKey, 1, 0}, header);
    std::copy(header.begin(), header.end(), media.begin());
    // The datagram is still accepted, but with no window handle the post count stays at 1.
    EXPECT_TRUE(r.path.onDatagram(media, htonl(0x7F000002), htons(7001)));
    EXPECT_EQ(r.window.postCount(), 1u);
}

}  // namespace
}  // namespace jov::video
