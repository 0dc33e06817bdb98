// The checks of what the engine hands over: format headers and Annex-B frames, hostile ones
// among them.
#include <gtest/gtest.h>

#include "frame_inspection.h"
#include "pattern_frames.h"

namespace {

using jov::wvrecord::inspectFrame;
using jov::wvrecord::kH264Compression;
using jov::wvrecord::PictureSize;
using jov::wvrecord::readFormatHeader;
using jov::wvrecord::testing::formatHeader;
using jov::wvrecord::testing::PatternEncoder;
using Bytes = std::vector<uint8_t>;

TEST(FormatHeader, TakesOnlyH264OfAUsableSize) {
    struct Case {
        int32_t width, height;
        uint32_t compression;
        std::optional<PictureSize> expected;
    };
    // Only the H.264 code with a size inside the bounds is taken. A negative height is read as its
    // size, but a negative width, a width of 8, 4096 square, another compression code and an
    // INT32_MIN height (whose magnitude has no int32 value) are all refused.
    const Case cases[] = {
        {176, 144, kH264Compression, PictureSize{176, 144}},
        {352, -288, kH264Compression, PictureSize{352, 288}},
        {1920, 1088, kH264Compression, PictureSize{1920, 1088}},
        {176, 144, 0x33564944, std::nullopt},
        {8, 144, kH264Compression, std::nullopt},
        {4096, 4096, kH264Compression, std::nullopt},
        {-176, 144, kH264Compression, std::nullopt},
        {176, INT32_MIN, kH264Compression, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const auto header = formatHeader(c.width, c.height, c.compression);
        EXPECT_EQ(readFormatHeader(header), c.expected);
    }
    auto shortSize = formatHeader(176, 144, kH264Compression);
    // The header's first field holds its own length, 40 from formatHeader. Lowered to 39 it is
    // refused, and so is a buffer only 39 bytes long.
    shortSize[0] = 39;
    EXPECT_EQ(readFormatHeader(shortSize), std::nullopt);
    EXPECT_EQ(readFormatHeader(std::span(shortSize).first(39)), std::nullopt);
}

TEST(FrameInspection, FindsKeyFramesAndTheirParameterSetsInTheCodecsOutput) {
    // With keyEvery 4, frames 1 and 5 of the eight are key frames. inspectFrame must agree with
    // the driver's key flag on every frame, and each key frame here must carry its parameter sets.
    PatternEncoder encoder(176, 144, 4);
    for (int i = 0; i < 8; ++i) {
        const auto frame = encoder.next();
        SCOPED_TRACE(i);
        const auto contents = inspectFrame(frame.data);
        ASSERT_TRUE(contents.has_value());
        EXPECT_EQ(contents->idr, frame.key);
        EXPECT_EQ(contents->startsTrack(), frame.key);
        if (frame.key) {
            const Bytes& sets = contents->parameterSets;
            ASSERT_GE(sets.size(), 12u);
            // The codec data begins with a four-byte start code and the same header byte that
            // `sps` below opens with.
            EXPECT_EQ(Bytes(sets.begin(), sets.begin() + 5), (Bytes{0, 0, 0, 1, 0x67}));
        }
    }
}

TEST(FrameInspection, HostileAndPartialFrames) {
    // sps has a four-byte start code while pps and idr have three-byte ones, so both lengths are
    // exercised.
    const Bytes sps = {0, 0, 0, 1, 0x67, 0x42, 0xC0, 0x1E, 0xDA};
    const Bytes pps = {0, 0, 1, 0x68, 0xCE, 0x3C};
    const Bytes idr = {0, 0, 1, 0x65, 0x88, 0x84, 0, 0};
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    struct Case {
        const char* name;
        Bytes frame;
        bool parses, idr, startsTrack;
    };
    // No bytes, no start code, a header byte with its top bit set, start codes with nothing
    // between them, and a start code at the very end all fail to parse. A refresh alone, or with
    // one set missing or too short, parses but cannot start a track.
    const Case cases[] = {
        {"empty", {}, false, false, false},
        {"no start code", {0x65, 0x88, 0x84}, false, false, false},
        {"forbidden bit", {0, 0, 1, 0xE5, 1}, false, false, false},
        {"only start codes", {0, 0, 1, 0, 0, 1}, false, false, false},
        {"start code at the very end", {0, 0, 1}, false, false, false},
        {"delta slice", {0, 0, 0, 1, 0x41, 0x9A}, true, false, false},
        {"refresh without sets", idr, true, true, false},
        {"refresh with sets", join({sps, pps, idr}), true, true, true},
        {"sets without refresh", join({sps, pps}), true, false, false},
        {"sequence set too short", join({{0, 0, 1, 0x67, 0x42}, pps, idr}), true, true, false},
        {"no picture set", join({sps, idr}), true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto contents = inspectFrame(c.frame);
        ASSERT_EQ(contents.has_value(), c.parses);
        if (!contents) continue;
        EXPECT_EQ(contents->idr, c.idr);
        EXPECT_EQ(contents->startsTrack(), c.startsTrack);
    }
    // The codec data is the two sets with four-byte start codes, trailing zeros left off.
    const auto contents = inspectFrame(join({sps, {0, 0}, pps, idr}));
    ASSERT_TRUE(contents.has_value());
    EXPECT_EQ(contents->parameterSets, join({sps, {0, 0, 0, 1, 0x68, 0xCE, 0x3C}}));
    // A frame one byte over kMaxFrameBytes is refused whatever its bytes are.
    EXPECT_EQ(inspectFrame(Bytes(jov::wvrecord::kMaxFrameBytes + 1, 1)), std::nullopt);
}

}  // namespace
