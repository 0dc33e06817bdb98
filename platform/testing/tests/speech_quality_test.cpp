// The quality measure itself: known noise levels, delays and silence.
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/speech_quality.h"

namespace jov::testing {
namespace {

std::vector<int16_t> tone(size_t n, double amplitude) {
    std::vector<int16_t> s(n);
    for (size_t i = 0; i < n; ++i) {
        s[i] = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * 440 * i / 8000.0));
    }
    return s;
}

TEST(SpeechQuality, MeasuresKnownNoiseAndFindsTheDelay) {
    const auto reference = tone(8000, 10000);
    // Noise 20 dB below the signal, and the copy delayed by 9 samples (half a period of the tone).
    std::mt19937 rng(1);
    std::normal_distribution<double> noise(0, 10000 / std::sqrt(2.0) / 10);
    std::vector<int16_t> copy(9, 0);
    for (int16_t x : reference) copy.push_back(static_cast<int16_t>(x + noise(rng)));

    SnrResult r = segmentalSnrBestAlignment(reference, copy, 100);
    EXPECT_EQ(r.lag, 9);
    EXPECT_NEAR(r.segmentalDb, 20, 1.0);
    EXPECT_NEAR(overallSnr(reference, copy, 9), 20, 0.5);
    EXPECT_LT(segmentalSnr(reference, copy, 0).segmentalDb, 0);
}

TEST(SpeechQuality, IdenticalIsTheCeilingAndSilenceDoesNotCount) {
    auto signal = tone(1600, 8000);
    signal.insert(signal.end(), 1600, 0);  // a silent tail
    SnrResult r = segmentalSnr(signal, signal, 0);
    EXPECT_DOUBLE_EQ(r.segmentalDb, 35);
    EXPECT_EQ(r.segments, 20u);
    const std::vector<int16_t> silence(1600, 0);
    EXPECT_EQ(segmentalSnrBestAlignment(silence, silence, 10).segments, 0u);
}

}  // namespace
}  // namespace jov::testing
