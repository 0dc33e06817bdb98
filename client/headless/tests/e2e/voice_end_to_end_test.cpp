// Voice through a whole meeting: 张伟 hosts, 王芳 joins by application, the server tells both
// where the other's sockets are, and 张伟's microphone plays a recorded voice while 王芳's speaker
// is recorded. What 王芳 heard is that voice as the codec alone would code and decode it. And a
// client with the null sound devices keeps no device running while nobody is wired to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "client/headless/tests/e2e/meeting_world.h"
#include "platform/audio/wav_format.h"
#include "platform/testing/speech_quality.h"
#include "speech/codec_loader.h"
#include "speech/voice_detector.h"

namespace jov::headless::testing {
namespace {

namespace fs = std::filesystem;
constexpr size_t kBlock = 320;  // 40 ms, one datagram

// What the speaking side sends, done again here. Its engine opened the null microphone at
// start-up: the detector took the first blocks of silence for voice, and the encoder (which
// lives across opens) coded them, to nobody. Then the microphone opened again on the file: the
// detector, reset, picks the blocks of the file, and the encoder and the listener's new decoder
// code exactly those in order.
struct CodecPath {
    std::vector<size_t> sentAt;                 // sample offset of every block sent
    std::vector<std::vector<int16_t>> decoded;  // what the listener decodes of each
    std::vector<int16_t> timeline;              // the decoded blocks at their places
};

CodecPath codecOnly(const std::vector<int16_t>& microphone) {
    speech::CodecSlotTable codecs(JOV_LIB_DIR);
    speech::CodecBinding encoder(codecs), decoder(codecs);
    EXPECT_TRUE(encoder.canEncode() && decoder.canDecode()) << "no WvCodec_<n>.so in " JOV_LIB_DIR;
    speech::VoiceDetector detector;
    const std::vector<int16_t> silence(kBlock, 0);
    for (int k = 0; k < 50; ++k) {  // two seconds of the null microphone
        if (detector.hasVoice(silence)) encoder.encodeBlock(silence);
    }
    detector.reset();  // the microphone opened again on the file
    CodecPath path;
    path.timeline.assign(microphone.size(), 0);
    for (size_t at = 0; at + kBlock <= microphone.size(); at += kBlock) {
        const std::span<const int16_t> block(microphone.data() + at, kBlock);
        if (!detector.hasVoice(block)) continue;
        const auto coded = encoder.encodeBlock(block);
        const auto decoded = coded ? decoder.decodeBlock(*coded) : std::nullopt;
        if (!decoded) continue;
        std::copy(decoded->begin(), decoded->end(), path.timeline.begin() + static_cast<long>(at));
        path.sentAt.push_back(at);
        path.decoded.push_back(*decoded);
    }
    return path;
}

// Finds the decoded blocks in the recording, in order, and puts each back at its place on the
// microphone's time line. Returns how many were found bit-exact.
size_t align(const CodecPath& path, const std::vector<int16_t>& heard,
             std::vector<int16_t>& aligned) {
    size_t next = 0, found = 0;
    for (size_t k = 0; k < path.decoded.size(); ++k) {
        const auto& block = path.decoded[k];
        for (size_t j = next; j + kBlock <= heard.size(); ++j) {
            if (std::equal(block.begin(), block.end(), heard.begin() + static_cast<long>(j))) {
                std::copy(block.begin(), block.end(),
                          aligned.begin() + static_cast<long>(path.sentAt[k]));
                next = j + kBlock;
                ++found;
                break;
            }
        }
    }
    return found;
}

TEST(VoiceEndToEnd, WhatOneMemberSaysIsHeardByTheOther) {
    MeetingWorld world;
    const fs::path heardPath =
        fs::temp_directory_path() / ("jov_voice_" + std::to_string(::getpid()) + ".wav");
    HeadlessProcess& zhang = world.start("10001", {"--create", "周会", "--applications", "accept"});
    HeadlessProcess& wang =
        world.start("10002", {"--apply", "10001", "--record", heardPath.string()});
    ASSERT_TRUE(wang.waitForPrefix("role 3 host 10001")) << wang.transcript();
    ASSERT_TRUE(world.everyoneAgrees("王芳 joined: both wired"));

    std::string error;
    const auto voice = audio::readWavFile(JOV_HUMAN_VOICE, error);
    ASSERT_TRUE(voice) << error;
    const size_t heardBefore = fs::file_size(heardPath);
    const size_t from = zhang.mark();
    zhang.send(std::string("speak ") + JOV_HUMAN_VOICE);
    ASSERT_TRUE(zhang.waitForPrefix("speaking", from)) << zhang.transcript();
    ASSERT_TRUE(zhang.waitForPrefix("spoken", from, 30s)) << zhang.transcript();
    // 王芳's speaker writes in real time: once a second more than the voice has been written
    // since it started, the voice has been played out.
    const size_t enough = heardBefore + (voice->samples.size() + 8000) * 2;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (fs::file_size(heardPath) < enough && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);  // polling the file's growth
    }
    wang.send("quit");
    EXPECT_EQ(wang.wait(), 0) << wang.transcript();

