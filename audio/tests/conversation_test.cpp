// Two audio_peer processes, each using only wvaudio's exports, in a meeting over loopback with
// WAV-file devices and the real codec: what A's microphone hears comes out of B's speaker as the
// codec alone would code and decode it, while this process sends garbage and foreign sources at
// B; the datagrams on the wire are plain RTP; mute, silence and sessions added and removed while
// the meeting runs do what they say.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "audio/rtp_packet.h"
#include "audio/tests/audio_peer_options.h"
#include "platform/audio/wav_format.h"
#include "platform/bytes/byte_order.h"
#include "platform/process/child_process.h"
#include "platform/testing/speech_quality.h"
#include "speech/codec_loader.h"
#include "speech/tests/test_support.h"
#include "speech/voice_detector.h"

namespace jov::wvaudio {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using process::ChildProcess;
using speech::testing::LoopbackSocket;

constexpr size_t kBlock = 320;
constexpr uint32_t kIdA = 10001, kIdB = 20002, kIdObserver = 30003;

// One audio_peer, driven line by line.
class Peer {
  public:
    Peer(uint32_t id, const LoopbackSocket& socket, std::vector<std::string> environment)
        : process_(options(id, socket, std::move(environment))) {
        EXPECT_TRUE(process_.readLineStartingWith("ready", 30s)) << process_.errorText();
    }
    ~Peer() { process_.stop(); }

    std::string command(const std::string& line) {
        process_.write(line + "\n");
        const auto answer = process_.readLine(30s);
        return answer.value_or("(no answer)");
    }
    uint32_t flow() { return static_cast<uint32_t>(std::stoul(command("flow").substr(5))); }
    int stop() {
        EXPECT_EQ(command("stop"), "stop 1");
        return process_.wait(30s).value_or(-1);
    }

  private:
    static process::ChildOptions options(uint32_t id, const LoopbackSocket& socket,
                                         std::vector<std::string> environment) {
        process::ChildOptions o = testing::audioPeerOptions(id, socket, std::move(environment));
        o.error = process::Output::capture();
        return o;
    }

    ChildProcess process_;
};

std::vector<int16_t> readVoice() {
    std::string error;
    auto voice = audio::readWavFile(JOV_HUMAN_VOICE, error);
    EXPECT_TRUE(voice) << error;
    return voice ? voice->samples : std::vector<int16_t>{};
}

// The samples a WAV speaker has written so far (its header is kept up to date).
size_t samplesWritten(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || info.st_size < 44) return 0;
    return static_cast<size_t>(info.st_size - 44) / 2;
}

std::vector<int16_t> readSpeaker(const std::string& path) {
    std::string error;
    auto wav = audio::readWavFile(path, error);
    EXPECT_TRUE(wav) << error;
    return wav ? wav->samples : std::vector<int16_t>{};
}

double meanAbs(std::span<const int16_t> samples) {
    if (samples.empty()) return 0;
    double sum = 0;
    for (const int16_t s : samples) sum += std::abs(int{s});
    return sum / static_cast<double>(samples.size());
}

