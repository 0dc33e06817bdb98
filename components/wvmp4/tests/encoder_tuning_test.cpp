// The encoder's tuning: the default keeps a key frame of a page of text inside the video
// engine's frame record, a screen tuning spends more bytes on it and keeps the text sharp,
// and a tuning the rate model cannot work with is refused.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "components/wvmp4/h264_decoder.h"
#include "components/wvmp4/h264_encoder.h"
#include "platform/testing/picture_quality.h"
#include "wvmp4.h"

namespace {

using jov::wvmp4::EncoderTuning;
using jov::wvmp4::H264Decoder;
using jov::wvmp4::H264Encoder;

constexpr int32_t kWidth = 1280, kHeight = 720;

// Dark "glyphs" of one- and two-pixel strokes on light lines, the hard case for a codec tuned
// for camera pictures.
std::vector<uint8_t> pageOfText() {
    std::vector<uint8_t> bgr(static_cast<size_t>(kWidth * kHeight * 3), 245);
    std::mt19937 rng(7);
    for (int32_t line = 8; line + 12 < kHeight; line += 18) {
        for (int32_t x = 8; x + 6 < kWidth; x += 7) {
            if (rng() % 6 == 0) continue;  // a space between words
            for (int stroke = 0; stroke < 4; ++stroke) {
                const int32_t sx = x + static_cast<int32_t>(rng() % 5);
                const int32_t sy = line + static_cast<int32_t>(rng() % 10);
                const bool across = rng() % 2 == 0;
                for (int32_t i = 0; i < 4; ++i) {
                    const int32_t px = across ? sx + i / 2 : sx;
                    const int32_t py = across ? sy : sy + i;
                    uint8_t* pixel = &bgr[static_cast<size_t>((py * kWidth + px) * 3)];
                    pixel[0] = pixel[1] = pixel[2] = 30;
                }
            }
        }
    }
    return bgr;
}

struct Result {
    size_t bytes = 0;
    double psnr = 0;
};

Result keyFrameOf(const std::vector<uint8_t>& picture, EncoderTuning tuning, int32_t capacity) {
    auto encoder = H264Encoder::open(kWidth, kHeight, tuning);
    auto decoder = H264Decoder::open(kWidth, kHeight);
    EXPECT_TRUE(encoder && decoder);
    if (!encoder || !decoder) return {};
    encoder->beginSequence();
    std::vector<uint8_t> out(static_cast<size_t>(capacity));
    H264Encoder::Output output;
    EXPECT_TRUE(encoder->compress(picture.data(), kWidth * 3, out.data(), capacity, output));
    EXPECT_TRUE(output.key);
    std::vector<uint8_t> decoded(picture.size());
    EXPECT_TRUE(decoder->decompress(out.data(), output.length, decoded.data(), kWidth * 3));
    return {static_cast<size_t>(output.length), jov::testing::psnr(picture, decoded)};
}

TEST(EncoderTuning, AScreenTuningKeepsTextSharpWhereTheDefaultFitsTheRecord) {
    const auto page = pageOfText();
    const Result camera = keyFrameOf(page, {}, WVMP4_MAX_FRAME_BYTES);
    const Result screen = keyFrameOf(page, {2'000'000, 5, 14}, 4'000'000);
    EXPECT_LE(camera.bytes, size_t{WVMP4_MAX_FRAME_BYTES});
    EXPECT_GT(screen.bytes, size_t{WVMP4_MAX_FRAME_BYTES});
    EXPECT_GE(screen.psnr, 35.0) << screen.bytes << " bytes";
    EXPECT_GE(screen.psnr, camera.psnr + 8.0) << "default " << camera.psnr << " dB";
}

TEST(EncoderTuning, RefusesWhatTheRateModelCannotUse) {
    const EncoderTuning refused[] = {
        {999, 15, 21},    {100'000'000, 5, 21}, {21000, 0, 21},
        {21000, 500, 21}, {21000, 15, -1},      {21000, 15, 52},
    };
    for (const auto& tuning : refused) {
        SCOPED_TRACE(testing::Message() << tuning.frameBudgetBytes << " bytes, "
                                        << tuning.framesPerSecond << "/s, q" << tuning.quality);
        EXPECT_EQ(H264Encoder::open(320, 240, tuning), nullptr);
    }
    EXPECT_NE(H264Encoder::open(320, 240, {2'000'000, 5, 18}), nullptr);
}

}  // namespace
