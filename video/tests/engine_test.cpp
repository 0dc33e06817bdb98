// The sending side: the frame step's key and delta records, Continue, start and stop of
// sending, and the capture front ends' cameras, size codes, rate limits and local drawing.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ds_capture.h"
#include "frame_record.h"
#include "platform/bytes/byte_order.h"
#include "platform/camera/test_pattern.h"
#include "platform/window/testing/recording_window.h"
#include "still_camera.h"
#include "udp_test_socket.h"
#include "vfw_capture.h"
#include "video_engine.h"

namespace jov::video {
namespace {

using namespace std::chrono_literals;
using testing::isReport;
using testing::StillCamera;
using testing::UdpTestSocket;
using Bytes = std::vector<uint8_t>;

struct SentFrame {
    uint16_t frameNumber;
    uint32_t timestamp;
    uint32_t sourceId;
    bool key;
};

// The first fragment of every frame the peer received.
std::vector<SentFrame> framesAt(const UdpTestSocket& peer) {
    std::vector<SentFrame> frames;
    for (const auto& d : peer.collectFor(200ms)) {
        if (isReport(d) || d.size() <= 16 || d[13] != 0) continue;
        frames.push_back({getBe16(d, 2), getBe32(d, 4), getLe32(d, 8), d[16] == kKeyRecordType});
    }
    return frames;
}

struct Sender {
    VideoEngine engine;
    UdpTestSocket own, peer;
    CaptureFormat format{176, 144};
    uint32_t picture = 0;

