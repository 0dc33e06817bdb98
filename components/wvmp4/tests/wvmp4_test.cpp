// The codec driver: opening by handler, sequences that start with a key frame, frames that fit
// the record limit at every capture size, decompression from any key frame, damaged input.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "platform/camera/camera.h"
#include "platform/camera/test_pattern.h"
#include "platform/testing/picture_quality.h"
#include "wvmp4.h"

namespace {

using Picture = std::vector<uint8_t>;

// The deleters let unique_ptr close handles on every exit path, including an early return from a
// failed ASSERT.
struct CompressorDeleter {
    void operator()(Wvmp4Compressor* c) const { Wvmp4_CloseCompressor(c); }
};
struct DecompressorDeleter {
    void operator()(Wvmp4Decompressor* d) const { Wvmp4_CloseDecompressor(d); }
};
using Compressor = std::unique_ptr<Wvmp4Compressor, CompressorDeleter>;
using Decompressor = std::unique_ptr<Wvmp4Decompressor, DecompressorDeleter>;

// One compressed frame, trimmed to its real length.
struct Compressed {
    std::vector<uint8_t> data;
    bool key = false;
};

// The frame number drawn here is read back with readTestPattern after decoding, which shows which
// frame a picture came from.
Picture pattern(int32_t width, int32_t height, uint32_t number) {
    Picture picture(static_cast<size_t>(width * height * 3));
    jov::camera::drawTestPattern(picture, width, height, {number, number * 33});
    return picture;
}

Compressed compress(Wvmp4Compressor* compressor, const Picture& picture, int32_t width) {
    Compressed out;
    out.data.resize(static_cast<size_t>(Wvmp4_MaxCompressedSize(compressor)));
    int32_t length = 0;
    // Starts at -1, so a key flag that is never written counts as not a key frame.
    int key = -1;
    EXPECT_EQ(Wvmp4_Compress(compressor, picture.data(), width * 3, out.data.data(),
                             static_cast<int32_t>(out.data.size()), &length, &key),
              1);
    // When Wvmp4_Compress fails, length stays 0 and the data is emptied.
    out.data.resize(static_cast<size_t>(length));
    out.key = key == 1;
    return out;
}

TEST(Wvmp4, OpensOnlyForItsTypeAndHandlerAndUsableSizes) {
    struct Case {
        const char* type;
        const char* handler;
        int32_t width, height;
        bool opens;
    };
    // The limits being tested: 8x8 is under the 16-pixel minimum. 2048x1088 (2228224 pixels) is
    // over 1920x1088 (2088960 pixels), while exactly 1920x1088 opens. Upper-case names open
    // because the match ignores case.
    const Case cases[] = {
        {"vidc", "div4", 176, 144, true},   {"VIDC", "DIV4", 352, 288, true},
        {"vidc", "div3", 176, 144, false},  {"vids", "div4", 176, 144, false},
        {"vidc", "div4", 8, 8, false},      {"vidc", "div4", 2048, 1088, false},
        {"vidc", "div4", 1920, 1088, true}, {nullptr, "div4", 176, 144, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.type ? c.type : "null") << "/" << c.handler << " "
                                        << c.width << "x" << c.height);
        Compressor compressor(Wvmp4_OpenCompressor(c.type, c.handler, c.width, c.height));
        EXPECT_EQ(compressor != nullptr, c.opens);
        // Each format carries the H.264 code, so only the type, handler and size decide whether
        // the decompressor opens.
        Wvmp4Format format{c.width, c.height, 0x34363248};
        Decompressor decompressor(Wvmp4_OpenDecompressor(c.type, c.handler, &format));
        EXPECT_EQ(decompressor != nullptr, c.opens);
    }
    // With the right type, handler and size, a different compression code is still refused.
    Wvmp4Format otherCode{176, 144, 0x33564944};
    EXPECT_EQ(Wvmp4_OpenDecompressor("vidc", "div4", &otherCode), nullptr);
}

TEST(Wvmp4, SequencesAtEveryCaptureSizeFitTheRecordAndDecodeCleanly) {
    const jov::camera::Size sizes[] = {{176, 144}, {320, 240}, {352, 288}, {640, 480}};
    for (const auto size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        Compressor compressor(Wvmp4_OpenCompressor("vidc", "div4", size.width, size.height));
        ASSERT_NE(compressor, nullptr);
        Wvmp4Format format{};
        Wvmp4_GetCompressedFormat(compressor.get(), &format);
        EXPECT_EQ(format.width, size.width);
        EXPECT_EQ(format.height, size.height);
        EXPECT_EQ(format.compression, 0x34363248u);
        EXPECT_LE(Wvmp4_MaxCompressedSize(compressor.get()), WVMP4_MAX_FRAME_BYTES);

        // Outside a sequence nothing is compressed.
        Picture first = pattern(size.width, size.height, 0);
        uint8_t out[64];
        int32_t length = 0;
        int key = 0;
        // The call is rejected for being outside a sequence before the small 64-byte capacity
        // matters.
        EXPECT_EQ(
            Wvmp4_Compress(compressor.get(), first.data(), size.width * 3, out, 64, &length, &key),
            0);

        ASSERT_EQ(Wvmp4_BeginSequence(compressor.get()), 1);
        Decompressor decompressor(Wvmp4_OpenDecompressor("vidc", "div4", &format));
        ASSERT_NE(decompressor, nullptr);
        Picture decoded(first.size());
        // Only frame 0 is expected to be a key frame: the sequence's key request is cleared after
        // the first frame, and the codec's own key interval is far longer than six frames.
        for (uint32_t n = 0; n < 6; ++n) {
            Picture source = pattern(size.width, size.height, n * 3);
            Compressed frame = compress(compressor.get(), source, size.width);
            EXPECT_EQ(frame.key, n == 0) << "frame " << n;
            EXPECT_GT(frame.data.size(), 0u);
            EXPECT_LE(frame.data.size(), size_t{WVMP4_MAX_FRAME_BYTES});
            ASSERT_EQ(Wvmp4_Decompress(decompressor.get(), frame.data.data(),
                                       static_cast<int32_t>(frame.data.size()), decoded.data(),
                                       size.width * 3),
                      1);
            // Both checks together show the right frame arrived, in order: PSNR of at least 30 dB
            // and the stamp n*3.
            EXPECT_GE(jov::testing::psnr(source, decoded), 30.0) << "frame " << n;
            auto stamp = jov::camera::readTestPattern(decoded, size.width, size.height);
            ASSERT_TRUE(stamp.has_value());
            EXPECT_EQ(stamp->frameNumber, n * 3);
        }
    }
}

