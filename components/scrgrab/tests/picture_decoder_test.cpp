// The viewer's decoder rules: it starts only at a key frame, follows a change of size only at
// a key frame, and after a damaged frame waits for the next key frame.
#include <gtest/gtest.h>

#include <vector>

#include "components/wvmp4/h264_encoder.h"
#include "encoding_thread.h"
#include "picture_decoder.h"
#include "testing/test_pictures.h"
#include "wire_format.h"

namespace {

using namespace jov::scrgrab;
using Outcome = PictureDecoder::Outcome;
using Bytes = std::vector<uint8_t>;
using jov::scrgrab::testing::psnrAgainst;
using jov::scrgrab::testing::textPicture;

// Picture payloads of a stream at one size: a key frame, then deltas.
std::vector<Bytes> stream(int width, int height, int count) {
    auto encoder = jov::wvmp4::H264Encoder::open(width, height, kScreenTuning);
    EXPECT_NE(encoder, nullptr);
    encoder->beginSequence();
    std::vector<Bytes> payloads;
    Bytes out(kMaxPayload);
    for (int n = 0; n < count; ++n) {
        const QImage picture = textPicture(width, height, n);
        jov::wvmp4::H264Encoder::Output output;
        EXPECT_TRUE(encoder->compress(picture.constBits(), int32_t(picture.bytesPerLine()),
                                      out.data(), int32_t(out.size()), output));
        const Bytes frame = encodePicture({width, height, output.key},
                                          std::span(out.data(), size_t(output.length)));
        payloads.emplace_back(frame.begin() + kFrameHeadSize, frame.end());
    }
    return payloads;
}

TEST(PictureDecoder, StartsAndChangesSizeOnlyAtKeyFramesAndWaitsForOneAfterDamage) {
    const auto small = stream(320, 240, 3);  // key, delta, delta
    const auto large = stream(640, 480, 2);  // key, delta
    Bytes damaged = small[1];
    for (size_t i = kPictureHeadSize + 4; i < damaged.size(); ++i) damaged[i] ^= 0x5A;
    Bytes badSize = small[0];
    badSize[1] = 0x41;  // 321 pixels wide

    struct Step {
        const Bytes* payload;
        Outcome outcome;
        int width;  // of the picture held afterwards
    };
    const std::vector<Step> steps = {
        {&small[1], Outcome::needKey, 0},   {&small[0], Outcome::picture, 320},
        {&small[1], Outcome::picture, 320}, {&large[1], Outcome::needKey, 320},
        {&large[0], Outcome::picture, 640}, {&large[1], Outcome::picture, 640},
        {&damaged, Outcome::needKey, 640},  {&small[2], Outcome::needKey, 640},
        {&small[0], Outcome::picture, 320}, {&badSize, Outcome::damaged, 320},
    };
    PictureDecoder decoder;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "step " << i);
        EXPECT_EQ(decoder.decode(*steps[i].payload), steps[i].outcome);
        EXPECT_EQ(decoder.picture().width(), steps[i].width);
    }
    EXPECT_GE(psnrAgainst(textPicture(320, 240, 0), decoder.picture()), 35.0);
}

}  // namespace
