// The engine's objects working together, with audio devices the test drives by hand, the
// stand-in codec and members on loopback sockets: capture and sending, mixing and playback,
// and changing the table while datagrams flow; and the WAV-file speaker's own thread playing
// a member whose datagrams come late once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <thread>

#include "platform/audio/wav_format.h"
#include "platform/window/testing/recording_window.h"
#include "speech/datagram.h"
#include "speech/engine.h"
#include "speech/tests/test_support.h"

namespace jov::speech {
namespace {

using namespace std::chrono_literals;
using jov::testing::PostCall;
using jov::testing::RecordingWindow;
using testing::CodecCopies;
using testing::LoopbackSocket;
using testing::ManualDevices;

struct Member {
    explicit Member(uint32_t k) : key(k) {}
    uint32_t key;
    LoopbackSocket lent;
    LoopbackSocket remote;
};

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// A block the detector finds loud: a square wave of the given amplitude.
std::vector<int16_t> loudBlock(int16_t amplitude) {
    std::vector<int16_t> block(320);
    for (size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<int16_t>((i / 8) % 2 ? amplitude : -amplitude);
    }
    return block;
}

std::vector<uint8_t> speechFrom(uint32_t sourceId, uint32_t timestampMs, int16_t level) {
    std::array<uint8_t, kSpeechPayloadSize> payload{};
    for (size_t f = 0; f < 4; ++f) {
        payload[10 * f] = static_cast<uint8_t>(level);
        payload[10 * f + 1] = static_cast<uint8_t>(static_cast<uint16_t>(level) >> 8);
    }
    const auto d = buildSpeechDatagram({0, timestampMs, sourceId}, payload);
    return {d.begin(), d.end()};
}

class EngineTest : public ::testing::Test {
  protected:
    EngineTest()
        : copies_(CodecCopies::all16()),
          engine_(EngineOptions{
              copies_.directory(), devices_.inputOpener(), devices_.outputOpener(),
              CaptureSources{[this] { return nowMs_.load(); }, [] { return uint16_t{65534}; }}}) {}

    bool add(Member& m, JovWindow* window = nullptr) {
        return engine_.endpoints().add(m.key, testing::loopbackAddress(), m.remote.port(),
                                       m.lent.fd(), window);
    }

    // One 40 ms buffer from the microphone; the clock moves on by 40 ms.
    void speak(const std::vector<int16_t>& block) {
        devices_.fillInput(block);
        nowMs_ += 40;
    }

