// The sending rate limit and the key-frame rhythm.
#include <gtest/gtest.h>

#include <vector>

#include "frame_rate_control.h"

namespace jov::video {
namespace {

TEST(FrameRate, SendsOnlyWhenStrictlyMoreThanTheIntervalPassed) {
    struct Case {
        uint32_t rate, lastSent, captured;
        bool sent;
    };
    const Case cases[] = {
        {5, 1000, 1200, false},     {5, 1000, 1201, true},        // exactly 200 ms is not enough
        {24, 0, 41, false},         {24, 0, 42, true},            // 1000 / 24 = 41
        {0, 0, 100000, false},                                    // rate 0 sends nothing
        {1001, 500, 501, true},     {1001, 500, 500, false},      // above 1000: every new frame
        {5, 0xFFFFFFF0, 200, true}, {5, 0xFFFFFFF0, 100, false},  // clock wrap-around
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rateAllows(c.captured, c.lastSent, c.rate), c.sent)
            << "rate " << c.rate << " last " << c.lastSent << " now " << c.captured;
    }
}

TEST(FrameRate, CameraAt33MsIntervalsAtRate5SendsEvery7thFrame) {
    FrameRateControl control;
    control.setRate(5);
    std::vector<uint32_t> sent;
    for (uint32_t t = 1000; t < 2500; t += 33) {
        if (control.admit(t)) sent.push_back(t);
    }
    ASSERT_GE(sent.size(), 3u);
    for (size_t i = 1; i < sent.size(); ++i) EXPECT_EQ(sent[i] - sent[i - 1], 231u);
}

// Runs `frames` frame steps; `codecKeyAt` are the frames the codec makes key frames of on its
// own, `failAt` those it fails on, `continueAt` those before which Continue is called. Returns
// which frames went out in key form.
std::vector<int> keyFrames(uint32_t rate, int frames, std::vector<int> codecKeyAt = {},
                           std::vector<int> continueAt = {}, std::vector<int> failAt = {}) {
    KeyFrameCounter counter;
    counter.forceKeyFrame(rate);  // as the start of sending does
    auto has = [](const std::vector<int>& v, int n) {
        return std::find(v.begin(), v.end(), n) != v.end();
    };
    std::vector<int> keys;
    for (int n = 0; n < frames; ++n) {
        if (has(continueAt, n)) counter.forceKeyFrame(rate);
        const bool forced = counter.startFrame(rate);
        if (has(failAt, n)) {
            counter.finishFrame(false);
            continue;
        }
        const bool codecKey = forced || has(codecKeyAt, n);
        if (codecKey) keys.push_back(n);
        counter.finishFrame(codecKey);
    }
    return keys;
}

TEST(KeyFrameCounter, ForcesAKeyFrameEvery5TimesTheRate) {
    EXPECT_EQ(keyFrames(24, 250), (std::vector<int>{0, 120, 240}));
    EXPECT_EQ(keyFrames(5, 60), (std::vector<int>{0, 25, 50}));
    // The codec's own key frame starts the count again.
    EXPECT_EQ(keyFrames(24, 200, {50}), (std::vector<int>{0, 50, 170}));
    // Continue makes the very next frame a key frame.
    EXPECT_EQ(keyFrames(24, 30, {}, {7}), (std::vector<int>{0, 7}));
    // A failed frame counts but is not forced to be a key frame.
    EXPECT_EQ(keyFrames(5, 30, {}, {}, {3}), (std::vector<int>{0, 25}));
}

TEST(KeyFrameCounter, AContinueDuringAFrameStepIsNotLost) {
    KeyFrameCounter counter;
    counter.forceKeyFrame(5);
    EXPECT_TRUE(counter.startFrame(5));
    counter.forceKeyFrame(5);  // while that key frame is being compressed
    counter.finishFrame(true);
    EXPECT_TRUE(counter.startFrame(5));
    counter.finishFrame(false);
    EXPECT_FALSE(counter.startFrame(5));
}

}  // namespace
}  // namespace jov::video
