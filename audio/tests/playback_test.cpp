// The playback side without threads: the ring's segments and notifications, the refill rules of
// a session (block, underrun fade, stop), and the mixer summing the rings.
#include <gtest/gtest.h>

#include "audio/output_mixer.h"
#include "audio/playback_ring.h"
#include "audio/session_player.h"
#include "speech/tests/test_support.h"

namespace jov::wvaudio {
namespace {

using speech::testing::constantBlock;

// A ring with its session's queue and play steps, played one output buffer at a time.
struct Session {
    PlaybackRing ring;
    speech::PlaybackQueue queue;
    SessionPlayer player{ring, queue};
    Session() { queue.open(); }

    // One output buffer: the segment under the play position, then the play thread's answer to
    // the notification. Returns the buffer's first sample (the blocks here are constant).
    int16_t step() {
        std::vector<int16_t> out(kSegmentSamples, 0);
        ring.playNext(out, [](std::span<int16_t> o, std::span<const int16_t> s) {
            speech::mixInto(o, s, speech::Saturation::Plain);
        });
        if (auto reached = ring.waitForNotification(std::chrono::milliseconds(0))) {
            player.onNotification(*reached);
        }
        return out[0];
    }
};

TEST(PlaybackRing, PlaysSegmentsInTurnAndNotifiesEachStartReached) {
    PlaybackRing ring;
    for (int k = 0; k < kRingSegments; ++k) ring.writeSegment(k, constantBlock(int16_t(k + 1)));
    std::vector<int16_t> out(kSegmentSamples);
    auto copy = [](std::span<int16_t> o, std::span<const int16_t> s) {
        std::copy(s.begin(), s.end(), o.begin());
    };
    ring.playNext(out, copy);
    EXPECT_EQ(out[0], 0) << "a stopped ring plays nothing";
    EXPECT_FALSE(ring.waitForNotification(std::chrono::milliseconds(0)));
    ring.play();
    std::vector<int16_t> heard;
    std::vector<int> reached;
    for (int i = 0; i < 4; ++i) {
        ring.playNext(out, copy);
        heard.push_back(out[0]);
        reached.push_back(ring.waitForNotification(std::chrono::milliseconds(0)).value_or(-1));
    }
    EXPECT_EQ(heard, (std::vector<int16_t>{1, 2, 3, 1}));
    EXPECT_EQ(reached, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(segmentJustPlayed(0), 2);
    EXPECT_EQ(segmentJustPlayed(1), 0);
    EXPECT_EQ(segmentJustPlayed(2), 1);
}

TEST(SessionPlayer, ABlockIsHeardTwoSegmentsLaterAndAnUnderrunFadesTheLastBlockToSilence) {
    Session s;
    s.queue.append(constantBlock(1000));
    s.player.onTimeout();  // the first 45 ms wait without notification starts the ring
    std::vector<int16_t> heard;
    for (int i = 0; i < 16; ++i) heard.push_back(s.step());
    // Written at the first notification, after two segments of silence; then the copy written
    // again at full level, then halved (toward zero) at each further notification.
    const std::vector<int16_t> expected{0,  0,  0,  1000, 1000, 500, 250, 125,
                                        62, 31, 15, 7,    3,    1,   0,   0};
    EXPECT_EQ(heard, expected);
    EXPECT_TRUE(s.ring.playing()) << "the faded copy keeps it going, silent";
}

TEST(SessionPlayer, NegativeSamplesFadeTowardZero) {
    Session s;
    s.queue.append(constantBlock(-3));
    s.player.onTimeout();
    std::vector<int16_t> heard;
    for (int i = 0; i < 7; ++i) heard.push_back(s.step());
    EXPECT_EQ(heard, (std::vector<int16_t>{0, 0, 0, -3, -3, -1, 0}));
}

TEST(SessionPlayer, WithNothingEverPlayedTheRingStopsAtTheNextNotificationUntilTheNextTimeOut) {
    Session s;
    s.player.onTimeout();
    EXPECT_TRUE(s.ring.playing());
    s.step();
    EXPECT_FALSE(s.ring.playing());
    s.step();  // stopped: no segment, no notification
    EXPECT_EQ(s.ring.position(), 1);
    s.player.onTimeout();
    EXPECT_TRUE(s.ring.playing());
    s.queue.append(constantBlock(200));
    std::vector<int16_t> heard;
    for (int i = 0; i < 4; ++i) heard.push_back(s.step());
    EXPECT_EQ(heard, (std::vector<int16_t>{0, 0, 0, 200}));
}

TEST(SessionPlayer, BlocksKeepTheirOrderWhileTheQueueHasThem) {
    Session s;
    for (int16_t v = 1; v <= 5; ++v) s.queue.append(constantBlock(v));
    s.player.onTimeout();
    std::vector<int16_t> heard;
    for (int i = 0; i < 8; ++i) heard.push_back(s.step());
    EXPECT_EQ(heard, (std::vector<int16_t>{0, 0, 0, 1, 2, 3, 4, 5}));
}

TEST(OutputMixer, SumsThePlayingRingsWithSaturationAndForgetsRemovedOnes) {
    speech::testing::ManualDevices devices;
    OutputMixer mixer(devices.outputOpener());
    std::string error;
    ASSERT_TRUE(mixer.open(0, error)) << error;
    PlaybackRing a, b, stopped;
    for (int k = 0; k < kRingSegments; ++k) {
        a.writeSegment(k, constantBlock(30000));
        b.writeSegment(k, constantBlock(5000));
        stopped.writeSegment(k, constantBlock(7));
    }
    a.play();
    b.play();
    mixer.add(&a);
    mixer.add(&b);
    mixer.add(&stopped);
    auto out = devices.playOneBuffer();
    ASSERT_EQ(out.size(), kSegmentSamples);
    EXPECT_GE(out[0], 32767 - 1) << "saturated, not wrapped";
    mixer.remove(&a);
    out = devices.playOneBuffer();
    EXPECT_EQ(out[0], 5000);
    mixer.close();
}

}  // namespace
}  // namespace jov::wvaudio
