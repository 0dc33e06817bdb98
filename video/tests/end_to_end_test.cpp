// Two members over loopback, for real: a wvvideo-peer process sends its synthetic camera at
// 352x288, this process's engine receives and draws into a recording window. The pictures
// must come in order and close to the source; with a relay that drops one fragment, nothing
// of the damaged frame or what depends on it may be shown before the next key frame.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <thread>

#include "platform/bytes/byte_order.h"
#include "platform/camera/test_pattern.h"
#include "platform/process/child_process.h"
#include "platform/testing/picture_quality.h"
#include "platform/window/testing/recording_window.h"
#include "udp_test_socket.h"
#include "wvvideo.h"

namespace {

using namespace std::chrono_literals;
using jov::process::ChildProcess;
using jov::testing::RecordingWindow;
using jov::video::testing::UdpTestSocket;

constexpr uint32_t kSenderId = 10001;
constexpr uint32_t kReceiverId = 10002;
constexpr int32_t kWidth = 352, kHeight = 288;

// A wvvideo-peer sending to `port`, taking commands on its standard input; with a device
// index it sends through the second capture front end.
jov::process::ChildOptions senderOptions(uint16_t port, uint32_t rate, int device = -1) {
    jov::process::ChildOptions options;
    options.arguments = {WVVIDEO_PEER_PATH,
                         "--id",
                         std::to_string(kSenderId),
                         "--size",
                         "4",
                         "--rate",
                         std::to_string(rate),
                         "--send",
                         "--member",
                         std::to_string(kReceiverId) + ":" + std::to_string(port)};
    if (device >= 0) {
        options.arguments.push_back("--device");
        options.arguments.push_back(std::to_string(device));
    }
    options.input = jov::process::Input::pipe;
    return options;
}

// This process as member kReceiverId, showing the sender in a recording window.
struct Receiver {
    UdpTestSocket socket;
    RecordingWindow window;
    Receiver() {
        EXPECT_EQ(AddEndpoint(kSenderId, socket.fd(), static_cast<int32_t>(htonl(INADDR_LOOPBACK)),
                              0, window.handle(), 0, 0, kWidth, kHeight, 1),
                  1);
    }
    ~Receiver() { ReleaseEndpoint(kSenderId); }
};

// Receives the peer's pictures until 20 are drawn: each must be a later one than the one
// before, and close to the source.
void expectPicturesInOrderAndCloseToTheSource(int device) {
    Receiver receiver;
    ChildProcess peer(senderOptions(receiver.socket.port(), 24, device));
    ASSERT_TRUE(peer.readLineStartingWith("ready", 30s)) << "the sender did not start";
    ASSERT_TRUE(receiver.window.waitFor([](const auto& w) { return w.drawCount() >= 20; }, 60s));
    peer.write("quit\n");

    const auto draws = receiver.window.draws();
    uint32_t previous = 0;
    double worst = 99;
    std::vector<uint8_t> source(kWidth * kHeight * 3);
    for (size_t i = 0; i < draws.size(); ++i) {
        const auto& draw = draws[i];
        ASSERT_EQ(draw.pictureWidth, kWidth);
        ASSERT_EQ(draw.pictureHeight, kHeight);
        const auto stamp = jov::camera::readTestPattern(draw.pixels, kWidth, kHeight);
        ASSERT_TRUE(stamp.has_value()) << "picture " << i;
        if (i > 0) {
            EXPECT_GT(stamp->frameNumber, previous) << "picture " << i;
        }
        previous = stamp->frameNumber;
        jov::camera::drawTestPattern(source, kWidth, kHeight, *stamp);
        worst = std::min(worst, jov::testing::psnr(source, draw.pixels));
    }
    EXPECT_GE(worst, 30.0);
    ::testing::Test::RecordProperty("worst_psnr_db", std::to_string(worst));
}

TEST(VideoEndToEnd, PicturesArriveInOrderAndCloseToTheSource) {
    expectPicturesInOrderAndCloseToTheSource(-1);
}

TEST(VideoEndToEnd, SecondFrontEndSendsAlike) {
    expectPicturesInOrderAndCloseToTheSource(0);
}

// Forwards the sender's datagrams to the receiver, drops the first fragment of one delta
// frame once a few frames went through, asks the sender for a key frame a few frames later,
// and stops forwarding a few frames after the next key frame.
class DroppingRelay {
  public:
    static constexpr int kWarmUpFrames = 5;
    static constexpr int kFramesAfterKey = 5;