TEST(Wvmp4, NoisePicturesStillFitTheRecordKeyFramesIncluded) {
    // Sensor noise at full size is the worst case for the rate control.
    constexpr int32_t kWidth = 640, kHeight = 480;
    Compressor compressor(Wvmp4_OpenCompressor("vidc", "div4", kWidth, kHeight));
    ASSERT_NE(compressor, nullptr);
    std::mt19937 rng(3);
    Picture noise(kWidth * kHeight * 3);
    for (int n = 0; n < 4; ++n) {
        // A new sequence at frames 0 and 2 forces key frames there. Frames 1 and 3 are only
        // checked for size.
        if (n == 0 || n == 2) {
            ASSERT_EQ(Wvmp4_BeginSequence(compressor.get()), 1);
        }
        for (auto& v : noise) v = static_cast<uint8_t>(rng());
        Compressed frame = compress(compressor.get(), noise, kWidth);
        EXPECT_LE(frame.data.size(), size_t{WVMP4_MAX_FRAME_BYTES});
        if (n == 0 || n == 2) {
            EXPECT_TRUE(frame.key);
        }
    }
    // A frame over the space it is given is made again, smaller, as a key frame.
    std::vector<uint8_t> small(6000);
    int32_t length = 0;
    int key = 0;
    for (auto& v : noise) v = static_cast<uint8_t>(rng());
    // With 6000 bytes of capacity, noise overflows. compress raises the quality penalty in steps
    // of 6 and reopens the codec, resending the picture as a key frame until it fits.
    ASSERT_EQ(Wvmp4_Compress(compressor.get(), noise.data(), kWidth * 3, small.data(),
                             static_cast<int32_t>(small.size()), &length, &key),
              1);
    EXPECT_LE(length, 6000);
    EXPECT_EQ(key, 1);
}

TEST(Wvmp4, DecompressionStartsAtAnyKeyFrameAndRefusesWhatItCannotUse) {
    constexpr int32_t kWidth = 176, kHeight = 144;
    Compressor compressor(Wvmp4_OpenCompressor("vidc", "div4", kWidth, kHeight));
    ASSERT_NE(compressor, nullptr);
    std::vector<Compressed> frames;
    for (uint32_t n = 0; n < 6; ++n) {
        if (n == 0 || n == 3) {
            ASSERT_EQ(Wvmp4_BeginSequence(compressor.get()), 1);
        }
        frames.push_back(compress(compressor.get(), pattern(kWidth, kHeight, n), kWidth));
    }
    // The BeginSequence at n == 3 makes frame 3 a key frame; frame 4, in the same sequence, is
    // not.
    ASSERT_TRUE(frames[3].key);
    ASSERT_FALSE(frames[4].key);

    Wvmp4Format format{kWidth, kHeight, 0x34363248};
    // Opened after all compression and never given frames 0–2, so decoding has to start at frame
    // 3's key frame.
    Decompressor decompressor(Wvmp4_OpenDecompressor("vidc", "div4", &format));
    Picture decoded(kWidth * kHeight * 3);
    auto decode = [&](const std::vector<uint8_t>& data) {
        return Wvmp4_Decompress(decompressor.get(), data.data(), static_cast<int32_t>(data.size()),
                                decoded.data(), kWidth * 3);
    };
    std::mt19937 rng(11);
    std::vector<uint8_t> garbage(700);
    for (auto& v : garbage) v = static_cast<uint8_t>(rng());
    // Random bytes give no picture, so the result is 0.
    EXPECT_EQ(decode(garbage), 0);
    // An empty buffer has length 0 and is refused before anything reaches the codec.
    EXPECT_EQ(decode({}), 0);
    // Frames 4 and 5 refer only to key frame 3, so all three decode and carry their own stamps.
    for (size_t n = 3; n < frames.size(); ++n) {
        ASSERT_EQ(decode(frames[n].data), 1) << "frame " << n;
        auto stamp = jov::camera::readTestPattern(decoded, kWidth, kHeight);
        ASSERT_TRUE(stamp.has_value());
        EXPECT_EQ(stamp->frameNumber, n);
    }
    // A decompressor for another size scales what it decodes to its own size.
    Wvmp4Format larger{352, 288, 0x34363248};
    // The decoder's output is scaled from 176x144 up to 352x288 by frameToBgr; the stamp must
    // still read back as frame 3.
    Decompressor scaling(Wvmp4_OpenDecompressor("vidc", "div4", &larger));
    Picture big(352 * 288 * 3);
    ASSERT_EQ(Wvmp4_Decompress(scaling.get(), frames[3].data.data(),
                               static_cast<int32_t>(frames[3].data.size()), big.data(), 352 * 3),
              1);
    EXPECT_EQ(jov::camera::readTestPattern(big, 352, 288)->frameNumber, 3u);
}

}  // namespace
