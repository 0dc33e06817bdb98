// The endpoint table and one endpoint's receive rules: slots and keys, codec seats through
// add, remove and mute (also with a copy missing), socket options, pause, and what a received
// datagram does, both step by step and through the receive thread on loopback sockets.
#include <gtest/gtest.h>
#include <netinet/ip.h>
#include <sys/socket.h>

#include <memory>
#include <thread>

#include "platform/window/testing/recording_window.h"
#include "speech/datagram.h"
#include "speech/endpoint_table.h"
#include "speech/tests/test_support.h"

namespace jov::speech {
namespace {

using namespace std::chrono_literals;
using jov::testing::PostCall;
using jov::testing::RecordingWindow;
using testing::CodecCopies;
using testing::LoopbackSocket;
using testing::ManualDevices;

// A member as the engine sees it: the socket the host lends and the member's own socket.
struct Member {
    explicit Member(uint32_t k) : key(k) {}
    uint32_t key;
    LoopbackSocket lent;
    LoopbackSocket remote;
};

std::vector<uint8_t> speechFrom(uint32_t sourceId, uint32_t timestampMs, int16_t level,
                                size_t payloadBytes = kSpeechPayloadSize) {
    // The stand-in codec decodes a frame to 80 copies of its first two bytes.
    std::array<uint8_t, kSpeechPayloadSize> payload{};
    for (size_t f = 0; f < 4; ++f) {
        payload[10 * f] = static_cast<uint8_t>(level);
        payload[10 * f + 1] = static_cast<uint8_t>(static_cast<uint16_t>(level) >> 8);
    }
    const auto d = buildSpeechDatagram({7, timestampMs, sourceId}, payload);
    std::vector<uint8_t> bytes(d.begin(), d.end());
    bytes.resize(kSpeechHeaderSize + payloadBytes, 0);
    return bytes;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

class EndpointTableTest : public ::testing::Test {
  protected:
    explicit EndpointTableTest(std::initializer_list<int> copies = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
                                                                    11, 12, 13, 14, 15, 16})
        : copies_(copies), codecs_(copies_.directory()), playback_(devices_.outputOpener()) {
        playback_.open(0);
    }

    bool add(Member& m, JovWindow* window = nullptr) {
        return table_.add(m.key, testing::loopbackAddress(), m.remote.port(), m.lent.fd(), window);
    }

    CodecCopies copies_;
    CodecSlotTable codecs_;
    CodecBinding encoder_{codecs_};  // the capture's seat, taken first as in the engine
    ManualDevices devices_;
    SpeechPlayback playback_;
    SpeechEndpointTable table_{codecs_, playback_};
};

TEST_F(EndpointTableTest, TwelveMembersFitAndTheThirteenthIsRefused) {
    std::vector<std::unique_ptr<Member>> members;
    for (uint32_t i = 0; i < 13; ++i) members.push_back(std::make_unique<Member>(10001 + i));
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(add(*members[i])) << i;
        EXPECT_EQ(table_.slotOf(members[i]->key), i);
    }
    EXPECT_FALSE(add(*members[12]));
    EXPECT_EQ(table_.size(), 12);
    // 13 seats are taken: the encoder's and one per member.
    EXPECT_EQ(codecs_.firstFree(), 13);
}

TEST_F(EndpointTableTest, KeysAreUniqueEvenBehindAnEmptySlotAndUnknownKeysChangeNothing) {
    Member a{1}, x{2}, b{3}, c{4};
    ASSERT_TRUE(add(a) && add(x) && add(b));
    ASSERT_TRUE(table_.remove(x.key));
    EXPECT_FALSE(add(b));  // b sits in slot 2, behind the empty slot 1
    EXPECT_TRUE(add(c));
    EXPECT_EQ(table_.slotOf(c.key), 1);

    EXPECT_FALSE(table_.remove(99));
    EXPECT_EQ(table_.size(), 3);
    table_.pause(99, true);
    table_.mute(99, true);
    table_.removeAll();
    EXPECT_EQ(table_.size(), 0);
    table_.removeAll();
    EXPECT_TRUE(codecs_.isFree(1) && codecs_.isFree(2) && codecs_.isFree(3));
}

TEST_F(EndpointTableTest, DecodersTakeTheLowestFreeSeatThroughAddRemoveAndMute) {
    Member m1{1}, m2{2}, m3{3}, m4{4};
    ASSERT_TRUE(add(m1) && add(m2) && add(m3));
    EXPECT_EQ(table_.decoderSlotOf(1), 1);
    EXPECT_EQ(table_.decoderSlotOf(2), 2);
    EXPECT_EQ(table_.decoderSlotOf(3), 3);
    table_.remove(2);
    EXPECT_TRUE(codecs_.isFree(2));
    ASSERT_TRUE(add(m4));
    EXPECT_EQ(table_.decoderSlotOf(4), 2);

    table_.mute(1, true);
    table_.mute(1, true);  // a second mute releases nothing more
    EXPECT_EQ(table_.decoderSlotOf(1), -1);
    EXPECT_TRUE(codecs_.isFree(1));
    EXPECT_EQ(codecs_.firstFree(), 1);
    table_.mute(3, true);  // frees 3
    table_.mute(3, false);
    EXPECT_EQ(table_.decoderSlotOf(3), 1);  // the lowest free seat, not its old one
    table_.mute(1, false);
    EXPECT_EQ(table_.decoderSlotOf(1), 3);
}

class MissingSecondCopy : public EndpointTableTest {
  protected:
    MissingSecondCopy() : EndpointTableTest({1, 3, 4}) {}
};

TEST_F(MissingSecondCopy, TheMemberWithoutDecoderPlaysNothingAndTheNextTriesAgain) {
    RecordingWindow window;
    Member m1{1}, m2{2};
    ASSERT_TRUE(add(m1, window.handle()));
    EXPECT_EQ(table_.decoderSlotOf(1), -1);
    EXPECT_TRUE(codecs_.isFree(1));
    ASSERT_TRUE(add(m2));
    EXPECT_EQ(table_.decoderSlotOf(2), -1);  // WvCodec_2.so again

    for (uint32_t ts : {100u, 140u}) m1.remote.sendTo(m1.lent.port(), speechFrom(1, ts, 500));
    // The member's ticks go on posting level 0; nothing is ever queued.
    ASSERT_TRUE(window.waitFor([](const RecordingWindow& w) { return w.postCount() >= 3; }, 10s));
    EXPECT_EQ(playback_.queue(0).size(), 0u);
    for (const PostCall& p : window.posts()) EXPECT_EQ(p.wparam, 0u);

    // Unmuting a member looks for the lowest free seat again: still the missing copy.
    table_.mute(1, true);
    table_.mute(1, false);
    EXPECT_EQ(table_.decoderSlotOf(1), -1);
    copies_.add(2);
    table_.mute(2, true);
    table_.mute(2, false);
    EXPECT_EQ(table_.decoderSlotOf(2), 1);
}

TEST_F(EndpointTableTest, TheLentSocketGetsSmallBuffersAndTypeOfService) {
    Member m{1};
    LoopbackSocket reference;
    int size = 2080;
    ::setsockopt(reference.fd(), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    ::setsockopt(reference.fd(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    auto option = [](int fd, int level, int name) {
        int value = 0;
        socklen_t length = sizeof value;
        ::getsockopt(fd, level, name, &value, &length);
        return value;
    };
    const int defaultReceive = option(m.lent.fd(), SOL_SOCKET, SO_RCVBUF);
    ASSERT_TRUE(add(m));
    // The kernel doubles and rounds what it is given; compare with a socket given 2080 directly.
    EXPECT_EQ(option(m.lent.fd(), SOL_SOCKET, SO_SNDBUF),
              option(reference.fd(), SOL_SOCKET, SO_SNDBUF));
    EXPECT_EQ(option(m.lent.fd(), SOL_SOCKET, SO_RCVBUF),
              option(reference.fd(), SOL_SOCKET, SO_RCVBUF));
    EXPECT_LT(option(m.lent.fd(), SOL_SOCKET, SO_RCVBUF), defaultReceive);
    EXPECT_EQ(option(m.lent.fd(), IPPROTO_IP, IP_TOS), 0xF0);
}

TEST_F(EndpointTableTest, PauseStopsTheDatagramsToOneMemberOnly) {
    Member m1{1}, m2{2};
    ASSERT_TRUE(add(m1) && add(m2));
    const auto datagram = speechFrom(42, 100, 1);
    table_.pause(1, true);
    table_.sendToAll(datagram);
    EXPECT_EQ(m2.remote.receive(5s), datagram);
    EXPECT_FALSE(m1.remote.receive(100ms));
    table_.pause(1, false);
    table_.sendToAll(datagram);
    EXPECT_EQ(m1.remote.receive(5s), datagram);
    EXPECT_EQ(m2.remote.receive(5s), datagram);
}

TEST_F(EndpointTableTest, ReceivedSpeechIsQueuedAndTheSenderAddressIsLearned) {
    RecordingWindow window;
    Member m{20};
    LoopbackSocket moved;  // the member's new address, as after a NAT rebinding
    ASSERT_TRUE(add(m, window.handle()));

    m.remote.sendTo(m.lent.port(), speechFrom(20, 100, 1000));
    m.remote.sendTo(m.lent.port(), speechFrom(20, 140, 2000));
    // 100 plays when 140 arrives, 140 on the next 42 ms tick.
    ASSERT_TRUE(waitUntil([&] { return playback_.queue(0).size() == 2; }));
    EXPECT_EQ(devices_.playOneBuffer(), testing::constantBlock(1000));
    EXPECT_EQ(devices_.playOneBuffer(), testing::constantBlock(2000));
    std::vector<PostCall> levels;  // ticks before the first datagram post level 0
    for (const PostCall& p : window.posts()) {
        if (p.wparam != 0) levels.push_back(p);
    }
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0].message, kLevelMessage);
    EXPECT_EQ(levels[0].wparam, 1000u);
    EXPECT_EQ(levels[0].lparam, 20);
    EXPECT_EQ(levels[1].wparam, 2000u);

    moved.sendTo(m.lent.port(), speechFrom(20, 180, 3000));
    ASSERT_TRUE(waitUntil([&] { return playback_.queue(0).size() == 1; }));
    table_.sendToAll(speechFrom(1, 1, 1));
    EXPECT_TRUE(moved.receive(5s));
    EXPECT_FALSE(m.remote.receive(100ms));
}

TEST_F(EndpointTableTest, AMutedMemberIsNotPlayedButStillPostsLevelZero) {
    RecordingWindow window;
    Member m{20};
    ASSERT_TRUE(add(m, window.handle()));
    table_.mute(20, true);
    for (uint32_t ts = 100; ts < 300; ts += 40)
        m.remote.sendTo(m.lent.port(), speechFrom(20, ts, 900));
    ASSERT_TRUE(window.waitFor([](const RecordingWindow& w) { return w.postCount() >= 3; }, 10s));
    EXPECT_EQ(playback_.queue(0).size(), 0u);
    for (const PostCall& p : window.posts()) EXPECT_EQ(p.wparam, 0u);
}

// The receive rules one datagram at a time, without the thread.
TEST_F(EndpointTableTest, ReceiveRulesForOneDatagram) {
    struct Case {
        const char* name;
        std::vector<uint8_t> datagram;
        bool learnsAddress;
        bool played;
    };
    auto withFlags = [](uint8_t b0, uint8_t b1) {
        auto d = speechFrom(20, 100, 700);
        d[0] = b0;
        d[1] = b1;
        return d;
    };
    const Case cases[] = {
        {"ours", speechFrom(20, 100, 700), true, true},
        {"other bits of the flags set", withFlags(0x06, 0x25), true, true},
        {"standard bit order", withFlags(0x80, 0x12), false, false},
        {"another member's id", speechFrom(21, 100, 700), false, false},
        {"payload of 39 bytes", speechFrom(20, 100, 700, 39), true, false},
        {"payload of 41 bytes", speechFrom(20, 100, 700, 41), true, false},
        {"header only", speechFrom(20, 100, 700, 0), true, false},
        {"short", std::vector<uint8_t>(15, 0x02), false, false},
    };
    for (const auto& c : cases) {
        RecordingWindow window;
        SpeechEndpoint endpoint({20, testing::loopbackAddress(), 1, -1, window.handle(), 5},
                                playback_);
        endpoint.acquireDecoder(codecs_);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = testing::loopbackAddress();
        from.sin_port = htons(4321);
        endpoint.processDatagram(c.datagram, from);
        endpoint.tick();  // plays what is held
        EXPECT_EQ(ntohs(endpoint.destination().sin_port), c.learnsAddress ? 4321 : 1) << c.name;
        EXPECT_EQ(playback_.queue(5).size(), c.played ? 1u : 0u) << c.name;
        const auto posts = window.posts();
        if (c.played) {
            ASSERT_EQ(posts.size(), 1u) << c.name;
            EXPECT_EQ(posts[0].wparam, 700u) << c.name;
        } else {
            // Nothing was played, so no level but the 0 of a tick with nothing held.
            for (const auto& p : posts) EXPECT_EQ(p.wparam, 0u) << c.name;
        }
        devices_.playOneBuffer();  // empties the queue for the next case
    }
}

}  // namespace
}  // namespace jov::speech
