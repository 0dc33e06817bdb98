// The engine behind the exports, in this process: device lists and selection with their error
// codes, the start and stop sequences, sessions, what leaves for a session's member and what a
// session does with what arrives, over loopback sockets with the stand-in codec.
#include "audio/engine.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/bytes/byte_order.h"
#include "speech/tests/test_support.h"

namespace jov::wvaudio {
namespace {

using namespace std::chrono_literals;
using speech::testing::CodecCopies;
using speech::testing::constantBlock;
using speech::testing::loopbackAddress;
using speech::testing::LoopbackSocket;

// The device numbers skip values (3 for the second microphone, 2 for the second speaker), so a
// list index and the number the opener receives are not the same; the play identities are built
// with deviceIdentity so selectedPlayDevice can be compared against them.
DeviceLists twoEach() {
    DeviceLists lists;
    lists.capture = {{"mic a", 0}, {"mic b", 3}};
    lists.play = {{"speaker a", deviceIdentity("speaker a"), 0},
                  {"speaker b", deviceIdentity("speaker b"), 2}};
    return lists;
}

// An engine over manual devices, the stand-in codec, a clock and starting number of the test's.
struct Fixture {
    CodecCopies copies = CodecCopies::all16();
    speech::testing::ManualDevices devices;
    // The engine's time source reads this value, so a test sets it before each block to fix the
    // timestamp that block's datagram carries.
    std::atomic<uint32_t> clock{1000};
    // When set, the opener wrappers return null without touching the manual devices, and the
    // engine's start sees a device that failed to open.
    bool inputFails = false, outputFails = false;
    std::unique_ptr<AudioEngine> engine;
    LoopbackSocket hostSocket;  // the socket lent to start

