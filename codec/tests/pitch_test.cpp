// Pitch: delay coding, the open-loop estimate, the interpolated adaptive vector.
#include "codec/pitch.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "codec/codec_tables.h"

namespace jov::codec {
namespace {

TEST(Pitch, FirstDelayIndexCoversEveryEncodableDelay) {
    // One third resolution from 19 1/3 to 84 2/3, then integers up to 143: 256 codes in order.
    double previous = 0;
    for (int index = 0; index < 256; ++index) {
        const PitchDelay delay = decodeFirstDelay(index);
        ASSERT_GE(delay.fraction, -1);
        ASSERT_LE(delay.fraction, 1);
        const double value = delay.integer + delay.fraction / 3.0;
        ASSERT_GT(value, previous) << index;
        previous = value;
        EXPECT_EQ(encodeFirstDelay(delay), index);
    }
    EXPECT_EQ(decodeFirstDelay(0), (PitchDelay{19, 1}));
    EXPECT_EQ(decodeFirstDelay(196), (PitchDelay{85, -1}));
    EXPECT_EQ(decodeFirstDelay(197), (PitchDelay{85, 0}));
    EXPECT_EQ(decodeFirstDelay(255), (PitchDelay{143, 0}));
}

TEST(Pitch, SecondDelayIsCodedRelativeToTheFirst) {
    struct Case {
        int first;
        DelayRange range;
    };
    const Case cases[] = {
        {20, {20, 29}}, {24, {20, 29}}, {60, {55, 64}}, {140, {134, 143}}, {143, {134, 143}}};
    for (const Case& c : cases) {
        const DelayRange range = secondSubframeRange(c.first);
        EXPECT_EQ(range.min, c.range.min) << c.first;
        EXPECT_EQ(range.max, c.range.max) << c.first;
        for (int index = 0; index < 32; ++index) {
            const PitchDelay delay = decodeSecondDelay(index, c.first);
            EXPECT_EQ(encodeSecondDelay(delay, range), index);
        }
        EXPECT_EQ(decodeSecondDelay(0, c.first), (PitchDelay{range.min - 1, 1}));
        EXPECT_EQ(decodeSecondDelay(31, c.first), (PitchDelay{range.min + 10, -1}));
    }
}

TEST(Pitch, FirstSubframeRangeStaysInsideTheLimits) {
    struct Case {
        int openLoop, min, max;
    };
    const Case cases[] = {
        {20, 20, 26}, {22, 20, 26}, {60, 57, 63}, {140, 137, 143}, {143, 137, 143}};
    for (const Case& c : cases) {
        const DelayRange range = firstSubframeRange(c.openLoop);
        EXPECT_EQ(range.min, c.min) << c.openLoop;
        EXPECT_EQ(range.max, c.max) << c.openLoop;
    }
}

// Weighted-speech stand-in: five harmonics of the given period, falling off with frequency.
std::array<double, kPitchMax + kFrameSize> periodic(int period) {
    std::array<double, kPitchMax + kFrameSize> w{};
    for (int n = 0; n < static_cast<int>(w.size()); ++n) {
        for (int k = 1; k <= 5; ++k) {
            w[n] += 1000.0 / k * std::cos(2 * std::numbers::pi * k * n / period + 0.7 * k);
        }
    }
    return w;
}

TEST(Pitch, OpenLoopFindsThePeriodInEachSection) {
    // Odd delays in the third section come from the neighbours of its even-delay search.
    for (int period : {21, 41, 47, 60, 83, 97, 130, 131}) {
        const auto w = periodic(period);
        EXPECT_EQ(openLoopPitch(w.data() + kPitchMax), period) << period;
    }
}

TEST(Pitch, AdaptiveVectorRepeatsThePastAndInterpolatesThirds) {
    // A slow sine: the vector at delay T is the past shifted by T, through the interpolation
    // filter, whose gain at low frequencies is close to 1.
    std::array<double, kExcitationHistory + kSubframeSize> buffer{};
    auto signal = [](double t) { return 1000 * std::sin(2 * std::numbers::pi * t / 64.0); };
    for (int n = 0; n < kExcitationHistory; ++n) buffer[n] = signal(n - kExcitationHistory);
    double* excitation = buffer.data() + kExcitationHistory;
    for (const PitchDelay delay :
         {PitchDelay{50, 0}, PitchDelay{50, 1}, PitchDelay{50, -1}, PitchDelay{143, 1}}) {
        adaptiveVector(excitation, delay);
        const double shift = delay.integer + delay.fraction / 3.0;
        for (int n = 0; n < kSubframeSize; ++n) {
            ASSERT_NEAR(excitation[n], signal(n - shift), 15.0)
                << delay.integer << "," << delay.fraction << " n=" << n;
        }
    }
    // Short delays repeat the new vector itself.
    adaptiveVector(excitation, {20, 0});
    for (int n = 20; n < kSubframeSize; ++n) {
        double expected = 0;
        for (int i = 0; i < 10; ++i) {
            expected += excitation[n - 20 - i] * tables::kInter3l[3 * i] +
                        excitation[n - 20 + 1 + i] * tables::kInter3l[3 + 3 * i];
        }
        EXPECT_DOUBLE_EQ(excitation[n], expected) << n;
    }
}

}  // namespace
}  // namespace jov::codec
