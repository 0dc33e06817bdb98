// The endpoint table and the endpoints' receive threads over real loopback sockets: slots and
// keys, release waiting for the thread, fan-out with pause and port 0, reports and address
// learning.
#include <gtest/gtest.h>

#include <netinet/ip.h>

#include <array>
#include <memory>
#include <thread>
#include <vector>

#include "endpoint_table.h"
#include "fragmentation.h"
#include "platform/bytes/byte_order.h"
#include "udp_test_socket.h"
#include "video_engine.h"

namespace jov::video {
namespace {

using namespace std::chrono_literals;
using testing::isReport;
using testing::UdpTestSocket;
using Bytes = std::vector<uint8_t>;

EndpointSettings settingsFor(uint32_t key, const UdpTestSocket& own, const UdpTestSocket& peer) {
    EndpointSettings s;
    s.key = key;
    s.localSourceId = 500;
    s.socket = own.fd();
    s.address = UdpTestSocket::loopback();
    s.port = peer.port();
    return s;
}

Bytes mediaFrom(uint32_t sourceId, uint16_t frame, uint32_t timestamp, size_t length) {
    Bytes record(length > kVideoHeaderSize ? length - kVideoHeaderSize : 1, 0);
    std::array<uint8_t, kMaxDatagramBytes> d{};
    const size_t n =
        buildFragmentDatagram(record, 0, 1, {false, frame, timestamp, sourceId, 0, 0}, d);
    return Bytes(d.begin(), d.begin() + static_cast<ptrdiff_t>(std::min(n, length)));
}

std::vector<Bytes> mediaOnly(const std::vector<Bytes>& datagrams) {
    std::vector<Bytes> media;
    for (const auto& d : datagrams) {
        if (!isReport(d)) media.push_back(d);
    }
    return media;
}

TEST(EndpointTable, SixteenSlotsOneKeyEachFreedSlotsReused) {
    FrameRateControl rate;
    EndpointTable table(rate);
    UdpTestSocket own, peer;
    for (uint32_t key = 1; key <= 16; ++key) {
        ASSERT_TRUE(table.add(settingsFor(key, own, peer)));
    }
    int typeOfService = 0;
    socklen_t length = sizeof typeOfService;
    ASSERT_EQ(getsockopt(own.fd(), IPPROTO_IP, IP_TOS, &typeOfService, &length), 0);
    EXPECT_EQ(typeOfService, 0xF0);                       // set on the lent socket
    EXPECT_FALSE(table.add(settingsFor(17, own, peer)));  // 17th refused
    EXPECT_EQ(table.size(), 16u);

    ASSERT_TRUE(table.release(4));
    EXPECT_FALSE(table.release(4));                      // a second release finds nothing
    EXPECT_FALSE(table.add(settingsFor(9, own, peer)));  // key 9 sits behind the empty slot
    ASSERT_TRUE(table.add(settingsFor(17, own, peer)));
    EXPECT_EQ(table.slotOf(17), 3);  // the freed slot
    EXPECT_FALSE(table.release(99));
    EXPECT_FALSE(table.setPaused(99, true));
    table.releaseAll();
    EXPECT_EQ(table.size(), 0u);
}

TEST(EndpointTable, ReportsGoOutUntilTheFirstDatagramAndStopWithTheRelease) {
    FrameRateControl rate;
    EndpointTable table(rate);
    UdpTestSocket own, peer;
    ASSERT_TRUE(table.add(settingsFor(10007, own, peer)));
    // Nothing received yet: a report after every 60 ms wait.
    std::vector<Bytes> reports;
    while (reports.size() < 3) {
        auto d = peer.receive(5s);
        ASSERT_TRUE(d.has_value());
        reports.push_back(*d);
    }
    for (const auto& r : reports) {
        ASSERT_EQ(r.size(), 28u);
        EXPECT_EQ(r[0], 0x0A);
        EXPECT_EQ(getLe32(r, 8), 500u);  // the endpoint's copy of the local source id
    }
    // Release returns only once the thread has ended: nothing is sent after it.
    ASSERT_TRUE(table.release(10007));
    peer.collectFor(20ms);
    EXPECT_FALSE(peer.receive(300ms).has_value());
}

TEST(EndpointTable, FanOutSkipsPausedEndpointsAndPortZero) {
    VideoEngine engine;
    UdpTestSocket own, normal, paused, portless;
    auto zeroPort = settingsFor(3, own, portless);
    zeroPort.port = 0;
    ASSERT_TRUE(engine.addEndpoint(settingsFor(1, own, normal)));
    ASSERT_TRUE(engine.addEndpoint(settingsFor(2, own, paused)));
    ASSERT_TRUE(engine.addEndpoint(zeroPort));
    engine.endpoints().setPaused(2, true);

    engine.sendRecord(Bytes(2500, 7));
    EXPECT_EQ(mediaOnly(normal.collectFor(300ms)).size(), 3u);
    EXPECT_TRUE(mediaOnly(paused.collectFor(50ms)).empty());
    EXPECT_TRUE(portless.collectFor(50ms).empty());  // not even reports can reach port 0

    engine.sendRecord(Bytes(25001, 7));  // 26 fragments: not sent
    engine.sendRecord(Bytes(25000, 7));
    auto media = mediaOnly(normal.collectFor(300ms));
    ASSERT_EQ(media.size(), 25u);
    EXPECT_EQ(media.front()[12], 25);

    engine.resume(2);  // Continue
    engine.sendRecord(Bytes(10, 7));
    EXPECT_EQ(mediaOnly(paused.collectFor(300ms)).size(), 1u);
    EXPECT_EQ(engine.keyFrames().count(), 5 * kDefaultFrameRate);  // next frame a key frame
}

TEST(EndpointTable, ReceiveThreadLearnsTheAddressOfValidDatagramsOnly) {
    FrameRateControl rate;
    rate.setRate(0);  // a report after every event, so the test sees where they go
    EndpointTable table(rate);
    UdpTestSocket own, announced, moved, stranger;
    ASSERT_TRUE(table.add(settingsFor(10007, own, announced)));
    ASSERT_TRUE(announced.receive(5s).has_value());

    // Another source id from elsewhere changes nothing.
    stranger.sendTo(own.port(), mediaFrom(10008, 1, 5, 100));
    // A valid 13-byte datagram (no media datagram) still moves the member.
    moved.sendTo(own.port(), mediaFrom(10007, 1, 5, 13));
    auto report = moved.receive(5s);
    ASSERT_TRUE(report.has_value());
    EXPECT_TRUE(isReport(*report));
    EXPECT_TRUE(stranger.collectFor(100ms).empty());

    // Frames 10 and 13 complete; one loss shows in the next reports, then is reset.
    moved.sendTo(own.port(), mediaFrom(10007, 10, 10, 100));
    moved.sendTo(own.port(), mediaFrom(10007, 13, 15, 100));
    bool sawLoss = false;
    for (int i = 0; i < 50 && !sawLoss; ++i) {
        auto r = moved.receive(5s);
        ASSERT_TRUE(r.has_value());
        if (getLe32(*r, 16) == 2) {
            EXPECT_EQ(getLe32(*r, 20), 1u);
            EXPECT_EQ(getLe32(*r, 24), 1u);
            sawLoss = true;
        }
    }
    ASSERT_TRUE(sawLoss);
    auto next = moved.receive(5s);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(getLe32(*next, 20), 1u);
    EXPECT_EQ(getLe32(*next, 24), 0u);
}

TEST(EndpointTable, WithSteadyTrafficAtRate5OneReportPer51Events) {
    FrameRateControl rate;
    rate.setRate(5);
    EndpointTable table(rate);
    UdpTestSocket own, peer;
    ASSERT_TRUE(table.add(settingsFor(10007, own, peer)));
    ASSERT_TRUE(peer.receive(5s).has_value());
    peer.sendTo(own.port(), mediaFrom(10007, 1, 5, 13));
    // Let the thread take the first datagram, then count what a burst of 102 events gives.
    peer.collectFor(200ms);
    for (int i = 0; i < 102; ++i) peer.sendTo(own.port(), mediaFrom(10007, 1, 5, 13));
    int reports = 0;
    for (const auto& d : peer.collectFor(1500ms)) reports += isReport(d) ? 1 : 0;
    // 102 datagrams make two reports; a few 60 ms time-outs in between may not make a third.
    EXPECT_EQ(reports, 2);
}

}  // namespace
}  // namespace jov::video
