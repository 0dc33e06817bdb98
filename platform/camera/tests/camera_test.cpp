// The camera layer: the setting, the test pattern's round trip, the synthetic camera's stream,
// and a missing V4L2 device.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/camera/camera.h"
#include "platform/camera/test_pattern.h"
#include "platform/camera/y4m_reader.h"

namespace jov::camera {
namespace {

// Invalid rows carry placeholder kind, size and rate, which are never compared.
TEST(CameraSetting, ParsesEveryForm) {
    using Kind = CameraSetting::Kind;
    struct Case {
        const char* value;
        bool valid;
        Kind kind;
        Size size;
        uint32_t fps;
    };
    // Each rejected row fails at a different step: a missing or partial size, a size under 16, a
    // zero rate, a suffix after the rate, a wrong prefix, or an empty file path.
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
        {"y4m:", false, {}, {}, 0},
    };
    for (const auto& c : cases) {
        // Labels each failure with its value, naming a null value "(unset)" since no text exists
        // for it.
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        auto setting = parseCameraSetting(c.value);
        // ASSERT ends the test at a wrong validity, so the dereferences below never touch an empty
        // optional.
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
    // This relies on the machine having no /dev/video63.
    EXPECT_EQ(connectCamera(63, devices), nullptr);  // no /dev/video63 here
}

TEST(CameraSetting, CountsTheDriversItNames) {
    CameraSetting none;
    none.kind = CameraSetting::Kind::none;
    EXPECT_EQ(countCaptureDrivers(none), 0);
    CameraSetting synthetic;
    synthetic.kind = CameraSetting::Kind::synthetic;
    EXPECT_EQ(countCaptureDrivers(synthetic), 1);
    EXPECT_EQ(describeCaptureDriver(0, synthetic), "synthetic camera");
    EXPECT_EQ(describeCaptureDriver(1, synthetic), std::nullopt);
    CameraSetting devices;
    EXPECT_EQ(describeCaptureDriver(63, devices), std::nullopt);
    EXPECT_EQ(describeCaptureDriver(-1, devices), std::nullopt);
}

TEST(TestPattern, StampsReadBackAtEverySizeAndSurviveNoise) {
    // 33x20 is the tight case: blocks 2 rows high and only 2 or 3 pixels wide.
    const Size sizes[] = {{176, 144}, {320, 240}, {352, 288}, {640, 480}, {33, 20}};
    // These stamps set bits in both halves of each value; {65535, 65536} gives halves 0, 0xFFFF,
    // 1, 0.
    const PatternStamp stamps[] = {{0, 0}, {1, 33}, {65535, 65536}, {0xFFFFFFFF, 0x80000001}};
    // A fixed seed makes the noise, and any failure, repeatable.
    std::mt19937 rng(7);
    for (const auto size : sizes) {
        // The buffer is reused across stamps because drawTestPattern rewrites every pixel.
        std::vector<uint8_t> picture(static_cast<size_t>(size.width * size.height * 3));
        for (const auto stamp : stamps) {
            SCOPED_TRACE(testing::Message()
                         << size.width << "x" << size.height << " frame " << stamp.frameNumber);
            drawTestPattern(picture, size.width, size.height, stamp);
            EXPECT_EQ(readTestPattern(picture, size.width, size.height), stamp);
            // Compression leaves the blocks near black and white; the reader must not mind.
            auto noisy = picture;
            for (auto& v : noisy)
                v = static_cast<uint8_t>(std::clamp<int>(v + int(rng() % 81) - 40, 0, 255));
            EXPECT_EQ(readTestPattern(noisy, size.width, size.height), stamp);
        }
    }
}

TEST(TestPattern, SomethingElseReadsAsNothing) {
    // Flat grey reads as all-zero words, whose check does not match.
    std::vector<uint8_t> grey(176 * 144 * 3, 128);
    EXPECT_FALSE(readTestPattern(grey, 176, 144).has_value());
    std::vector<uint8_t> picture(176 * 144 * 3);
    drawTestPattern(picture, 176, 144, {12345, 678});
    EXPECT_TRUE(readTestPattern(picture, 176, 144).has_value());
    // A 100-byte span is shorter than the picture, so the reader refuses it.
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

// The 10000 µs request is accepted but raised to 33333 µs, the 30 fps set when the camera was
// opened. Six frames therefore take about 170 ms, well within the 20-second wait.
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
        // A callback that starts after stop() has returned would be counted here. stop() joins the
        // capture thread, so the count must stay 0.
        if (stopped) ++afterStop;
        // An ASSERT inside the callback only returns from the callback. The failure is still
        // recorded, and the frame is not added to stamps.
        ASSERT_EQ(frame.size, (Size{176, 144}));
        ASSERT_EQ(frame.bytes, 176u * 144 * 3);
        auto stamp = readTestPattern({frame.bgr, frame.bytes}, 176, 144);
        ASSERT_TRUE(stamp.has_value());
        // The camera burns the same timestamp into the picture that it passes as captureMs, so the
        // two must be equal.
        EXPECT_EQ(stamp->captureMs, frame.captureMs);
        std::lock_guard lock(mutex);
        stamps.push_back(*stamp);
        arrived.notify_all();
    }));
    // A second start and a size change are both refused while a capture thread exists.
    EXPECT_FALSE(camera->start([](const Frame&) {}));
    EXPECT_FALSE(camera->requestSize({640, 480}));  // not while streaming
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(
            arrived.wait_for(lock, std::chrono::seconds(20), [&] { return stamps.size() >= 6; }));
    }
    camera->stop();
    stopped = true;
    // The 50 ms pause gives a stray late callback time to show up in afterStop.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(afterStop, 0);
    std::lock_guard lock(mutex);
    for (size_t i = 0; i < stamps.size(); ++i) {
        // Frames are numbered from 0 with no gaps, because every delivered frame was recorded.
        EXPECT_EQ(stamps[i].frameNumber, i);
        if (i > 0) {
            // Capture times may repeat within a millisecond but never go backwards.
            EXPECT_GE(stamps[i].captureMs, stamps[i - 1].captureMs);
        }
    }
}