    const auto heard = audio::readWavFile(heardPath.string(), error);
    ASSERT_TRUE(heard) << error;
    std::vector<int16_t> microphone = voice->samples;
    microphone.resize((microphone.size() + kBlock - 1) / kBlock * kBlock, 0);
    const CodecPath path = codecOnly(microphone);
    ASSERT_GT(path.decoded.size(), 50u);
    std::vector<int16_t> aligned(microphone.size(), 0);
    const size_t found = align(path, heard->samples, aligned);
    EXPECT_GE(found, path.decoded.size() * 95 / 100) << found << " of " << path.decoded.size();

    // At the codec's own delay, what was heard is as close to the voice as the codec alone gets.
    const auto throughMeeting = jov::testing::segmentalSnrBestAlignment(microphone, aligned);
    const auto codecAlone = jov::testing::segmentalSnrBestAlignment(microphone, path.timeline);
    EXPECT_NEAR(throughMeeting.segmentalDb, codecAlone.segmentalDb, 1.0);
    EXPECT_EQ(throughMeeting.lag, codecAlone.lag);
    std::cout << "blocks sent " << path.decoded.size() << ", heard bit-exact " << found
              << "; segmental SNR through the meeting " << throughMeeting.segmentalDb
              << " dB, codec alone " << codecAlone.segmentalDb << " dB (delay " << codecAlone.lag
              << " samples)\n";
    if (!HasFailure()) fs::remove(heardPath);
}

// Waits until the client runs `count` threads or more (`atLeast`) or exactly that many.
bool waitForThreads(HeadlessProcess& client, size_t count, bool atLeast = false) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (;;) {
        const size_t now = client.threadCount();
        if (atLeast ? now >= count : now == count) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);  // polling /proc
    }
}

// The null speaker and microphone run on threads that wake every 40 ms; the only thread left
// while nobody is wired is the program's own.
TEST(VoiceEndToEnd, NullSoundDevicesRunOnlyWhileAMemberIsWired) {
    MeetingWorld world;
    HeadlessProcess& zhang = world.start("10001", {"--create", "周会", "--applications", "accept"});
    EXPECT_TRUE(waitForThreads(zhang, 1)) << zhang.threadCount() << " threads when alone";

    HeadlessProcess& wang = world.start("10002", {"--apply", "10001"});
    ASSERT_TRUE(wang.waitForPrefix("role 3 host 10001")) << wang.transcript();
    ASSERT_TRUE(world.everyoneAgrees("王芳 joined"));
    // The speaker's and the speech engine's receive thread for 王芳, at least.
    EXPECT_TRUE(waitForThreads(zhang, 3, true)) << zhang.threadCount() << " threads, wired";

    const size_t from = zhang.mark();
    wang.send("leave");
    ASSERT_TRUE(zhang.waitForPrefix("speech - 10002", from)) << zhang.transcript();
    EXPECT_TRUE(waitForThreads(zhang, 1)) << zhang.threadCount() << " threads after he left";
}

}  // namespace
}  // namespace jov::headless::testing