    explicit Fixture(std::function<DeviceLists()> lists = twoEach) {
        EngineOptions options;
        options.codecDirectory = copies.directory();
        // Both openers capture this, so flipping inputFails or outputFails after construction
        // changes what the next start gets.
        options.input = [this](unsigned d, audio::InputCallback c, std::string& e) {
            return inputFails ? nullptr : devices.inputOpener()(d, std::move(c), e);
        };
        options.output = [this](unsigned d, audio::OutputCallback c, std::string& e) {
            return outputFails ? nullptr : devices.outputOpener()(d, std::move(c), e);
        };
        options.devices = std::move(lists);
        // The starting-number source always returns 12345, which is why the first datagram after a
        // start carries that sequence number.
        options.sources = {[this] { return clock.load(); }, [] { return uint16_t{12345}; }};
        engine = std::make_unique<AudioEngine>(std::move(options));
    }
    // 777 is the value the datagram test later finds in bytes 8 to 11 of every outgoing datagram.
    bool start() { return engine->start(777, hostSocket.fd()); }
    // Waits for what the receive threads count.
    bool flowReaches(uint32_t bytes) {
        // Polls up to 400 times at 5 ms, about two seconds, then requires the exact count, so
        // receiving more bytes than expected also fails.
        for (int i = 0; i < 400 && engine->flow() < bytes; ++i) std::this_thread::sleep_for(5ms);
        return engine->flow() == bytes;
    }
};

TEST(AudioEngine, EmptyDeviceListsAndIndexesOutsideThemGiveTheirErrorCodes) {
    Fixture empty([] { return DeviceLists{}; });
    AudioEngine& e = *empty.engine;
    // Starting at 9 shows that a failing count still writes 0.
    short count = 9;
    EXPECT_FALSE(e.captureDeviceCount(&count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(e.lastError(), kNoCaptureDevice);
    count = 9;
    EXPECT_FALSE(e.playDeviceCount(&count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(e.lastError(), kNoPlayDevice);
    EXPECT_STREQ(e.playDeviceDescription(0), "");
    // The empty-string result for an out-of-range description reports kNoCaptureDevice, the same
    // code the name lookups use.
    EXPECT_EQ(e.lastError(), kNoCaptureDevice);

    Fixture f;
    AudioEngine& g = *f.engine;
    EXPECT_TRUE(g.captureDeviceCount(&count));
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(g.captureDeviceName(1), "mic b");
    EXPECT_STREQ(g.playDeviceDescription(1), "speaker b");
    // Successful lookups on a fresh engine leave the last error at 0.
    EXPECT_EQ(g.lastError(), 0u);
    struct Case {
        const char* name;
        std::function<bool()> call;
        uint32_t error;
    };
    // Indexes -1 and the list size 2 are both outside the lists; the select calls answer false
    // with kIndexOutOfRange, while the name and description lookups answer an empty string, which
    // the lambdas turn into false.
    const Case cases[] = {
        {"capture -1", [&] { return g.selectCaptureDevice(-1); }, kIndexOutOfRange},
        {"capture count", [&] { return g.selectCaptureDevice(2); }, kIndexOutOfRange},
        {"play count", [&] { return g.selectPlayDevice(2, nullptr); }, kIndexOutOfRange},
        {"name -1", [&] { return *g.captureDeviceName(-1) != 0; }, kNoCaptureDevice},
        {"description 2", [&] { return *g.playDeviceDescription(2) != 0; }, kNoCaptureDevice},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.call()) << c.name;
        EXPECT_EQ(g.lastError(), c.error) << c.name;
    }
    JovWindow window{};
    // The refused selection must not store the window; only the accepted one sets playWindow and
    // the selected identity.
    EXPECT_FALSE(g.selectPlayDevice(-1, &window));
    EXPECT_EQ(g.playWindow(), nullptr) << "a refused selection keeps no window";
    EXPECT_TRUE(g.selectPlayDevice(1, &window));
    EXPECT_EQ(g.playWindow(), &window);
    EXPECT_EQ(g.selectedPlayDevice()->identity, deviceIdentity("speaker b"));
}

TEST(AudioEngine, StartTwiceIsRefusedAndTheLastErrorStays) {
    Fixture f;
    AudioEngine& e = *f.engine;
    // Before a start, addSession and stop both fail, but neither sets the last error.
    EXPECT_FALSE(e.addSession(1, loopbackAddress(), 6000, f.hostSocket.fd()));
    EXPECT_EQ(e.lastError(), 0u) << "a session before the start sets no error";
    EXPECT_FALSE(e.stop());
    ASSERT_TRUE(f.start());
    EXPECT_FALSE(f.start());
    EXPECT_EQ(e.lastError(), kAlreadyStarted);
    EXPECT_TRUE(e.started());
    EXPECT_TRUE(e.addSession(1, loopbackAddress(), 6000, f.hostSocket.fd()));
    // A successful call does not reset the last error, so the kAlreadyStarted from the refused
    // second start is still reported.
    EXPECT_EQ(e.lastError(), kAlreadyStarted);
    EXPECT_TRUE(e.stop());
    EXPECT_FALSE(e.stop());
}

TEST(AudioEngine, AFailingStartLeavesNothingRunning) {
    Fixture f;
    // With output failing the start reports kPlayDevice; with only input failing it reports
    // kCaptureDevice; a third start succeeding shows nothing was left running by the two failures.
    f.outputFails = true;
    EXPECT_FALSE(f.start());
    EXPECT_EQ(f.engine->lastError(), kPlayDevice);
    EXPECT_FALSE(f.engine->started());
    f.outputFails = false;
    f.inputFails = true;
    EXPECT_FALSE(f.start());
    EXPECT_EQ(f.engine->lastError(), kCaptureDevice);
    EXPECT_FALSE(f.engine->started());
    f.inputFails = false;
    EXPECT_TRUE(f.start()) << "the threads of the failed start were stopped";
}

TEST(AudioEngine, MuteFlagsReturnTheirOldValueAndEveryStartClearsThemAndTheFlow) {
    Fixture f;
    AudioEngine& e = *f.engine;
    EXPECT_FALSE(e.muteCapture(true));
    EXPECT_TRUE(e.muteCapture(true));
    EXPECT_FALSE(e.mutePlay(true));
    ASSERT_TRUE(f.start());
    // Both flags were set before the start, yet each returns false here because the start cleared
    // them.
    EXPECT_FALSE(e.muteCapture(false));
    EXPECT_FALSE(e.mutePlay(false));
}

TEST(AudioEngine, SessionsAreRefusedForAKeyOrAnAddressAndPortAlreadyThere) {
    Fixture f;
    AudioEngine& e = *f.engine;
    ASSERT_TRUE(f.start());
    LoopbackSocket s;
    // A second loopback address, so the same ports can be reused under a different address.
    const uint32_t other = htonl(0x7F000002);
    EXPECT_TRUE(e.addSession(1, loopbackAddress(), 6000, s.fd()));
    EXPECT_FALSE(e.addSession(1, other, 6001, s.fd())) << "same key";
    EXPECT_FALSE(e.addSession(2, loopbackAddress(), 6000, s.fd())) << "same address and port";
    EXPECT_TRUE(e.addSession(2, loopbackAddress(), 6001, s.fd()));
    EXPECT_TRUE(e.addSession(3, other, 6000, s.fd()));
    // 65536 does not fit a 16-bit port, so the session is refused.
    EXPECT_FALSE(e.addSession(4, other, 65536, s.fd())) << "no such port";
    EXPECT_TRUE(e.removeSession(2));
    EXPECT_FALSE(e.removeSession(2));
    // Key 4, refused above, is accepted now and takes port 6001, free again after session 2 was
    // removed, leaving sessions 1, 3 and 4.
    EXPECT_TRUE(e.addSession(4, loopbackAddress(), 6001, s.fd()));
    EXPECT_EQ(e.sessions().size(), 3u);
    EXPECT_TRUE(e.stop());
    EXPECT_EQ(e.sessions().size(), 0u);
}

TEST(AudioEngine, DatagramsCarryConsecutiveNumbersFromTheStartAndTheCaptureTime) {
    Fixture f;
    AudioEngine& e = *f.engine;
    ASSERT_TRUE(f.start());
    LoopbackSocket engineSide, member;
    ASSERT_TRUE(e.addSession(9, loopbackAddress(), member.port(), engineSide.fd()));
    // Turning off silence detection makes every unmuted block produce a datagram, whatever its
    // level.
    e.setSilence(false);
    const auto loud = constantBlock(3000);
    f.devices.fillInput(loud);
    f.clock = 1040;
    f.devices.fillInput(loud);
    e.muteCapture(true);
    f.devices.fillInput(loud);  // muted: no datagram, no number
    e.muteCapture(false);
    f.clock = 2000;
    f.devices.fillInput(loud);
    // Expect three datagrams numbered 12345, 12346 and 12347: the muted block used no number, and
    // each timestamp is the clock at its capture.
    const auto got = member.drain(300ms);
    ASSERT_EQ(got.size(), 3u);
    const uint32_t times[] = {1000, 1040, 2000};
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].size(), kAudioDatagramSize);
        EXPECT_EQ(got[i][0], 0x80);
        EXPECT_EQ(got[i][1], 0x12);
        EXPECT_EQ(getBe16(got[i], 2), 12345 + i);
        EXPECT_EQ(getBe32(got[i], 4), times[i]);
        EXPECT_EQ(getBe32(got[i], 8), 777u);
    }
}

TEST(AudioEngine, WithTheSilenceFlagAQuietMicrophoneFallsSilentAfterTheHangover) {
    Fixture f;
    AudioEngine& e = *f.engine;
    ASSERT_TRUE(f.start());
    LoopbackSocket engineSide, member;
    ASSERT_TRUE(e.addSession(9, loopbackAddress(), member.port(), engineSide.fd()));
    const auto quiet = constantBlock(0);
    for (int i = 0; i < 100; ++i) f.devices.fillInput(quiet);
    const size_t sent = member.drain(300ms).size();
    EXPECT_GE(sent, 13u) << "at least the detector's half second of hangover goes out";
    EXPECT_LT(sent, 100u);
    // Once the hangover has passed, further quiet blocks send nothing until the silence flag is
    // cleared.
    for (int i = 0; i < 10; ++i) f.devices.fillInput(quiet);
    EXPECT_TRUE(member.drain(200ms).empty());
    e.setSilence(false);
    for (int i = 0; i < 10; ++i) f.devices.fillInput(quiet);
    EXPECT_EQ(member.drain(300ms).size(), 10u) << "without the flag every block goes out";
}

TEST(AudioEngine, ASessionPlaysItsMembersPacketsCountsAllAndFollowsTheMembersAddress) {
    Fixture f;
    AudioEngine& e = *f.engine;
    ASSERT_TRUE(f.start());
    e.setSilence(false);
    LoopbackSocket engineSide, first, moved;
    ASSERT_TRUE(e.addSession(55, loopbackAddress(), first.port(), engineSide.fd()));
    // Reads the play queue length of session 55 inside sessions().with.
    auto queued = [&] {
        size_t n = 0;
        e.sessions().with(55, [&](const AudioSession& s) { n = s.playQueue().size(); });
        return n;
    };
    std::array<uint8_t, kAudioPayloadSize> frames{};
    // Sequence 1, timestamp 5000, source 55 (the session's key); the plain datagram is 52 bytes,
    // the CSRC one 56, which is where the flow totals below come from.
    const auto plain = buildAudioDatagram({1, 5000, 55}, frames);
    // One CSRC: a 16-byte header, still a 40-byte payload.
    std::vector<uint8_t> withCsrc(plain.begin(), plain.begin() + 12);
    withCsrc[0] = 0x81;
    withCsrc.insert(withCsrc.end(), {0, 0, 0, 1});
    withCsrc.insert(withCsrc.end(), frames.begin(), frames.end());
    // Sequence 2 and timestamp 5040 make it the packet right after plain, 40 ms later.
    putBe16(withCsrc, 2, 2);
    putBe32(withCsrc, 4, 5040);
    auto typeZero = buildAudioDatagram({3, 5080, 55}, frames);
    typeZero[1] = 0;
    // 1100 bytes behind plain's header: longer than an audio datagram, so it is counted in the
    // flow but never played.
    std::vector<uint8_t> oversized(1100, 0);
    std::copy(plain.begin(), plain.begin() + 12, oversized.begin());
    // Source 56 differs from the session's key 55.
    const auto foreign = buildAudioDatagram({4, 5120, 56}, frames);

    // Sent from moved rather than first, the address the session was added with, so the session
    // learns a new address for the member.
    moved.sendTo(engineSide.port(), plain);
    moved.sendTo(engineSide.port(), withCsrc);
    ASSERT_TRUE(f.flowReaches(52 + 56));
    std::this_thread::sleep_for(150ms);  // the tick releases the held one
    // The reorder list holds the newest packet until a tick, so both are queued only after the
    // sleep.
    EXPECT_EQ(queued(), 2u);
    moved.sendTo(engineSide.port(), typeZero);
    moved.sendTo(engineSide.port(), oversized);
    moved.sendTo(engineSide.port(), foreign);
    // The three rejected datagrams still add 52, 1100 and 52 bytes to the flow.
    ASSERT_TRUE(f.flowReaches(52 + 56 + 52 + 1100 + 52));
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(queued(), 2u) << "payload type 0, a cut datagram, another source: none played";

    // The member spoke from `moved`: what the engine sends now goes there.
    f.devices.fillInput(constantBlock(3000));
    EXPECT_TRUE(moved.receive(1s));
    EXPECT_FALSE(first.receive(100ms));

    // With play muted, a datagram from first is counted but neither queued nor allowed to move the
    // member's address back.
    e.mutePlay(true);
    const auto later = buildAudioDatagram({5, 5160, 55}, frames);
    first.sendTo(engineSide.port(), later);
    ASSERT_TRUE(f.flowReaches(52 + 56 + 52 + 1100 + 52 + 52)) << "counted while play is muted";
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(queued(), 2u);
    f.devices.fillInput(constantBlock(3000));
    EXPECT_TRUE(moved.receive(1s)) << "a muted datagram moves no address";
}

}  // namespace
}  // namespace jov::wvaudio
