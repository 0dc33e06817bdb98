// Speed over the recent window, time left, and their texts.
#include "progress.h"

#include <gtest/gtest.h>

namespace jov::filexfer {
namespace {

using std::chrono::milliseconds;

TEST(Progress, SpeedFollowsTheRecentWindow) {
    RateMeter meter(milliseconds(2000));
    // No samples and a single sample both read as no speed.
    EXPECT_EQ(meter.bytesPerSecond(), 0);
    meter.record(milliseconds(0), 0);
    EXPECT_EQ(meter.bytesPerSecond(), 0);
    // 1 MB/s for ten seconds, then 100 KB/s: after the window only the slow pace counts.
    for (int t = 1; t <= 10; ++t) meter.record(milliseconds(t * 1000), uint64_t(t) * 1000000);
    // Only the samples from 8 s to 10 s remain: 2,000,000 bytes over 2 s.
    EXPECT_DOUBLE_EQ(meter.bytesPerSecond(), 1000000);
    for (int t = 11; t <= 14; ++t) {
        meter.record(milliseconds(t * 1000), 10000000 + uint64_t(t - 10) * 100000);
    }
    // By 14 s the window holds 12 s to 14 s: 10,200,000 to 10,400,000 bytes, so 100,000 B/s, with
    // the fast seconds gone.
    EXPECT_DOUBLE_EQ(meter.bytesPerSecond(), 100000);
}

TEST(Progress, TimeLeftAndTexts) {
    EXPECT_EQ(secondsLeft(0, 1000, 100), 10u);
    // 0.01 s left rounds up to a whole second.
    EXPECT_EQ(secondsLeft(999, 1000, 100), 1u);
    // A finished file needs no speed to report 0.
    EXPECT_EQ(secondsLeft(1000, 1000, 0), 0u);
    EXPECT_EQ(secondsLeft(0, 1000, 0), std::nullopt);

    struct Case {
        uint64_t bytes;
        const char* text;
    };
    const Case sizes[] = {{0, "0 B"},
                          {1023, "1023 B"},
                          {1536, "1.50 KB"},
                          {52428800, "50.0 MB"},
                          {uint64_t(4) << 30, "4.00 GB"}};
    for (const Case& c : sizes) EXPECT_EQ(formatBytes(c.bytes), c.text);
    // 2.5 MiB a second, shown with two decimals because the value is under 10.
    EXPECT_EQ(formatSpeed(1048576 * 2.5), "2.50 MB/s");
    EXPECT_EQ(formatDuration(7), "0:07");
    EXPECT_EQ(formatDuration(754), "12:34");
    EXPECT_EQ(formatDuration(3723), "1:02:03");
    EXPECT_EQ(formatDuration(std::nullopt), "--:--");
}

}  // namespace
}  // namespace jov::filexfer
