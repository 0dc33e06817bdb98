// The voice detector: its exact integer steps, the decay on constant input, the 0.5 s hangover
// and a steady tone that the rising floor eventually holds back.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "speech/voice_detector.h"

namespace jov::speech {
namespace {

constexpr size_t kBuffer = 320;

// Index of the first buffer the detector calls silent, or -1.
int firstSilentBuffer(VoiceDetector& detector, const std::vector<int16_t>& signal) {
    for (size_t at = 0; at + kBuffer <= signal.size(); at += kBuffer) {
        if (!detector.hasVoice(std::span(signal).subspan(at, kBuffer))) {
            return static_cast<int>(at / kBuffer);
        }
    }
    return -1;
}

TEST(VoiceDetector, EnvelopeFollowsTheIntegerStepsFromThePreviousSample) {
    VoiceDetector detector;
    // From the previous sample 1700: differences 100, 0, 0. Rising: +(10000>>5... of p) then
    // decaying by E>>6 while the flag is still set, then by E>>9.
    const std::vector<int16_t> chunk{1800, 1800, 1800};
    EXPECT_TRUE(detector.hasVoice(chunk));
    EXPECT_EQ(detector.envelope(), 9979u);  // 10000 + 156 = 10156, - 158 = 9998, - 19 = 9979
    EXPECT_EQ(detector.hangover(), 4000);
    EXPECT_FLOAT_EQ(detector.noiseFloor(), -74.0f);

    // The difference wraps in 16 bits: from 32767 to -32768 is +1, not -65535, so the
    // envelope decays instead of jumping.
    detector.hasVoice(std::vector<int16_t>{32767});
    const uint32_t before = detector.envelope();
    detector.hasVoice(std::vector<int16_t>{-32768});
    EXPECT_LT(detector.envelope(), before);

    // reset() keeps the previous sample: a sample equal to it is a zero difference.
    detector.reset();
    detector.hasVoice(std::vector<int16_t>{-32768});
    EXPECT_EQ(detector.envelope(), 10000u - (10000u >> 6));
}

TEST(VoiceDetector, ConstantInputBecomesSilentWithinAboutASecond) {
    for (const int16_t level : {int16_t{0}, int16_t{1000}, int16_t{-20000}}) {
        VoiceDetector detector;
        const std::vector<int16_t> constant(8000 * 5, level);
        const int first = firstSilentBuffer(detector, constant);
        EXPECT_GE(first, 12) << level;  // never before the 0.5 s hangover has run out
        EXPECT_LE(first, 30) << level;  // and within about a second
        // ... and it stays silent.
        for (size_t at = (first + 1) * kBuffer; at + kBuffer <= constant.size(); at += kBuffer) {
            ASSERT_FALSE(detector.hasVoice(std::span(constant).subspan(at, kBuffer))) << at;
        }
    }
}

TEST(VoiceDetector, SendingGoesOnForHalfASecondAfterTheLastLoudChunk) {
    VoiceDetector detector;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-8000, 8000);
    std::vector<int16_t> speech(8000);
    for (auto& s : speech) s = static_cast<int16_t>(noise(random));
    EXPECT_TRUE(detector.hasVoice(speech));

    // After the talker stops, chunk by chunk: the envelope decays until a chunk is no longer
    // loud, then exactly 4000 samples (100 chunks) still count as voice.
    const std::vector<int16_t> quiet(40, 0);
    int sinceLoud = 0;
    int chunks = 0;
    while (detector.hasVoice(quiet)) {
        sinceLoud = detector.hangover() == 4000 ? 0 : sinceLoud + 1;
        ASSERT_LT(++chunks, 8000) << "never became silent";
    }
    EXPECT_EQ(sinceLoud, 100);
    // In time since the talker stopped: the decay plus the hangover, between 0.5 s and 1.5 s.
    EXPECT_GE(chunks, 100);
    EXPECT_LE(chunks, 300);
}

TEST(VoiceDetector, ASteadyToneIsEventuallyHeldBackAsBackground) {
    VoiceDetector detector;
    std::vector<int16_t> tone(8000 * 70);
    for (size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<int16_t>(std::lround(3000 * std::sin(2 * M_PI * 440 * i / 8000.0)));
    }
    const int first = firstSilentBuffer(detector, tone);
    ASSERT_GE(first, 0) << "the tone was never held back";
    const double seconds = first * 0.04;
    EXPECT_GT(seconds, 30);
    EXPECT_LT(seconds, 65);
    std::cout << "440 Hz, amplitude 3000: held back after " << seconds << " s\n";
}

}  // namespace
}  // namespace jov::speech