// The longest run of exact silence in the samples.
size_t longestSilence(std::span<const int16_t> samples) {
    size_t longest = 0, run = 0;
    for (const int16_t s : samples) {
        run = s == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

class TempDir {
  public:
    explicit TempDir(const std::string& name)
        : path_(fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    fs::path path_;
};

// Datagrams that must change nothing B plays: too short, shorter than their CSRC list, longer
// than the receive buffer (with A's SSRC and a timestamp that would become B's reference if it
// were parsed cut), foreign SSRCs with loud valid frames, plain noise.
std::vector<std::vector<uint8_t>> interference() {
    std::vector<std::vector<uint8_t>> list;
    list.push_back({0x80, 0x12, 0x00});
    std::vector<uint8_t> cut(52, 0);
    cut[0] = 0x8F;  // fifteen CSRCs: a 72-byte header
    putBe32(cut, 8, kIdA);
    list.push_back(cut);
    std::vector<uint8_t> huge(1500, 0x55);
    const std::array<uint8_t, kAudioPayloadSize> loud{};
    const auto header = buildAudioDatagram({7, 0, kIdA}, loud);
    std::copy(header.begin(), header.begin() + kRtpHeaderSize, huge.begin());
    list.push_back(huge);
    std::array<uint8_t, kAudioPayloadSize> frames{};
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<uint8_t>(i * 37 + 11);
    for (uint32_t source : {kIdB, kIdObserver, kIdA + 1, 0u}) {
        const auto d = buildAudioDatagram({1, 4000000000u, source}, frames);
        list.emplace_back(d.begin(), d.end());
    }
    std::vector<uint8_t> noise(200);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 131 + 7);
    list.push_back(noise);
    return list;
}

TEST(AudioConversation, SpeechArrivesAsTheCodecAloneWouldDecodeItWhateverElseComes) {
    TempDir dir("jov_audio_conversation");
    const std::string micPath = dir.file("a_microphone.wav");
    const std::string speakerPath = dir.file("b_speaker.wav");
    // Silence while the sessions are added (the detector's first half second of hangover goes
    // out to no one), the voice, a pause of two seconds, the voice again, a quiet tail.
    const std::vector<int16_t> voice = readVoice();
    ASSERT_FALSE(voice.empty());
    std::vector<int16_t> microphone(8000 * 5 / 2, 0);
    microphone.insert(microphone.end(), voice.begin(), voice.end());
    microphone.resize(microphone.size() + 16000, 0);
    microphone.insert(microphone.end(), voice.begin(), voice.end());
    microphone.resize((microphone.size() + 8000 + kBlock - 1) / kBlock * kBlock, 0);
    std::string error;
    ASSERT_TRUE(audio::writeWavFile(micPath, {1, 8000, 16}, microphone, error)) << error;

    LoopbackSocket socketA, socketB, observer, intruder;
    Peer b(kIdB, socketB, {"JOV_AUDIO_INPUT=null", "JOV_AUDIO_OUTPUT=wav:" + speakerPath});
    ASSERT_EQ(b.command("add " + std::to_string(kIdA) + " " + std::to_string(socketA.port())),
              "add 1");
    Peer a(kIdA, socketA, {"JOV_AUDIO_INPUT=wav:" + micPath, "JOV_AUDIO_OUTPUT=null"});
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(a.command("add " + std::to_string(kIdB) + " " + std::to_string(socketB.port())),
              "add 1");
    ASSERT_EQ(
        a.command("add " + std::to_string(kIdObserver) + " " + std::to_string(observer.port())),
        "add 1");

    // This process is the third party: garbage at B's socket all through the call, one
    // datagram every 10 ms (B's receive buffer is small on purpose; bursts would only fill it).
    std::atomic<bool> calling{true};
    std::thread intruding([&] {
        const auto datagrams = interference();
        for (size_t i = 0; calling; ++i) {
            intruder.sendTo(socketB.port(), datagrams[i % datagrams.size()]);
            std::this_thread::sleep_for(10ms);
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(microphone.size() / 8) - 1s + 500ms);
    calling = false;
    intruding.join();
    const uint32_t flowAtB = b.flow();
    EXPECT_EQ(a.stop(), 0);
    EXPECT_EQ(b.stop(), 0);

    // On the wire: 52-byte RTP datagrams, version 2, payload type 18, one SSRC, consecutive
    // sequence numbers, timestamps (the capture times) never falling and rising by the blocks'
    // 40 ms on average: a loaded machine may hand over two blocks closer together.
    const auto wire = observer.drain(300ms);
    ASSERT_GT(wire.size(), 150u);
    for (size_t i = 0; i < wire.size(); ++i) {
        ASSERT_EQ(wire[i].size(), kAudioDatagramSize);
        EXPECT_EQ(wire[i][0], 0x80);
        EXPECT_EQ(wire[i][1], 0x12);
        EXPECT_EQ(getBe32(wire[i], 8), kIdA);
        if (i > 0) {
            EXPECT_EQ(getBe16(wire[i], 2), static_cast<uint16_t>(getBe16(wire[i - 1], 2) + 1));
            EXPECT_LT(getBe32(wire[i], 4) - getBe32(wire[i - 1], 4), 0x80000000u);
        }
    }
    EXPECT_GE((getBe32(wire.back(), 4) - getBe32(wire.front(), 4)) / (wire.size() - 1), 36u);
    EXPECT_GT(flowAtB, wire.size() * kAudioDatagramSize) << "the garbage is counted too";

    // The codec alone over the blocks B plays: those the detector lets through after the leading
    // silence, without the first block after each pause (it comes 60 ms or more after the last
    // one played and only becomes the new reference).
    speech::CodecSlotTable codecs(JOV_LIB_DIR);
    speech::CodecBinding encoder(codecs), decoder(codecs);
    ASSERT_TRUE(encoder.canEncode() && decoder.canDecode()) << "no WvCodec_<n>.so in " JOV_LIB_DIR;
    speech::VoiceDetector detector;
    std::vector<int16_t> codecOnly(microphone.size(), 0);
    std::vector<size_t> playedAt;
    std::vector<std::vector<int16_t>> decodedBlocks;
    const size_t voiceStart = 8000 * 5 / 2;
    bool previousSent = false, anyPlayed = false;
    for (size_t at = 0; at < microphone.size(); at += kBlock) {
        const std::span<const int16_t> block(microphone.data() + at, kBlock);
        const bool sent = detector.hasVoice(block);
        const bool firstOfRun = sent && !previousSent;
        previousSent = sent;
        if (!sent) continue;
        const auto coded = encoder.encodeBlock(block);
        if (at < voiceStart) continue;  // before the sessions were added
        if (firstOfRun && anyPlayed) continue;
        auto decoded = decoder.decodeBlock(*coded);
        std::copy(decoded->begin(), decoded->end(), codecOnly.begin() + static_cast<long>(at));
        playedAt.push_back(at);
        decodedBlocks.push_back(std::move(*decoded));
        anyPlayed = true;
    }
    ASSERT_GT(decodedBlocks.size(), 150u);

    // Each output buffer of B carries one segment of the ring: find each decoded block, in
    // order, and put it back at its place on the microphone's time line.
    const std::vector<int16_t> speaker = readSpeaker(speakerPath);
    ASSERT_EQ(speaker.size() % kBlock, 0u);
    std::vector<int16_t> aligned(microphone.size(), 0);
    size_t next = 0, found = 0;
    for (size_t k = 0; k < decodedBlocks.size(); ++k) {
        for (size_t j = next; j + kBlock <= speaker.size(); j += kBlock) {
            if (std::equal(decodedBlocks[k].begin(), decodedBlocks[k].end(),
                           speaker.begin() + static_cast<long>(j))) {
                ++found;
                std::copy(decodedBlocks[k].begin(), decodedBlocks[k].end(),
                          aligned.begin() + static_cast<long>(playedAt[k]));
                next = j + kBlock;
                break;
            }
        }
    }
    EXPECT_GE(found, decodedBlocks.size() * 95 / 100) << found << " of " << decodedBlocks.size();
    const auto engine = jov::testing::segmentalSnr(microphone, aligned, 0);
    const auto codec = jov::testing::segmentalSnr(microphone, codecOnly, 0);
    EXPECT_NEAR(engine.segmentalDb, codec.segmentalDb, 1.0);
    std::cout << "datagrams on the wire " << wire.size() << ", blocks played " << found << " of "
              << decodedBlocks.size() << " bit-exact; segmental SNR through the engines "
              << engine.segmentalDb << " dB, codec alone " << codec.segmentalDb << " dB\n";
}

// Collects what arrives at a socket, with the arrival times.
class WireRecorder {
  public:
    struct Arrival {
        std::chrono::steady_clock::time_point at;
        std::vector<uint8_t> bytes;
    };
    explicit WireRecorder(const LoopbackSocket& socket)
        : thread_([this, &socket] {
              while (running_) {
                  if (auto d = socket.receive(20ms)) {
                      std::lock_guard lock(mutex_);
                      arrivals_.push_back({std::chrono::steady_clock::now(), std::move(*d)});
                  }
              }
          }) {}
    ~WireRecorder() { finish(); }
    void finish() {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }
    std::vector<Arrival> arrivals() {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }
    size_t count() {
        std::lock_guard lock(mutex_);
        return arrivals_.size();
    }

  private:
    std::mutex mutex_;
    std::vector<Arrival> arrivals_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

TEST(AudioConversation, MuteAndSessionsChangedWhileTheMeetingRuns) {
    using Clock = std::chrono::steady_clock;
    TempDir dir("jov_audio_controls");
    const std::string micPath = dir.file("a_microphone.wav");
    const std::string speakerPath = dir.file("b_speaker.wav");
    const std::vector<int16_t> voice = readVoice();
    std::vector<int16_t> microphone;
    for (int i = 0; i < 5; ++i) microphone.insert(microphone.end(), voice.begin(), voice.end());
    std::string error;
    ASSERT_TRUE(audio::writeWavFile(micPath, {1, 8000, 16}, microphone, error)) << error;
    const std::string addA = "add " + std::to_string(kIdA) + " ";

    LoopbackSocket socketA, socketB, observer;
    Peer b(kIdB, socketB, {"JOV_AUDIO_INPUT=null", "JOV_AUDIO_OUTPUT=wav:" + speakerPath});
    ASSERT_EQ(b.command(addA + std::to_string(socketA.port())), "add 1");
    Peer a(kIdA, socketA, {"JOV_AUDIO_INPUT=wav:" + micPath, "JOV_AUDIO_OUTPUT=null"});
    ASSERT_EQ(a.command("silence 0"), "silence");  // every block goes out, voiced or not
    ASSERT_EQ(a.command("add " + std::to_string(kIdB) + " " + std::to_string(socketB.port())),
              "add 1");
    WireRecorder wire(observer);
    ASSERT_EQ(
        a.command("add " + std::to_string(kIdObserver) + " " + std::to_string(observer.port())),
        "add 1");
    std::this_thread::sleep_for(1500ms);

    // Capture muted: nothing leaves A (after what was already on its way).
    ASSERT_EQ(a.command("mute-capture 1"), "mute-capture 0");
    const auto muted = Clock::now();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(a.command("mute-capture 1"), "mute-capture 1");
    const auto unmuted = Clock::now();
    EXPECT_EQ(a.command("mute-capture 0"), "mute-capture 1");
    std::this_thread::sleep_for(1s);

    // Play muted at B: datagrams are counted, nothing is played once the last block has faded.
    const uint32_t flowBeforePlayMute = b.flow();
    const size_t playMuted = samplesWritten(speakerPath);
    ASSERT_EQ(b.command("mute-play 1"), "mute-play 0");
    std::this_thread::sleep_for(2500ms);
    const size_t playUnmuted = samplesWritten(speakerPath);
    EXPECT_GE(b.flow() - flowBeforePlayMute, 30 * kAudioDatagramSize);
    ASSERT_EQ(b.command("mute-play 0"), "mute-play 1");
    std::this_thread::sleep_for(1500ms);

    // A's session removed at B: nothing more is counted, nothing more played.
    ASSERT_EQ(b.command("remove " + std::to_string(kIdA)), "remove 1");
    EXPECT_EQ(b.command("remove " + std::to_string(kIdA)), "remove 0");
    const size_t removed = samplesWritten(speakerPath);
    const uint32_t flowAtRemoval = b.flow();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(b.flow(), flowAtRemoval);
    const size_t readded = samplesWritten(speakerPath);
    ASSERT_EQ(b.command(addA + std::to_string(socketA.port())), "add 1");
    EXPECT_EQ(b.command(addA + std::to_string(socketA.port())), "add 0") << "same key";
    EXPECT_EQ(b.command("add 77 " + std::to_string(socketA.port())), "add 0")
        << "same address and port";
    std::this_thread::sleep_for(1500ms);
    EXPECT_GT(b.flow(), flowAtRemoval);
    wire.finish();
    EXPECT_EQ(a.stop(), 0);
    EXPECT_EQ(b.stop(), 0);

    // The wire: consecutive numbers across the mute, and a gap while it lasted.
    const auto arrivals = wire.arrivals();
    ASSERT_GT(arrivals.size(), 100u);
    size_t duringMute = 0, afterMute = 0;
    for (size_t i = 0; i < arrivals.size(); ++i) {
        if (arrivals[i].at > muted + 300ms && arrivals[i].at < unmuted) ++duringMute;
        if (arrivals[i].at > unmuted) ++afterMute;
        if (i > 0) {
            EXPECT_EQ(getBe16(arrivals[i].bytes, 2),
                      static_cast<uint16_t>(getBe16(arrivals[i - 1].bytes, 2) + 1));
        }
    }
    EXPECT_EQ(duringMute, 0u);
    EXPECT_GT(afterMute, 50u);

    // B's speaker: voice before the play mute; silence once the last block has faded (16
    // halvings and the 200 ms or so of rings and buffers); voice again after; silence after the
    // session went; voice once it was added again. Where a change takes hold is known only by
    // the file's length when it was asked for, and on a loaded machine what was queued before
    // still plays for a while after it (up to a second under CI's load). So each phase is
    // looked for in a window that reaches a second and a half past its end, and a quiet phase
    // as a long run of exact silence rather than from a fixed offset.
    constexpr size_t kLate = 12000;
    const std::vector<int16_t> speaker = readSpeaker(speakerPath);
    auto window = [&](size_t from, size_t to) {
        to = std::min(to, speaker.size());
        from = std::min(from, to);
        return std::span<const int16_t>(speaker.data() + from, to - from);
    };
    EXPECT_GT(meanAbs(window(playMuted - 8000, playMuted)), 50.0);
    // Of the 2.5 s muted: what was queued (at most a second, the play queue's bound, when a
    // loaded machine let it fill), the fade and the buffers play first.
    EXPECT_GE(longestSilence(window(playMuted, playUnmuted + kLate)), 4000u);
    EXPECT_GT(meanAbs(window(playUnmuted + 4000, removed + kLate)), 50.0);
    EXPECT_GE(longestSilence(window(removed, readded + kLate)), 6000u);  // of 1.5 s removed
    EXPECT_GT(meanAbs(window(readded + 4000, readded + 4000 + kLate)), 50.0);
}

}  // namespace
}  // namespace jov::wvaudio