    explicit DroppingRelay(uint16_t receiverPort) : receiverPort_(receiverPort) {
        thread_ = std::thread([this] { run(); });
    }
    ~DroppingRelay() {
        stop_ = true;
        thread_.join();
    }
    uint16_t port() const { return socket_.port(); }

    std::atomic<bool> wantKeyFrame{false};
    std::atomic<bool> done{false};
    // Frames forwarded whole before the damaged one, and from the key frame after it on.
    std::atomic<int> shownBefore{0};
    std::atomic<int> shownAfter{0};
    std::atomic<int> withheld{0};  // the damaged frame and the deltas after it

  private:
    void run() {
        enum class Phase { warmUp, damaged, waitForKey, afterKey, finished } phase = Phase::warmUp;
        int deltasSinceDrop = 0;
        while (!stop_) {
            auto datagram = socket_.receive(50ms);
            if (!datagram || datagram->size() <= 16 || ((*datagram)[0] & 0x08)) continue;
            const auto& d = *datagram;
            const bool first = d[13] == 0;
            const bool key = first && d[16] == 1;
            if (first) {
                switch (phase) {
                    case Phase::warmUp:
                        if (shownBefore >= kWarmUpFrames && !key) {
                            phase = Phase::damaged;
                            ++withheld;
                            continue;  // the dropped fragment
                        }
                        ++shownBefore;
                        break;
                    case Phase::damaged:
                    case Phase::waitForKey:
                        phase = Phase::waitForKey;
                        if (key) {
                            phase = Phase::afterKey;
                            ++shownAfter;
                        } else {
                            ++withheld;
                            if (++deltasSinceDrop == 5) wantKeyFrame = true;
                        }
                        break;
                    case Phase::afterKey:
                        if (shownAfter == kFramesAfterKey) {
                            phase = Phase::finished;
                            done = true;
                        } else {
                            ++shownAfter;
                        }
                        break;
                    case Phase::finished:
                        break;
                }
            }
            if (phase == Phase::finished) continue;
            socket_.sendTo(receiverPort_, d);
        }
    }

    UdpTestSocket socket_;
    const uint16_t receiverPort_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(VideoEndToEnd, NothingOfADamagedFrameIsShownUntilTheNextKeyFrame) {
    Receiver receiver;
    DroppingRelay relay(receiver.socket.port());
    ChildProcess peer(senderOptions(relay.port(), 15));
    ASSERT_TRUE(peer.readLineStartingWith("ready", 30s)) << "the sender did not start";
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!relay.done && std::chrono::steady_clock::now() < deadline) {
        if (relay.wantKeyFrame.exchange(false))
            peer.write("continue " + std::to_string(kReceiverId) + "\n");
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(relay.done) << "the relay did not see the frames it waits for";
    peer.write("quit\n");
    ASSERT_GE(relay.withheld, 6);

    const int expected = relay.shownBefore + relay.shownAfter;
    EXPECT_TRUE(receiver.window.waitFor(
        [&](const auto& w) { return static_cast<int>(w.drawCount()) >= expected; }, 20s));
    std::this_thread::sleep_for(300ms);
    const auto draws = receiver.window.draws();
    EXPECT_EQ(static_cast<int>(draws.size()), expected)
        << relay.shownBefore << " before the damage, " << relay.withheld << " withheld, "
        << relay.shownAfter << " from the key frame on";
    uint32_t previous = 0;
    for (size_t i = 0; i < draws.size(); ++i) {
        const auto stamp = jov::camera::readTestPattern(draws[i].pixels, kWidth, kHeight);
        ASSERT_TRUE(stamp.has_value());
        if (i > 0) {
            EXPECT_GT(stamp->frameNumber, previous);
        }
        previous = stamp->frameNumber;
    }
}

}  // namespace
