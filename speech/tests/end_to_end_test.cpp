// Two engine processes talking over loopback UDP, each with WAV-file devices: what goes into
// A's microphone comes out of B's speaker exactly as the codec alone would code and decode it,
// apart from what the voice detector held back as silence; and so it stays while a stranger
// floods B's port with junk. Needs the real codec copies.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <thread>

#include "platform/audio/wav_format.h"
#include "platform/process/child_process.h"
#include "platform/testing/speech_quality.h"
#include "speech/codec_loader.h"
#include "speech/tests/test_support.h"
#include "speech/voice_detector.h"

namespace jov::speech {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using process::ChildProcess;
using testing::LoopbackSocket;

constexpr size_t kBlock = 320;

struct Call {
    std::vector<int16_t> microphone;  // what A's microphone played, padded to whole blocks
    std::vector<int16_t> speaker;     // what B's speaker played
};

// Sends B 500 datagrams a second of 1 KB from a socket of no member, until stopped: random
// bytes, and every other one with a well-formed speech header of an ID nobody has.
std::jthread floodWithJunk(uint16_t port) {
    return std::jthread([port](std::stop_token stop) {
        LoopbackSocket stranger;
        std::mt19937 random(7);
        std::vector<uint8_t> junk(1024);
        for (uint32_t n = 0; !stop.stop_requested(); ++n) {
            for (auto& byte : junk) byte = static_cast<uint8_t>(random());
            if (n % 2 == 0) {
                const std::array<uint8_t, 12> header{0x80, 0x12, 0,    0,    0,    0,
                                                     0,    0,    0x00, 0x01, 0x86, 0xA3};
                std::copy(header.begin(), header.end(), junk.begin());
            }
            stranger.sendTo(port, junk);
            std::this_thread::sleep_for(2ms);
        }
    });
}

// Runs B (listening) then A (talking) as two processes of speech_peer.
Call runCall(const std::vector<int16_t>& speech, const fs::path& dir, bool junkAtB) {
    const std::string micPath = (dir / "a_microphone.wav").string();
    const std::string speakerPath = (dir / "b_speaker.wav").string();
    std::string error;
    EXPECT_TRUE(audio::writeWavFile(micPath, {1, 8000, 16}, speech, error)) << error;
    LoopbackSocket socketA, socketB;
    const double seconds = speech.size() / 8000.0 + 1.5;
    const std::string run = std::to_string(seconds);

    ChildProcess b(testing::speechPeer(
        {"--id", "20002", "--peer-id", "10001", "--peer-port", std::to_string(socketA.port()),
         "--socket", std::to_string(socketB.fd()), "--seconds", std::to_string(seconds + 1)},
        {"JOV_AUDIO_INPUT=null", "JOV_AUDIO_OUTPUT=wav:" + speakerPath}, socketB.fd()));
    EXPECT_TRUE(b.readLineStartingWith("ready", 30s));
    std::jthread junk;
    if (junkAtB) junk = floodWithJunk(socketB.port());
    ChildProcess a(testing::speechPeer(
        {"--id", "10001", "--peer-id", "20002", "--peer-port", std::to_string(socketB.port()),
         "--socket", std::to_string(socketA.fd()), "--seconds", run},
        {"JOV_AUDIO_INPUT=wav:" + micPath, "JOV_AUDIO_OUTPUT=null"}, socketA.fd()));
    EXPECT_EQ(a.wait(std::chrono::seconds(static_cast<int>(seconds) + 60)), 0);
    EXPECT_EQ(b.wait(60s), 0);

    Call call;
    call.microphone = speech;
    call.microphone.resize((speech.size() + kBlock - 1) / kBlock * kBlock, 0);
    auto wav = audio::readWavFile(speakerPath, error);
    EXPECT_TRUE(wav) << error;
    if (wav) call.speaker = std::move(wav->samples);
    return call;
}

void expectSpeechAsTheCodecAloneWouldDecodeIt(bool junkAtB) {
    const auto dir = fs::temp_directory_path() /
                     ("jov_speech_e2e_" + std::to_string(::getpid()) + (junkAtB ? "_junk" : ""));
    fs::create_directories(dir);
    // A recorded voice, a pause of two seconds that the detector holds back in part, and the
    // voice again.
    std::string error;
    const auto voice = audio::readWavFile(JOV_HUMAN_VOICE, error);
    ASSERT_TRUE(voice) << error;
    std::vector<int16_t> speech = voice->samples;
    speech.resize(speech.size() + 16000, 0);
    speech.insert(speech.end(), voice->samples.begin(), voice->samples.end());
    const Call call = runCall(speech, dir, junkAtB);
    ASSERT_FALSE(call.speaker.empty());
    ASSERT_EQ(call.speaker.size() % kBlock, 0u);

    // What A's engine did to its microphone, done again here: the detector decides which blocks
    // go out; one encoder and one decoder see exactly those blocks, in order.
    CodecSlotTable codecs(JOV_LIB_DIR);
    CodecBinding encoder(codecs), decoder(codecs);
    ASSERT_TRUE(encoder.canEncode() && decoder.canDecode()) << "no WvCodec_<n>.so in " JOV_LIB_DIR;
    VoiceDetector detector;
    std::vector<int16_t> codecOnly(call.microphone.size(), 0);
    std::vector<size_t> sentBlocks;
    std::vector<std::vector<int16_t>> decodedBlocks;
    for (size_t at = 0; at < call.microphone.size(); at += kBlock) {
        const std::span<const int16_t> block(call.microphone.data() + at, kBlock);
        if (!detector.hasVoice(block)) continue;
        auto decoded = decoder.decodeBlock(*encoder.encodeBlock(block));
        std::copy(decoded->begin(), decoded->end(), codecOnly.begin() + static_cast<long>(at));
        sentBlocks.push_back(at);
        decodedBlocks.push_back(std::move(*decoded));
    }
    ASSERT_GT(sentBlocks.size(), 50u);
    ASSERT_LT(sentBlocks.size(), call.microphone.size() / kBlock)
        << "the detector held nothing back";

    // Every output buffer of B carries at most one block: find each decoded block, in order,
    // and put it back at its place on the microphone's time line.
    std::vector<int16_t> aligned(call.microphone.size(), 0);
    size_t next = 0, found = 0, firstAt = 0;
    for (size_t k = 0; k < decodedBlocks.size(); ++k) {
        for (size_t j = next; j + kBlock <= call.speaker.size(); j += kBlock) {
            if (std::equal(decodedBlocks[k].begin(), decodedBlocks[k].end(),
                           call.speaker.begin() + static_cast<long>(j))) {
                if (found++ == 0) firstAt = j;
                std::copy(decodedBlocks[k].begin(), decodedBlocks[k].end(),
                          aligned.begin() + static_cast<long>(sentBlocks[k]));
                next = j + kBlock;
                break;
            }
        }
    }
    EXPECT_GE(found, decodedBlocks.size() * 95 / 100) << found << " of " << decodedBlocks.size();

    const auto engine = jov::testing::segmentalSnr(call.microphone, aligned, 0);
    const auto codec = jov::testing::segmentalSnr(call.microphone, codecOnly, 0);
    EXPECT_NEAR(engine.segmentalDb, codec.segmentalDb, 1.0);
    std::cout << "blocks sent " << decodedBlocks.size() << " of " << call.microphone.size() / kBlock
              << ", found bit-exact at B " << found << "; first at B's sample " << firstAt
              << "; segmental SNR through the engines " << engine.segmentalDb << " dB, codec alone "
              << codec.segmentalDb << " dB\n";
    fs::remove_all(dir);
}

TEST(SpeechEndToEnd, SpeechFromOneMicrophoneArrivesAsTheCodecAloneWouldDecodeIt) {
    expectSpeechAsTheCodecAloneWouldDecodeIt(false);
}

TEST(SpeechEndToEnd, JunkAtTheListenersPortLeavesTheSpeechIntact) {
    expectSpeechAsTheCodecAloneWouldDecodeIt(true);
}

}  // namespace
}  // namespace jov::speech