    Sender() {
        EndpointSettings s;
        s.key = 2002;
        s.socket = own.fd();
        s.address = UdpTestSocket::loopback();
        s.port = peer.port();
        EXPECT_TRUE(engine.addEndpoint(s));
    }
    bool step() {
        Bytes pixels(format.imageBytes());
        camera::drawTestPattern(pixels, format.width, format.height, {picture++, 0});
        return engine.frameStep(pixels);
    }
};

TEST(VideoEngine, KeyFramesAtStartEvery5xRateAndAfterContinue) {
    Sender s;
    s.engine.rateControl().setRate(5);
    s.engine.startSending(1001, s.format);
    for (int n = 0; n < 32; ++n) {
        if (n == 30) s.engine.resume(2002);
        ASSERT_TRUE(s.step());
    }
    const auto frames = framesAt(s.peer);
    ASSERT_EQ(frames.size(), 32u);
    EXPECT_GE(frames[0].frameNumber, 1);
    EXPECT_LE(frames[0].frameNumber, 32768);
    EXPECT_EQ(frames[0].timestamp, 5u);
    std::vector<int> keyAt;
    for (size_t n = 0; n < frames.size(); ++n) {
        EXPECT_EQ(frames[n].sourceId, 1001u);
        if (n > 0) {
            EXPECT_EQ(frames[n].frameNumber, static_cast<uint16_t>(frames[n - 1].frameNumber + 1));
            EXPECT_EQ(frames[n].timestamp, frames[n - 1].timestamp + 5);
        }
        if (frames[n].key) keyAt.push_back(static_cast<int>(n));
    }
    // The codec adds no key frames of its own to a smoothly moving picture.
    EXPECT_EQ(keyAt, (std::vector<int>{0, 25, 30}));
}

TEST(VideoEngine, StartingAgainReopensAndStoppingSendsNothing) {
    Sender s;
    s.engine.startSending(1001, s.format);
    ASSERT_TRUE(s.step());
    ASSERT_TRUE(s.step());
    s.engine.startSending(1001, s.format);  // twice in a row: a key frame again
    ASSERT_TRUE(s.step());
    auto frames = framesAt(s.peer);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_TRUE(frames[0].key);
    EXPECT_FALSE(frames[1].key);
    EXPECT_TRUE(frames[2].key);
    EXPECT_EQ(frames[2].timestamp, 5u);  // the counters restart

    // A frame of the wrong length fails and is not sent.
    EXPECT_FALSE(s.engine.frameStep(Bytes(100)));
    s.engine.stopSending();
    EXPECT_FALSE(s.step());
    s.engine.startSending(1001, std::nullopt);  // no capture format: nothing to compress
    EXPECT_FALSE(s.step());
    EXPECT_TRUE(framesAt(s.peer).empty());
}

TEST(VfwCapture, SizeCodesSetTheCaptureFormat) {
    struct Case {
        int32_t code;
        bool acceptsSizes;
        CaptureFormat format;
    };
    const Case cases[] =
        {
            {1, true, {176, 144}},  {3, true, {320, 240}}, {4, true, {352, 288}},
            {8, true, {640, 480}},  {2, true, {320, 240}}, {0, true, {320, 240}},
            {8, false, {320, 240}},  // refused: the device's own size is in force
        };
    for (const auto& c : cases) {
        VideoEngine engine;
        static bool accepts;
        accepts = c.acceptsSizes;
        VfwCapture capture(engine, [](int driver) -> std::unique_ptr<camera::Camera> {
            if (driver != 2) return nullptr;  // the third driver tried is the one present
            return std::make_unique<StillCamera>(camera::Size{320, 240}, accepts);
        });
        ASSERT_TRUE(capture.init({}, c.code, 0)) << c.code;
        EXPECT_EQ(capture.captureFormat(), c.format) << c.code;
    }
    VideoEngine engine;
    VfwCapture none(engine, [](int) -> std::unique_ptr<camera::Camera> { return nullptr; });
    EXPECT_FALSE(none.init({}, 1, 0));
}

TEST(VfwCapture, PreviewViewRateLimitAndSending) {
    Sender s;
    jov::testing::RecordingWindow main, view;
    VfwCapture capture(s.engine, [](int) -> std::unique_ptr<camera::Camera> {
        return std::make_unique<StillCamera>(camera::Size{176, 144});
    });
    ASSERT_TRUE(capture.init({main.handle(), 13, 45, 128, 100, 0}, 1, 0));
    s.engine.rateControl().setRate(5);
    capture.startTransmission(1001);
    EXPECT_TRUE(capture.transmitting());

    Bytes pixels(176 * 144 * 3);
    auto feed = [&](uint32_t captureMs) {
        camera::drawTestPattern(pixels, 176, 144, {captureMs, captureMs});
        capture.onFrame({pixels.data(), pixels.size(), {176, 144}, captureMs});
    };
    // 33 ms apart at rate 5: frames 231 ms apart go out.
    for (uint32_t t = 1000; t < 1500; t += 33) feed(t);
    EXPECT_EQ(framesAt(s.peer).size(), 3u);  // 1000, 1231, 1462
    EXPECT_EQ(main.drawCount(), 16u);        // every frame previewed
    const auto draw = main.draws().back();
    EXPECT_EQ((std::array{draw.x, draw.y, draw.width, draw.height}),
              (std::array{13, 45, 128, 100}));

    // Hidden: the main window stops, the second view (show 1) goes on.
    capture.hide(1);
    capture.showViewWindow({view.handle(), 0, 0, 276, 230, 1});
    feed(2000);
    EXPECT_EQ(main.drawCount(), 16u);
    EXPECT_EQ(view.drawCount(), 1u);
    capture.hide(0);
    capture.setMainWindow({main.handle(), 11, 311, 276, 230, 0});
    feed(2100);
    EXPECT_EQ(main.draws().back().width, 276);

    // Rate 0 sends nothing, the preview goes on.
    framesAt(s.peer);
    s.engine.rateControl().setRate(0);
    for (uint32_t t = 3000; t < 3500; t += 33) feed(t);
    EXPECT_TRUE(framesAt(s.peer).empty());
    // Above 1000 every frame goes.
    s.engine.rateControl().setRate(2000);
    for (uint32_t t = 4000; t < 4005; ++t) feed(t);
    EXPECT_EQ(framesAt(s.peer).size(), 5u);

    capture.stopTransmission();
    feed(6000);
    EXPECT_TRUE(framesAt(s.peer).empty());
}

TEST(DsCapture, TakesOnlyTheCameraAtItsIndex) {
    // One camera, at index 0, accepting every size.
    static std::vector<int> asked;
    const CaptureFrontEnd::Connector oneCamera = [](int index) -> std::unique_ptr<camera::Camera> {
        asked.push_back(index);
        if (index != 0) return nullptr;
        return std::make_unique<StillCamera>(camera::Size{320, 240});
    };
    struct Case {
        int32_t index;
        int32_t sizeCode;
        bool connects;
        std::vector<int> asked;
        std::optional<CaptureFormat> format;
    };
    const Case cases[] = {
        {0, 4, true, {0}, CaptureFormat{352, 288}},
        {0, 2, true, {0}, CaptureFormat{320, 240}},  // no size of its own: the camera's
        {1, 1, false, {1}, std::nullopt},            // later devices are not tried
        {-1, 1, false, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        VideoEngine engine;
        DsCapture capture(engine, oneCamera);
        asked.clear();
        EXPECT_EQ(capture.init({}, c.sizeCode, c.index), c.connects) << c.index;
        EXPECT_EQ(asked, c.asked) << c.index;
        EXPECT_EQ(capture.captureFormat(), c.format) << c.index;
    }
}

TEST(DsCapture, DrawsFirstAndSendsByTheProcessClock) {
    Sender s;
    jov::testing::RecordingWindow main, view;
    static uint32_t clockMs;
    clockMs = 1000;
    DsCapture capture(
        s.engine,
        [](int) -> std::unique_ptr<camera::Camera> {
            return std::make_unique<StillCamera>(camera::Size{176, 144});
        },
        [] { return clockMs; });
    ASSERT_TRUE(capture.init({main.handle(), 13, 45, 128, 100, 0}, 1, 0));
    s.engine.rateControl().setRate(5);
    capture.startTransmission(1001);

    Bytes pixels(176 * 144 * 3);
    auto feed = [&](uint32_t nowMs) {
        clockMs = nowMs;
        camera::drawTestPattern(pixels, 176, 144, {nowMs, nowMs});
        // The capture time is not what the rate limit measures here.
        capture.onFrame({pixels.data(), pixels.size(), {176, 144}, 0});
    };
    for (uint32_t t = 1000; t < 1500; t += 33) feed(t);
    EXPECT_EQ(framesAt(s.peer).size(), 3u);  // 1000, 1231, 1462
    EXPECT_EQ(main.drawCount(), 16u);

    capture.hide(1);
    capture.showViewWindow({view.handle(), 0, 0, 276, 230, 1});
    feed(2000);
    EXPECT_EQ(main.drawCount(), 16u);
    EXPECT_EQ(view.drawCount(), 1u);

    // Unloading stops sending and closes the compressor, also for a later frame.
    capture.unload();
    EXPECT_FALSE(capture.transmitting());
    framesAt(s.peer);
    EXPECT_FALSE(s.step());

    // A new init forgets the second view and shows the preview again.
    ASSERT_TRUE(capture.init({main.handle(), 0, 0, 128, 100, 0}, 1, 0));
    feed(3000);
    EXPECT_EQ(main.drawCount(), 17u);
    EXPECT_EQ(view.drawCount(), 1u);
}

TEST(VideoEngine, EndpointsComeAndGoWhileFramesFlow) {
    // Sender and receiver engines in one process; the sender's capture thread streams while
    // the user-interface thread keeps releasing and adding endpoints on both sides.
    constexpr uint32_t kSenderId = 1001;
    constexpr int kMembers = 4;
    VideoEngine sender, receiver;
    std::vector<std::unique_ptr<UdpTestSocket>> senderSockets, receiverSockets;
    jov::testing::RecordingWindow window;
    auto senderSide = [&](int m) {
        EndpointSettings s;
        s.key = 2000 + static_cast<uint32_t>(m);
        s.socket = senderSockets[static_cast<size_t>(m)]->fd();
        s.address = UdpTestSocket::loopback();
        s.port = receiverSockets[static_cast<size_t>(m)]->port();
        return s;
    };
    auto receiverSide = [&](int m) {
        EndpointSettings s;
        s.key = kSenderId;
        s.socket = receiverSockets[static_cast<size_t>(m)]->fd();
        s.address = UdpTestSocket::loopback();
        s.placement = {window.handle(), 0, 0, 128, 100, 1};
        return s;
    };
    for (int m = 0; m < kMembers; ++m) {
        senderSockets.push_back(std::make_unique<UdpTestSocket>());
        receiverSockets.push_back(std::make_unique<UdpTestSocket>());
        ASSERT_TRUE(sender.addEndpoint(senderSide(m)));
    }
    // One receiving engine holds one endpoint per key, so each round picks another socket.
    ASSERT_TRUE(receiver.addEndpoint(receiverSide(0)));
    sender.startSending(kSenderId, CaptureFormat{176, 144});
    std::atomic<bool> stop{false};
    std::thread capture([&] {
        Bytes pixels(176 * 144 * 3);
        for (uint32_t n = 0; !stop; ++n) {
            camera::drawTestPattern(pixels, 176, 144, {n, 0});
            sender.frameStep(pixels);
        }
    });
    for (int round = 1; round <= 12; ++round) {
        const int m = round % kMembers;
        ASSERT_TRUE(receiver.endpoints().release(kSenderId));
        ASSERT_TRUE(receiver.addEndpoint(receiverSide(m)));
        ASSERT_TRUE(sender.endpoints().release(2000 + static_cast<uint32_t>(m)));
        ASSERT_TRUE(sender.addEndpoint(senderSide(m)));
        sender.resume(2000 + static_cast<uint32_t>(m));  // a key frame for the newcomer
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    EXPECT_TRUE(window.waitFor([](const auto& w) { return w.drawCount() > 0; }, 20s));
    stop = true;
    capture.join();
    sender.stopSending();
    receiver.endpoints().releaseAll();
    sender.endpoints().releaseAll();
    EXPECT_EQ(receiver.endpoints().size(), 0u);
}

}  // namespace
}  // namespace jov::video
