// The coded frame's bit layout, the parity of the first delay and the output sample conversion.
#include "codec/frame_format.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

namespace jov::codec {
namespace {

// Eleven values fill ten bytes, most significant bit first: the leading byte 0x85 is the first
// value, 133.
TEST(FrameFormat, WorkedExamplePacksAndUnpacks) {
    const FrameParameters parameters = {133, 1023, 200, 1, 4096, 9, 69, 17, 8191, 0, 127};
    const std::array<uint8_t, kCodedFrameBytes> bytes = {0x85, 0xFF, 0xF2, 0x30, 0x00,
                                                         0x98, 0xB1, 0xFF, 0xF8, 0x7F};
    std::array<uint8_t, kCodedFrameBytes> packed{};
    packFrame(parameters, packed);
    EXPECT_EQ(packed, bytes);
    EXPECT_EQ(unpackFrame(bytes), parameters);
}

// The widths total 80 bits, exactly ten bytes, so every byte pattern unpacks to in-range values
// and packs back unchanged. Seed 7 keeps the 1000 trials reproducible.
TEST(FrameFormat, WidthsFillEightyBitsAndEveryPatternRoundTrips) {
    EXPECT_EQ(std::accumulate(kParameterBits.begin(), kParameterBits.end(), 0), 80);
    std::mt19937 random(7);
    for (int trial = 0; trial < 1000; ++trial) {
        std::array<uint8_t, kCodedFrameBytes> bytes;
        for (auto& b : bytes) b = static_cast<uint8_t>(random());
        const FrameParameters parameters = unpackFrame(bytes);
        // Every field must come out below 2 to the power of its width.
        for (int i = 0; i < kParameterCount; ++i) ASSERT_LT(parameters[i], 1u << kParameterBits[i]);
        std::array<uint8_t, kCodedFrameBytes> again{};
        packFrame(parameters, again);
        ASSERT_EQ(again, bytes);
    }
}

// From the cases, parity is 1 plus the number of set bits among bits 7 to 2, taken modulo 2. For
// 200 (11001000), bits 7, 6 and 3 count, giving 1 + 3 = 4, which is even, so the parity is 0.
// parityCheck returns 0 on a match and 1 on a mismatch.
TEST(FrameFormat, ParityCoversTheSixHighBitsOfTheFirstDelay) {
    struct Case {
        int delayIndex;
        int parity;
    };
    const Case cases[] = {
        {0, 1},               // no bits set: 1 + 0
        {3, 1},               // bits 1..0 do not count
        {4, 0},               // bit 2
        {0x80, 0},            // bit 7
        {0xFC, 1},            // six bits set: 1 + 6
        {0xFF, 1}, {200, 0},  // 11001000: three counted bits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(delayParity(c.delayIndex), c.parity) << c.delayIndex;
        EXPECT_EQ(parityCheck(c.delayIndex, c.parity), 0) << c.delayIndex;
        EXPECT_EQ(parityCheck(c.delayIndex, 1 - c.parity), 1) << c.delayIndex;
    }
}

// Exact halves round away from zero (0.5 to 1, -123.5 to -124), values beyond the 16-bit range
// clamp to its ends, and NaN gives 0.
TEST(FrameFormat, OutputValuesRoundHalfAwayFromZeroAndClamp) {
    struct Case {
        double value;
        int16_t sample;
    };
    const Case cases[] = {
        {32767.6, 32767}, {-32768.7, -32768}, {0.5, 1},        {-0.5, -1},   {-0.4, 0},
        {0.49, 0},        {1e12, 32767},      {-1e12, -32768}, {123.5, 124}, {-123.5, -124},
    };
    for (const Case& c : cases) EXPECT_EQ(toPcmSample(c.value), c.sample) << c.value;
    EXPECT_EQ(toPcmSample(std::numeric_limits<double>::quiet_NaN()), 0);
}

}  // namespace
}  // namespace jov::codec