// These rows show that W and H may come in either order, that other tags are ignored, and that a
// missing F defaults to 30:1. Headers with an odd size, a zero denominator, a non-4:2:0 colour
// space or the wrong magic word give nothing.
TEST(Y4mReader, ParsesHeaders) {
    struct Case {
        const char* line;
        std::optional<Y4mFormat> format;
    };
    const Case cases[] = {
        {"YUV4MPEG2 W352 H288 F30000:1001 Ip A1:1 C420jpeg", Y4mFormat{352, 288, 30000, 1001}},
        {"YUV4MPEG2 W176 H144", Y4mFormat{176, 144, 30, 1}},
        {"YUV4MPEG2 H144 W176 C420 XYSCSS=420JPEG", Y4mFormat{176, 144, 30, 1}},
        {"YUV4MPEG2 W176 H144 C422", std::nullopt},
        {"YUV4MPEG2 W176", std::nullopt},
        {"YUV4MPEG2 W0 H144", std::nullopt},
        {"YUV4MPEG2 W177 H144", std::nullopt},  // 4:2:0 needs even sizes
        {"YUV4MPEG2 W99999 H144", std::nullopt},
        {"YUV4MPEG2 W176 H144 F30:0", std::nullopt},
        {"YUV4MPEG2 W176 H144 F30", std::nullopt},
        {"YUV4MPEG W176 H144", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseY4mHeader(c.line), c.format) << c.line;
}

// A file of `colours.size()` flat pictures, each given as its Y, U and V values.
std::string y4mFile(int32_t width, int32_t height, std::vector<std::array<uint8_t, 3>> colours) {
    // Builds a 4:2:0 file: each frame holds width * height luma bytes, then U and V planes of a
    // quarter of that size each.
    std::string file =
        "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F30:1 C420jpeg\n";
    const size_t luma = static_cast<size_t>(width * height);
    for (const auto& [y, u, v] : colours) {
        file += "FRAME\n";
        file += std::string(luma, static_cast<char>(y));
        file += std::string(luma / 4, static_cast<char>(u));
        file += std::string(luma / 4, static_cast<char>(v));
    }
    return file;
}

TEST(Y4mReader, ReadsPicturesAsBgrUntilTheEnd) {
    // The test expects YUV (81, 90, 240) to come out near pure red and (145, 54, 34) near pure
    // green, within 3. Index 2 of a BGR pixel is red.
    std::istringstream in(y4mFile(32, 16, {{81, 90, 240}, {145, 54, 34}}));
    Y4mReader reader;
    ASSERT_TRUE(reader.open(in));
    std::vector<uint8_t> picture;
    ASSERT_TRUE(reader.readFrame(in, picture));
    ASSERT_EQ(picture.size(), 32u * 16 * 3);
    EXPECT_NEAR(picture[0], 0, 3);  // red
    EXPECT_NEAR(picture[1], 0, 3);
    EXPECT_NEAR(picture[2], 255, 3);
    ASSERT_TRUE(reader.readFrame(in, picture));
    EXPECT_NEAR(picture[0], 0, 3);  // green
    EXPECT_NEAR(picture[1], 255, 3);
    EXPECT_NEAR(picture[2], 0, 3);
    // A third read fails because the stream has ended.
    EXPECT_FALSE(reader.readFrame(in, picture));

    std::string cut = y4mFile(32, 16, {{81, 90, 240}});
    // Cutting the last byte makes the only frame short, so reading it fails. The same reader is
    // reopened on the new stream.
    cut.resize(cut.size() - 1);
    std::istringstream truncated(cut);
    ASSERT_TRUE(reader.open(truncated));
    EXPECT_FALSE(reader.readFrame(truncated, picture));
}

TEST(Y4mCamera, PlaysTheFileInALoopAtItsOwnSizeOnly) {
    // The process id in the name keeps concurrent test runs from sharing the file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("camera_test_" + std::to_string(getpid()) + ".y4m");
    std::ofstream(path, std::ios::binary) << y4mFile(32, 16, {{81, 90, 240}, {145, 54, 34}});
    CameraSetting setting;
    setting.kind = CameraSetting::Kind::file;
    setting.filePath = path.string();
    auto camera = connectCamera(0, setting);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(connectCamera(1, setting), nullptr);
    EXPECT_EQ(camera->size(), (Size{32, 16}));
    // The file camera accepts only the file's own size.
    EXPECT_FALSE(camera->requestSize({176, 144}));
    EXPECT_TRUE(camera->requestSize({32, 16}));

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<uint8_t> reds;
    ASSERT_TRUE(camera->start([&](const Frame& frame) {
        std::lock_guard lock(mutex);
        // Records the red channel of the first pixel of each frame.
        reds.push_back(frame.bgr[2]);
        arrived.notify_all();
    }));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(
            arrived.wait_for(lock, std::chrono::seconds(20), [&] { return reds.size() >= 5; }));
    }
    camera->stop();
    std::filesystem::remove(path);
    // Red, green, red, green, ...: the file starts again at its end.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(reds[i] > 128, i % 2 == 0) << i;
    setting.filePath = "/nonexistent/file.y4m";
    // An unreadable path gives no camera.
    EXPECT_EQ(connectCamera(0, setting), nullptr);
}

}  // namespace
}  // namespace jov::camera
