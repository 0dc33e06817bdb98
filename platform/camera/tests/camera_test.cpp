// The camera layer: the setting, the test pattern's round trip, the synthetic camera's stream,
// and a missing V4L2 device.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "platform/camera/camera.h"
#include "platform/camera/test_pattern.h"

namespace jov::camera {
namespace {

TEST(CameraSetting, ParsesEveryForm) {
    using Kind = CameraSetting::Kind;
    struct Case {
        const char* value;
        bool valid;
        Kind kind;
        Size size;
        uint32_t fps;
    };
    const Case cases[] = {
        {nullptr, true, Kind::devices, {320, 240}, 30},
        {"", true, Kind::devices, {320, 240}, 30},
        {"v4l2", true, Kind::devices, {320, 240}, 30},
        {"none", true, Kind::none, {320, 240}, 30},
        {"synthetic", true, Kind::synthetic, {320, 240}, 30},
        {"synthetic:640x480", true, Kind::synthetic, {640, 480}, 30},
        {"synthetic:176X144@15", true, Kind::synthetic, {176, 144}, 15},
        {"synthetic:", false, {}, {}, 0},
        {"synthetic:640", false, {}, {}, 0},
        {"synthetic:640x", false, {}, {}, 0},
        {"synthetic:8x8", false, {}, {}, 0},
        {"synthetic:640x480@0", false, {}, {}, 0},
        {"synthetic:640x480@30fps", false, {}, {}, 0},
        {"synthetics", false, {}, {}, 0},
        {"webcam", false, {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        auto setting = parseCameraSetting(c.value);
        ASSERT_EQ(setting.has_value(), c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(setting->kind, c.kind);
        EXPECT_EQ(setting->syntheticSize, c.size);
        EXPECT_EQ(setting->syntheticFps, c.fps);
    }
}

TEST(CameraSetting, ConnectsOnlyWhatItNames) {
    CameraSetting none;
    none.kind = CameraSetting::Kind::none;
    EXPECT_EQ(connectCamera(0, none), nullptr);
    CameraSetting synthetic;
    synthetic.kind = CameraSetting::Kind::synthetic;
    EXPECT_NE(connectCamera(0, synthetic), nullptr);
    EXPECT_EQ(connectCamera(1, synthetic), nullptr);  // one camera, driver 0
    CameraSetting devices;
    EXPECT_EQ(connectCamera(63, devices), nullptr);  // no /dev/video63 here
}

TEST(TestPattern, StampsReadBackAtEverySizeAndSurviveNoise) {
    const Size sizes[] = {{176, 144}, {320, 240}, {352, 288}, {640, 480}, {33, 20}};
    const PatternStamp stamps[] = {{0, 0}, {1, 33}, {65535, 65536}, {0xFFFFFFFF, 0x80000001}};
    std::mt19937 rng(7);
    for (const auto size : sizes) {
        std::vector<uint8_t> picture(static_cast<size_t>(size.width * size.height * 3));
        for (const auto stamp : stamps) {
            SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " frame "
                                            << stamp.frameNumber);
            drawTestPattern(picture, size.width, size.height, stamp);
            EXPECT_EQ(readTestPattern(picture, size.width, size.height), stamp);
            // Compression leaves the blocks near black and white; the reader must not mind.
            auto noisy = picture;
            for (auto& v : noisy) v = static_cast<uint8_t>(std::clamp<int>(v + int(rng() % 81) - 40, 0, 255));
            EXPECT_EQ(readTestPattern(noisy, size.width, size.height), stamp);
        }
    }
}

TEST(TestPattern, SomethingElseReadsAsNothing) {
    std::vector<uint8_t> grey(176 * 144 * 3, 128);
    EXPECT_FALSE(readTestPattern(grey, 176, 144).has_value());
    std::vector<uint8_t> picture(176 * 144 * 3);
    drawTestPattern(picture, 176, 144, {12345, 678});
    EXPECT_TRUE(readTestPattern(picture, 176, 144).has_value());
    EXPECT_FALSE(readTestPattern(std::span(picture).first(100), 176, 144).has_value());
    // One flipped block in the frame-number row breaks the check row.
    const int32_t blockHeight = patternBandHeight(144) / 5;
    for (int32_t y = blockHeight; y < 2 * blockHeight; ++y) {
        for (int32_t x = 0; x < 11; ++x) {
            for (int c = 0; c < 3; ++c) picture[(y * 176 + x) * 3 + c] ^= 0xFF;
        }
    }
    EXPECT_FALSE(readTestPattern(picture, 176, 144).has_value());
}

TEST(SyntheticCamera, DeliversNumberedTimedFramesAtTheAskedSizeUntilStopped) {
    auto camera = openSyntheticCamera({320, 240}, 30);
    ASSERT_TRUE(camera->requestSize({176, 144}));
    EXPECT_EQ(camera->size(), (Size{176, 144}));
    ASSERT_TRUE(camera->requestFrameInterval(10000));

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<PatternStamp> stamps;
    std::atomic<bool> stopped{false};
    std::atomic<int> afterStop{0};
    ASSERT_TRUE(camera->start([&](const Frame& frame) {
        if (stopped) ++afterStop;
        ASSERT_EQ(frame.size, (Size{176, 144}));
        ASSERT_EQ(frame.bytes, 176u * 144 * 3);
        auto stamp = readTestPattern({frame.bgr, frame.bytes}, 176, 144);
        ASSERT_TRUE(stamp.has_value());
        EXPECT_EQ(stamp->captureMs, frame.captureMs);
        std::lock_guard lock(mutex);
        stamps.push_back(*stamp);
        arrived.notify_all();
    }));
    EXPECT_FALSE(camera->start([](const Frame&) {}));
    EXPECT_FALSE(camera->requestSize({640, 480}));  // not while streaming
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(20),
                                     [&] { return stamps.size() >= 6; }));
    }
    camera->stop();
    stopped = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(afterStop, 0);
    std::lock_guard lock(mutex);
    for (size_t i = 0; i < stamps.size(); ++i) {
        EXPECT_EQ(stamps[i].frameNumber, i);
        if (i > 0) {
            EXPECT_GE(stamps[i].captureMs, stamps[i - 1].captureMs);
        }
    }
}

}  // namespace
}  // namespace jov::camera
