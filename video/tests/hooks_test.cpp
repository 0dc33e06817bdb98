// The outside libraries' hooks, with a recording stand-in library: the order of drawing, the
// screen-image hook and sending in each front end's frame callback; the recorder handed every
// compressed local frame and every member's record before decompression (deltas before any key
// frame without a format); and, without the libraries, the same frames sent and shown.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ds_capture.h"
#include "fragmentation.h"
#include "frame_record.h"
#include "platform/bytes/byte_order.h"
#include "platform/camera/test_pattern.h"
#include "platform/window/testing/recording_window.h"
#include "receive_path.h"
#include "recording_hooks.h"
#include "still_camera.h"
#include "udp_test_socket.h"
#include "vfw_capture.h"
#include "video_engine.h"

namespace jov::video {
namespace {

using namespace std::chrono_literals;
using testing::HookCall;
using testing::hookCalls;
using testing::UdpTestSocket;
using Bytes = std::vector<uint8_t>;

// kRecording points both hook libraries at the test's recording library; kAbsent names files that
// do not exist, so an engine built with it runs without hooks.
const HookLibraryFiles kRecording{VIDEO_TEST_HOOKS_PATH, VIDEO_TEST_HOOKS_PATH};
const HookLibraryFiles kAbsent{"/nonexistent/libwvrecord.so", "/nonexistent/libscrgrab.so"};
// kSenderId is the id a sender sends under and the key a receiver registers it by; kReceiverId is
// the key of the sender's single endpoint.
constexpr uint32_t kSenderId = 1001;
constexpr uint32_t kReceiverId = 2002;

// Reads the 40-byte header the hooks recorded in `format`: little-endian fields at offsets 0 to
// 36, where the fields at 4, 8, 24 and 28 are read as signed.
WvBitmapInfoHeader headerOf(const HookCall& call) {
    const std::span<const uint8_t> b(call.format);
    return {getLe32(b, 0),
            static_cast<int32_t>(getLe32(b, 4)),
            static_cast<int32_t>(getLe32(b, 8)),
            getLe16(b, 12),
            getLe16(b, 14),
            getLe32(b, 16),
            getLe32(b, 20),
            static_cast<int32_t>(getLe32(b, 24)),
            static_cast<int32_t>(getLe32(b, 28)),
            getLe32(b, 32),
            getLe32(b, 36)};
}

// The recorded function names in call order, ready to compare with an expected order.
std::vector<std::string> functionsOf(const std::vector<HookCall>& calls) {
    std::vector<std::string> names;
    for (const auto& call : calls) names.push_back(call.function);
    return names;
}

// A window that marks its draws among the hook calls.
struct MarkingWindow {
    // `window.user` holds `this`, so a MarkingWindow must stay where it was built; its draw
    // callback records its name in the same list as the hook calls, which puts draws and hooks in
    // one order.
    explicit MarkingWindow(std::string name) : name(std::move(name)) {
        window.user = this;
        window.draw = [](void* user, const JovPicture*, int32_t, int32_t, int32_t, int32_t) {
            testing::markHookCall(static_cast<MarkingWindow*>(user)->name);
        };
    }
    std::string name;
    JovWindow window{};
};

// An engine that sends to one member, whose datagrams land on `peer`.
struct SendingEngine {
    VideoEngine engine;
    UdpTestSocket own, peer;
    // The sockets are members, so they already exist when the body registers one endpoint, keyed
    // kReceiverId, that sends from `own` to `peer`'s port.
    explicit SendingEngine(const HookLibraryFiles& files) : engine(files) {
        EndpointSettings s;
        s.key = kReceiverId;
        s.socket = own.fd();
        s.address = UdpTestSocket::loopback();
        s.port = peer.port();
        EXPECT_TRUE(engine.addEndpoint(s));
    }
};

// Datagrams of each frame a sending engine sent, grouped by frame number.
std::vector<std::vector<Bytes>> framesSent(const UdpTestSocket& socket) {
    std::vector<std::vector<Bytes>> frames;
    // Everything received within 300 ms; reports, and datagrams no longer than the 16-byte
    // datagram head, are skipped.
    for (auto& d : socket.collectFor(300ms)) {
        if (testing::isReport(d) || d.size() <= 16) continue;
        // A frame's datagrams are taken to arrive one after another: a new group starts whenever
        // the big-endian 16-bit frame number at offset 2 differs from that of the current group.
        if (frames.empty() || getBe16(frames.back().front(), 2) != getBe16(d, 2)) {
            frames.emplace_back();
        }
        frames.back().push_back(std::move(d));
    }
    return frames;
}

// One frame through a front end that transmits, with its preview and second view shown.
template <typename FrontEnd>
void oneFrameThrough(SendingEngine& sender) {
    MarkingWindow main("draw main"), view("draw view");
    // The camera factory ignores its index and returns a still camera of 176x144.
    FrontEnd capture(sender.engine, [](int) -> std::unique_ptr<camera::Camera> {
        return std::make_unique<testing::StillCamera>(camera::Size{176, 144});
    });
    ASSERT_TRUE(capture.init({&main.window, 0, 0, 128, 100, 1}, 1, 0));
    capture.showViewWindow({&view.window, 0, 0, 128, 100, 1});
    // Above 1000 the rate lets every new frame through, so the one frame below is always sent.
    sender.engine.rateControl().setRate(2000);  // every frame is due
    capture.startTransmission(kSenderId);
    Bytes pixels(176 * 144 * 3);
    camera::drawTestPattern(pixels, 176, 144, {7, 0});
    // Cleared after setup, so only the hook calls and draws of the single frame below are
    // recorded.
    testing::clearHookCalls();
    // The frame is handed straight to the front end, with 5000 as its capture time.
    capture.onFrame({pixels.data(), pixels.size(), {176, 144}, 5000});
    capture.stopTransmission();
}

// Each front end draws both windows and offers the captured image, but the two place the
// recorder's AddLocalVideo at opposite ends of that order.
TEST(CaptureHooks, EachFrontEndDrawsOffersAndSendsInItsOrder) {
    struct Case {
        const char* frontEnd;
        void (*run)(SendingEngine&);
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"first",
         &oneFrameThrough<VfwCapture>,
         {"AddLocalVideo", "draw main", "draw view", "InputImage"}},
        {"second",
         &oneFrameThrough<DsCapture>,
         {"draw main", "draw view", "InputImage", "AddLocalVideo"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frontEnd);
        // Each case gets a new sender, so `peer` holds only the datagrams of that case's frame.
        SendingEngine sender(kRecording);
        c.run(sender);
        const auto calls = hookCalls();
        ASSERT_EQ(functionsOf(calls), c.order);

        const auto& image = *std::find_if(calls.begin(), calls.end(), [](const auto& call) {
            return call.function == "InputImage";
        });
        // The offered image is uncompressed 24-bit with a 40-byte header; a negative height means
        // rows run top-down, and 176*144*3 = 76032 bytes.
        const WvBitmapInfoHeader captured = headerOf(image);
        EXPECT_EQ(captured.size, 40u);
        EXPECT_EQ(captured.width, 176);
        EXPECT_EQ(captured.height, -144);  // top row first
        EXPECT_EQ(captured.bitCount, 24);
        EXPECT_EQ(captured.compression, 0u);
        EXPECT_EQ(captured.imageSize, 176u * 144 * 3);
        Bytes pixels(176 * 144 * 3);
        camera::drawTestPattern(pixels, 176, 144, {7, 0});
        EXPECT_EQ(image.data, Bytes(pixels.begin(), pixels.begin() + 16));

        // The recorder got what was sent: the key record's format and data.
        const auto& local = *std::find_if(calls.begin(), calls.end(), [](const auto& call) {
            return call.function == "AddLocalVideo";
        });
        const auto frames = framesSent(sender.peer);
        ASSERT_EQ(frames.size(), 1u);
        const Bytes& d = frames[0].front();
        // The key record starts right after the 16-byte datagram head; its width, height and
        // compression sit at offsets 18, 20 and 24.
        ASSERT_EQ(d[16], kKeyRecordType);
        const WvBitmapInfoHeader compressed = headerOf(local);
        EXPECT_EQ(compressed.width, getLe16(d, 18));
        EXPECT_EQ(compressed.height, getLe16(d, 20));
        EXPECT_EQ(compressed.compression, getLe32(d, 24));
        // The key record's data bytes that fit in the first datagram; the recorder's data must
        // begin with them, and ASSERT_GE keeps std::equal from reading past the recorded data.
        const size_t inFirst = d.size() - 16 - kKeyRecordHeadSize;
        ASSERT_GE(local.data.size(), inFirst);
        EXPECT_TRUE(std::equal(local.data.begin(), local.data.begin() + inFirst,
                               d.begin() + 16 + kKeyRecordHeadSize));
    }
}

// The sender's first key frame is dropped, so the member first sees three deltas, then the key
// frame forced by resume, then one more delta.
TEST(RecorderHooks, MemberRecordsGoToTheRecorderBeforeDecompressionFromTheFirstDelta) {
    // The sender's datagrams pass through this test, which withholds the first key frame: the
    // member joins at three deltas, then asks for a key frame.
    SendingEngine sender(HookLibraryFiles{});
    // Only the receiver loads the recording hooks, so every recorded call comes from the receive
    // side.
    VideoEngine receiver(kRecording);
    UdpTestSocket receiving;
    jov::testing::RecordingWindow window;
    EndpointSettings member;
    member.key = kSenderId;
    member.socket = receiving.fd();
    member.address = UdpTestSocket::loopback();
    member.placement = {window.handle(), 0, 0, 128, 100, 1};
    ASSERT_TRUE(receiver.addEndpoint(member));
    testing::clearHookCalls();

    sender.engine.startSending(kSenderId, CaptureFormat{176, 144});
    Bytes pixels(176 * 144 * 3);
    auto send = [&](uint32_t picture) {
        camera::drawTestPattern(pixels, 176, 144, {picture, 0});
        ASSERT_TRUE(sender.engine.frameStep(pixels));
    };
    for (uint32_t n = 0; n < 4; ++n) send(n);
    // resume forces the next frame, frame 4, to be a key frame; once frame 0 is dropped, it sits
    // at index 3.
    sender.engine.resume(kReceiverId);
    send(4);
    send(5);
    auto frames = framesSent(sender.peer);
    ASSERT_EQ(frames.size(), 6u);
    // Frame 0, the first key frame, is never forwarded.
    frames.erase(frames.begin());
    for (const auto& frame : frames) {
        // The frames are forwarded through `peer` to the receiving socket, in the order they were
        // sent.
        for (const auto& d : frame) sender.peer.sendTo(receiving.port(), d);
    }
    ASSERT_TRUE(window.waitFor([](const auto& w) { return w.drawCount() >= 2; }, 20s));
    // Releasing the endpoint stops the receive side before the recorded calls are read.
    receiver.endpoints().releaseAll();

    const auto calls = hookCalls();
    ASSERT_EQ(calls.size(), 5u);
    for (size_t n = 0; n < calls.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(calls[n].function, "AddRemoteVideo");
        EXPECT_EQ(calls[n].key, kSenderId);
        const bool key = n == 3;
        size_t payload = 0;
        for (const auto& d : frames[n]) payload += d.size() - 16;
        // Each datagram loses its 16-byte head, and the record loses its own head:
        // kKeyRecordHeadSize bytes for a key record, 1 byte for a delta. For example, a delta sent
        // as one 516-byte datagram is recorded as 499 bytes.
        EXPECT_EQ(calls[n].data.size(), payload - (key ? kKeyRecordHeadSize : 1));
        if (n < 3) {
            EXPECT_TRUE(calls[n].format.empty()) << "no decompressor before the key frame";
        } else {
            ASSERT_EQ(calls[n].format.size(), 40u);
            const WvBitmapInfoHeader format = headerOf(calls[n]);
            EXPECT_EQ(format.width, 176);
            EXPECT_EQ(format.height, 144);
            // The format's compression matches the one carried by the key record at offset 24 of
            // its first datagram.
            EXPECT_EQ(format.compression, getLe32(frames[3].front(), 24));
            EXPECT_EQ(format.imageSize, 176u * 144 * 3);
        }
    }
    EXPECT_EQ(window.drawCount(), 2u);  // the deltas before the key frame were not shown
}

// A ReceivePath fed directly with the sent frames: each case sets whether the view shows, which
// frames arrive, and whether a truncated key record comes first.
TEST(RecorderHooks, OnlyRecordsThatReachDecompressionAreRecorded) {
    SendingEngine sender(HookLibraryFiles{});
    sender.engine.startSending(kSenderId, CaptureFormat{176, 144});
    Bytes pixels(176 * 144 * 3);
    for (uint32_t n = 0; n < 4; ++n) {  // a key frame, then three deltas
        camera::drawTestPattern(pixels, 176, 144, {n, 0});
        ASSERT_TRUE(sender.engine.frameStep(pixels));
    }
    const auto frames = framesSent(sender.peer);
    ASSERT_EQ(frames.size(), 4u);
    // A key record one byte short of its head, in a datagram of its own.
    Bytes shortKey = buildKeyRecord({176, 144, 0}, {});
    shortKey.resize(kKeyRecordHeadSize - 1);
    std::array<uint8_t, kMaxDatagramBytes> datagram{};
    const size_t length = buildFragmentDatagram(
        shortKey, 0, 1, {false, getBe16(frames[0].front(), 2), 0, kSenderId, 0, 0}, datagram);
    const Bytes shortKeyDatagram(datagram.begin(), datagram.begin() + length);

    struct Case {
        const char* name;
        int32_t show;
        bool shortKeyFirst;
        std::vector<size_t> delivered;  // frames, by index
        size_t recorded, drawn;
    };
    // With frame 2 lost, delta 3 cannot be decoded, so only frames 0 and 1 are recorded and drawn;
    // with show 0, frames are still decoded and recorded but nothing is drawn.
    const Case cases[] = {
        {"shown", 1, false, {0, 1, 2, 3}, 4, 4},
        {"not shown: still decoded and recorded", 0, false, {0, 1, 2, 3}, 4, 0},
        {"after a loss the deltas wait for a key frame", 1, false, {0, 1, 3}, 2, 2},
        {"a short key record is dropped first", 1, true, {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        jov::testing::RecordingWindow window;
        // Each case builds its own view, destination, recorder and path, so no decoder state
        // carries over from one case to the next.
        EndpointView view({window.handle(), 0, 0, 128, 100, c.show});
        Destination destination(0, 0);
        const RecorderHooks recorder(VIDEO_TEST_HOOKS_PATH);
        ReceivePath path(kSenderId, view, destination, &recorder);
        testing::clearHookCalls();
        if (c.shortKeyFirst) path.onDatagram(shortKeyDatagram, UdpTestSocket::loopback(), 1);
        for (size_t n : c.delivered) {
            for (const auto& d : frames[n]) path.onDatagram(d, UdpTestSocket::loopback(), 1);
        }
        EXPECT_EQ(hookCalls().size(), c.recorded);
        EXPECT_EQ(window.drawCount(), c.drawn);
    }
}

// The same five frames go from sender to receiver once with the recording hooks and once without;
// the pictures shown must match pixel for pixel.
TEST(RecorderHooks, WithoutTheLibrariesTheSameFramesAreSentAndShown) {
    struct Run {
        std::vector<Bytes> pictures;
        size_t hookCalls = 0;
    };
    auto run = [](const HookLibraryFiles& files) {
        testing::clearHookCalls();
        // Both engines load the same hook files, so the hooked run records on both sides.
        VideoEngine sender(files), receiver(files);
        UdpTestSocket senderSocket, receiverSocket;
        jov::testing::RecordingWindow window;
        EndpointSettings toReceiver;
        toReceiver.key = kReceiverId;
        toReceiver.socket = senderSocket.fd();
        toReceiver.address = UdpTestSocket::loopback();
        toReceiver.port = receiverSocket.port();
        EndpointSettings fromSender;
        fromSender.key = kSenderId;
        fromSender.socket = receiverSocket.fd();
        fromSender.address = UdpTestSocket::loopback();
        fromSender.placement = {window.handle(), 0, 0, 176, 144, 1};
        EXPECT_TRUE(receiver.addEndpoint(fromSender));
        EXPECT_TRUE(sender.addEndpoint(toReceiver));
        sender.startSending(kSenderId, CaptureFormat{176, 144});
        Bytes pixels(176 * 144 * 3);
        for (uint32_t n = 0; n < 5; ++n) {
            camera::drawTestPattern(pixels, 176, 144, {n, 0});
            EXPECT_TRUE(sender.frameStep(pixels));
        }
        // Waits up to 20 s for all five frames to be drawn, then releases both sides before the
        // results are read.
        EXPECT_TRUE(window.waitFor([](const auto& w) { return w.drawCount() >= 5; }, 20s));
        receiver.endpoints().releaseAll();
        sender.endpoints().releaseAll();
        Run result;
        for (const auto& draw : window.draws()) result.pictures.push_back(draw.pixels);
        result.hookCalls = hookCalls().size();
        return result;
    };
    const Run with = run(kRecording);
    const Run without = run(kAbsent);
    // With the hooks, the sender records each of its 5 frames and the receiver records each of the
    // 5 it receives.
    EXPECT_EQ(with.hookCalls, 10u);  // 5 local frames, 5 records received
    EXPECT_EQ(without.hookCalls, 0u);
    ASSERT_EQ(with.pictures.size(), 5u);
    EXPECT_TRUE(with.pictures == without.pictures);
}

}  // namespace
}  // namespace jov::video