    CodecCopies copies_;
    ManualDevices devices_;
    std::atomic<uint32_t> nowMs_{5000};
    SpeechEngine engine_;
};

TEST_F(EngineTest, TheEncoderTakesTheFirstSeatWhenTheEngineIsCreated) {
    EXPECT_EQ(engine_.capture().encoderSlot(), 0);
    EXPECT_FALSE(engine_.codecs().isFree(0));
    EXPECT_TRUE(engine_.codecs().isFree(1));
}

TEST_F(EngineTest, EachVoicedBufferGoesToEveryMemberWithTheNextSequenceNumber) {
    RecordingWindow window;
    Member a{7}, b{8};
    ASSERT_TRUE(add(a) && add(b));
    ASSERT_TRUE(engine_.capture().open(0, 1000, window.handle()));
    EXPECT_FALSE(engine_.capture().open(0, 1000, window.handle()));  // already open

    for (int16_t amplitude : {1000, 2000, 3000}) speak(loudBlock(amplitude));
    const uint16_t expectedSequence[] = {65534, 65535, 0};
    for (Member* m : {&a, &b}) {
        for (int i = 0; i < 3; ++i) {
            const auto d = m->remote.receive(5s);
            ASSERT_TRUE(d) << i;
            ASSERT_EQ(d->size(), 56u);
            const auto read = readSpeechDatagram(*d);
            ASSERT_TRUE(read);
            EXPECT_EQ(read->header.sequence, expectedSequence[i]);
            EXPECT_EQ(read->header.timestampMs, 5000u + 40u * i);
            EXPECT_EQ((*d)[8], 0xE8);
            EXPECT_EQ((*d)[9], 0x03);
            EXPECT_EQ((*d)[10], 0x00);
            EXPECT_EQ((*d)[11], 0x00);
            // The stand-in codec's frame starts with the frame's mean: 0 for these square waves.
            EXPECT_EQ((*d)[16 + 2], 4 * i);  // the encoder's own frame count goes on
        }
    }
    const auto posts = window.posts();
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[1].message, kLevelMessage);
    EXPECT_EQ(posts[1].wparam, 2000u);
    EXPECT_EQ(posts[1].lparam, 0);
}

TEST_F(EngineTest, MutingOrSilenceSendsNothingAndUsesNoSequenceNumbers) {
    RecordingWindow window;
    Member a{7};
    ASSERT_TRUE(add(a));
    ASSERT_TRUE(engine_.capture().open(0, 1000, window.handle()));

    engine_.capture().setMute(true);
    for (int i = 0; i < 3; ++i) speak(loudBlock(5000));
    EXPECT_FALSE(a.remote.receive(200ms));
    for (const PostCall& p : window.posts()) EXPECT_EQ(p.wparam, 0u);
    EXPECT_EQ(window.postCount(), 3u);
    engine_.capture().setMute(false);

    speak(loudBlock(5000));
    // A long constant stretch: after the hangover the detector holds it back.
    const std::vector<int16_t> constant(320, 100);
    for (int i = 0; i < 75; ++i) speak(constant);
    const uint32_t resumedAt = nowMs_;
    speak(loudBlock(5000));

    const auto all = a.remote.drain(300ms);
    ASSERT_GE(all.size(), 3u);
    ASSERT_LT(all.size(), 40u);  // most of the three constant seconds were not sent
    std::vector<uint16_t> sequences;
    for (const auto& d : all) sequences.push_back(readSpeechDatagram(d)->header.sequence);
    for (size_t i = 1; i < sequences.size(); ++i) {
        EXPECT_EQ(static_cast<uint16_t>(sequences[i - 1] + 1), sequences[i]) << i;
    }
    EXPECT_EQ(sequences.front(), 65534);  // the muted buffers used no numbers
    EXPECT_EQ(readSpeechDatagram(all.back())->header.timestampMs, resumedAt);
}

TEST_F(EngineTest, WithoutMembersEncodingAndNumberingGoOn) {
    ASSERT_TRUE(engine_.capture().open(0, 1000, nullptr));
    speak(loudBlock(4000));
    speak(loudBlock(4000));
    Member a{7};
    ASSERT_TRUE(add(a));
    speak(loudBlock(4000));
    const auto d = a.remote.receive(5s);
    ASSERT_TRUE(d);
    EXPECT_EQ(readSpeechDatagram(*d)->header.sequence, 0);  // 65534 and 65535 were used
    EXPECT_EQ((*d)[16 + 2], 8);  // and the encoder has coded eight frames before
}

TEST_F(EngineTest, TwoMembersAreMixedWithSaturation) {
    Member a{7}, b{8};
    ASSERT_TRUE(add(a) && add(b));
    ASSERT_TRUE(engine_.playback().open(0));
    EXPECT_FALSE(engine_.playback().open(0));
    a.remote.sendTo(a.lent.port(), speechFrom(7, 100, 30000));
    b.remote.sendTo(b.lent.port(), speechFrom(8, 100, 10000));
    a.remote.sendTo(a.lent.port(), speechFrom(7, 140, -30000));
    b.remote.sendTo(b.lent.port(), speechFrom(8, 140, -10000));
    ASSERT_TRUE(waitUntil([&] {
        return engine_.playback().queue(0).size() == 2 && engine_.playback().queue(1).size() == 2;
    }));
    EXPECT_EQ(devices_.playOneBuffer(), testing::constantBlock(32767));
    // The packed form where the processor has it, otherwise the plain form's bound.
    const int16_t lowest = processorHasPackedAdd() ? -32768 : -32767;
    EXPECT_EQ(devices_.playOneBuffer(), testing::constantBlock(lowest));
    EXPECT_EQ(devices_.playOneBuffer(), testing::constantBlock(0));
}

TEST_F(EngineTest, VolumesScaleWhatIsPlayedAndWhatTheMicrophoneHearsAcrossOpens) {
    Member a{7};
    ASSERT_TRUE(add(a));
    engine_.playback().setVolume(50);
    ASSERT_TRUE(engine_.playback().open(0));
    a.remote.sendTo(a.lent.port(), speechFrom(7, 100, 10000));
    ASSERT_TRUE(waitUntil([&] { return engine_.playback().queue(0).size() == 1; }));
    EXPECT_EQ(devices_.playOneBuffer(), testing::constantBlock(5000));

    // The microphone's level is that of what it heard at its volume: silence at 0, double at
    // 200, also after it opened again.
    RecordingWindow window;
    engine_.capture().setVolume(0);
    ASSERT_TRUE(engine_.capture().open(0, 1000, window.handle()));
    for (int i = 0; i < 3; ++i) speak(loudBlock(5000));
    ASSERT_EQ(window.postCount(), 3u);
    for (const PostCall& p : window.posts()) EXPECT_EQ(p.wparam, 0u);
    engine_.capture().close();
    engine_.capture().setVolume(200);
    ASSERT_TRUE(engine_.capture().open(0, 1000, window.handle()));
    speak(loudBlock(2000));
    ASSERT_EQ(window.postCount(), 4u);
    EXPECT_EQ(window.posts().back().wparam, 4000u);
}

TEST_F(EngineTest, AMutedSpeakerIsSilentWhileTheBoundedQueueKeepsTheNewestSecond) {
    Member a{7};
    ASSERT_TRUE(add(a));
    ASSERT_TRUE(engine_.playback().open(0));
    engine_.playback().setMute(true);
    const auto& queue = engine_.playback().queue(0);
    for (size_t i = 1; i <= 30; ++i) {
        a.remote.sendTo(a.lent.port(), speechFrom(7, 40 * i, static_cast<int16_t>(i)));
        // One at a time: the socket's small buffer would drop a burst.
        ASSERT_TRUE(waitUntil([&] { return queue.size() + queue.dropped() == i; })) << i;
    }
    EXPECT_EQ(queue.dropped(), 5u);
    EXPECT_EQ(devices_.playOneBuffer(), testing::constantBlock(0));
    EXPECT_EQ(engine_.playback().queue(0).size(), kMaxQueuedBlocks);

    engine_.playback().setMute(false);
    int previous = 0;
    for (size_t i = 0; i < kMaxQueuedBlocks; ++i) {
        const auto buffer = devices_.playOneBuffer();
        EXPECT_GT(buffer[0], previous) << "in order, one block per buffer";
        previous = buffer[0];
    }
    EXPECT_EQ(previous, 30);  // the newest blocks were kept
    EXPECT_EQ(devices_.playOneBuffer(), testing::constantBlock(0));
}

TEST_F(EngineTest, ClosingTheSpeakerEmptiesTheQueuesAndRefusesBlocks) {
    ASSERT_TRUE(engine_.playback().open(0));
    EXPECT_TRUE(engine_.playback().append(3, testing::constantBlock(5)));
    EXPECT_FALSE(engine_.playback().append(12, testing::constantBlock(5)));
    EXPECT_FALSE(engine_.playback().append(-1, testing::constantBlock(5)));
    engine_.playback().close();
    EXPECT_EQ(engine_.playback().queue(3).size(), 0u);
    EXPECT_FALSE(engine_.playback().append(3, testing::constantBlock(5)));
    ASSERT_TRUE(engine_.playback().open(0));
    EXPECT_EQ(devices_.playOneBuffer(), testing::constantBlock(0));
}

// Members come and go, are paused and muted, while members send and the microphone sends to
// them all. Nothing may crash, deadlock or leak (the sanitizer build runs this too).
TEST_F(EngineTest, TheTableChangesWhileDatagramsFlow) {
    std::vector<std::unique_ptr<Member>> members;
    for (uint32_t k = 1; k <= 14; ++k) members.push_back(std::make_unique<Member>(k));
    ASSERT_TRUE(engine_.playback().open(0));
    ASSERT_TRUE(engine_.capture().open(0, 99, nullptr));

    std::atomic<bool> running{true};
    std::thread senders([&] {
        uint32_t ts = 0;
        while (running) {
            ts += 40;
            for (auto& m : members) {
                m->remote.sendTo(m->lent.port(), speechFrom(m->key, ts, 1000));
                m->remote.sendTo(m->lent.port(), std::vector<uint8_t>(ts % 70, 0x02));
            }
            std::this_thread::sleep_for(4ms);
        }
    });
    // Faster than real time, but with room for the rest of a loaded machine.
    std::thread microphone([&] {
        while (running) {
            speak(loudBlock(3000));
            std::this_thread::sleep_for(2ms);
        }
    });
    std::thread speaker([&] {
        while (running) {
            devices_.playOneBuffer();
            std::this_thread::sleep_for(2ms);
        }
    });

    const auto until = std::chrono::steady_clock::now() + 1500ms;
    for (unsigned round = 0; std::chrono::steady_clock::now() < until; ++round) {
        auto& m = *members[round % members.size()];
        auto& table = engine_.endpoints();
        switch (round % 6) {
            case 0:
            case 1:
                add(m);
                break;
            case 2:
                table.remove(m.key);
                break;
            case 3:
                table.mute(m.key, round % 12 == 3);
                break;
            case 4:
                table.pause(m.key, round % 12 == 4);
                break;
            default:
                if (round % 30 == 5) table.removeAll();
        }
    }
    running = false;
    senders.join();
    microphone.join();
    speaker.join();
    engine_.endpoints().removeAll();
    // Every decoder's seat came back; only the encoder's is taken.
    for (int s = 1; s < CodecSlotTable::kSlotCount; ++s)
        EXPECT_TRUE(engine_.codecs().isFree(s)) << s;
}

// The speaker is the WAV-file device on its own thread; the member sends block n (level 10 n) 20 ms
// after the speaker's n-th take, so that a loaded machine delays both alike. Blocks 30 and 31
// come together after take 32, too late for it: the speaker runs dry once and the queue holds
// one block more from then on, until the drain drops it.
TEST(EnginePlayback, AfterALateBurstTheDelayComesBackToItsFloor) {
    constexpr int kBlocks = 100, kLate = 30;
    const auto speakerPath = std::filesystem::temp_directory_path() /
                             ("jov_speech_drain_" + std::to_string(::getpid()) + ".wav");
    std::mutex mutex;
    std::condition_variable taken;
    std::vector<std::chrono::steady_clock::time_point> takes;
    ManualDevices devices;
    auto speaker = [&](unsigned device, audio::OutputCallback play, std::string& error) {
        const audio::DeviceSelection wav{audio::Backend::WavFile, speakerPath.string()};
        auto noteTake = [&, play](std::span<int16_t> buffer) {
            play(buffer);
            std::lock_guard lock(mutex);
            takes.push_back(std::chrono::steady_clock::now());
            taken.notify_all();
        };
        return audio::openOutput(wav, device, noteTake, error);
    };
    const CodecCopies copies = CodecCopies::all16();
    SpeechEngine engine(EngineOptions{copies.directory(), devices.inputOpener(), speaker});
    Member a{7};
    ASSERT_TRUE(engine.endpoints().add(a.key, testing::loopbackAddress(), a.remote.port(),
                                       a.lent.fd(), nullptr));
    ASSERT_TRUE(engine.playback().open(0));
    const auto send = [&](int n) {
        a.remote.sendTo(a.lent.port(),
                        speechFrom(7, 40 * static_cast<uint32_t>(n), static_cast<int16_t>(10 * n)));
    };
    const auto timeOfTake = [&](size_t n) {
        std::unique_lock lock(mutex);
        taken.wait(lock, [&] { return takes.size() >= n; });
        return takes[n - 1];
    };
    for (int n = 1; n <= kBlocks; ++n) {
        const auto at = timeOfTake(static_cast<size_t>(n));
        if (n == kLate || n == kLate + 1) continue;
        if (n == kLate + 2) {
            send(kLate);
            send(kLate + 1);
        }
        std::this_thread::sleep_until(at + 20ms);
        send(n);
    }
    timeOfTake(kBlocks + 6);  // the last block is played
    const size_t drained = engine.playback().queue(0).drained();
    engine.playback().close();

    std::string error;
    const auto heard = audio::readWavFile(speakerPath.string(), error);
    std::filesystem::remove(speakerPath);
    ASSERT_TRUE(heard) << error;
    // Each buffer carries one block whole, or silence; the delay of block n is the number of
    // the buffer it filled less n.
    std::map<int, int> delayOf;
    for (size_t at = 0; at + 320 <= heard->samples.size(); at += 320) {
        const std::vector<int16_t> buffer(heard->samples.begin() + static_cast<long>(at),
                                          heard->samples.begin() + static_cast<long>(at + 320));
        ASSERT_EQ(buffer, testing::constantBlock(buffer[0])) << "buffer " << at / 320;
        if (buffer[0] == 0) continue;
        ASSERT_EQ(buffer[0] % 10, 0);
        const int n = buffer[0] / 10;
        ASSERT_TRUE(delayOf.empty() || n > delayOf.rbegin()->first) << "block " << n;
        delayOf[n] = static_cast<int>(at / 320) - n;
    }
    ASSERT_TRUE(delayOf.count(kLate));
    EXPECT_EQ(static_cast<size_t>(kBlocks) - delayOf.size(), drained)
        << "only the drain dropped blocks";
    int floor = kBlocks, lateDelay = delayOf[kLate], afterDrain = kBlocks;
    for (const auto& [n, delay] : delayOf) {
        if (n < kLate) floor = std::min(floor, delay);
        if (n > kLate + static_cast<int>(kDrainAfterTakes) + 5)
            afterDrain = std::min(afterDrain, delay);
    }
    EXPECT_GT(lateDelay, floor) << "the burst made the queue deeper";
    EXPECT_GE(drained, 1u);
    EXPECT_EQ(afterDrain, floor) << "the delay came back";
    std::cout << "delay in buffers: floor " << floor << ", after the burst " << lateDelay
              << ", after the drain " << afterDrain << "; blocks drained " << drained << "\n";
}

}  // namespace
}  // namespace jov::speech
