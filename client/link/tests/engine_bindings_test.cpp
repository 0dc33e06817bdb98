// The speech and the video engine bound in one program: both export Pause (with different
// arguments), and each binding reaches its own library's. A library that is missing or lacks
// an export gives one message and the null form.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "client/link/audio_conference.h"
#include "client/link/recorder.h"
#include "client/link/speech_engine_binding.h"
#include "client/link/tests/udp_peer.h"
#include "client/link/video_engine_binding.h"
#include "platform/audio/wav_format.h"

namespace jov::client::link {
namespace {

using namespace std::chrono_literals;
using testing::countWhileOtherReceives;
using ::testing::HasSubstr;
using testing::loopbackAddress;
using testing::UdpPeer;

constexpr VideoRect kPane{13, 45, 128, 100};

struct Problems {
    ProblemReport report() {
        return [this](const std::string& problem) { said.push_back(problem); };
    }
    std::vector<std::string> said;
};

// The recorded voice three times over, so that the microphone speaks for the whole test.
std::string longVoiceFile() {
    std::string error;
    const auto voice = audio::readWavFile(JOV_HUMAN_VOICE, error);
    EXPECT_TRUE(voice) << error;
    if (!voice) return {};
    std::vector<int16_t> samples;
    for (int k = 0; k < 3; ++k) {
        samples.insert(samples.end(), voice->samples.begin(), voice->samples.end());
    }
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("jov_bindings_voice_" + std::to_string(::getpid()) + ".wav"))
                                 .string();
    EXPECT_TRUE(audio::writeWavFile(path, voice->format, samples, error)) << error;
    return path;
}

TEST(EngineBindings, BothEnginesInOneProgramAnswerFromTheirOwnLibrary) {
    Problems problems;
    const auto speech = bindSpeechEngine(problems.report());
    const auto video = bindVideoEngine(problems.report());
    ASSERT_TRUE(problems.said.empty()) << problems.said.front();

    // Pause of each, on a key neither has: the speech engine's takes (key, on), the video
    // engine's (key); either one called with the other's arguments would be a fault.
    speech->pause(4242, true);
    video->pause(4242);

    UdpPeer speechSocket, videoSocket, member;
    EXPECT_TRUE(speech->addEndpoint(7, loopbackAddress(), member.port(),
                                    static_cast<unsigned>(speechSocket.fd()), nullptr));
    EXPECT_FALSE(speech->addEndpoint(7, loopbackAddress(), member.port(),
                                     static_cast<unsigned>(speechSocket.fd()), nullptr));
    // The same key in the other engine is another table.
    EXPECT_TRUE(video->addEndpoint(7, static_cast<uint32_t>(videoSocket.fd()),
                                   static_cast<int32_t>(loopbackAddress()), member.port(), nullptr,
                                   kPane, true));
    EXPECT_FALSE(video->addEndpoint(7, static_cast<uint32_t>(videoSocket.fd()),
                                    static_cast<int32_t>(loopbackAddress()), member.port(), nullptr,
                                    kPane, true));
    EXPECT_TRUE(speech->removeEndpoint(7));
    EXPECT_FALSE(speech->removeEndpoint(7));
    EXPECT_TRUE(video->releaseEndpoint(7));
    EXPECT_FALSE(video->releaseEndpoint(7));
}

TEST(EngineBindings, EachPauseStopsOnlyItsOwnEnginesSendingToThatMember) {
    const std::string voice = longVoiceFile();
    ASSERT_FALSE(voice.empty());
    ::setenv("JOV_AUDIO_INPUT", ("wav:" + voice).c_str(), 1);
    ::setenv("JOV_CAMERA", "synthetic", 1);
    Problems problems;
    const auto speech = bindSpeechEngine(problems.report());
    const auto video = bindVideoEngine(problems.report());
    ASSERT_TRUE(problems.said.empty()) << problems.said.front();

    // Two members in each engine, each with his own lent socket and his own receiving end.
    UdpPeer speechSocket7, speechSocket8, videoSocket7, videoSocket8;
    // A video endpoint's receive thread reports to its member (28 bytes, flags 0x0A) whether
    // sending to him is paused or not: only the pictures count.
    const auto picture = [](std::span<const uint8_t> datagram) {
        return !(datagram.size() == 28 && datagram[0] == 0x0A);
    };
    UdpPeer speechTo7, speechTo8, videoTo7(picture), videoTo8(picture);
    const auto addSpeech = [&](uint32_t key, UdpPeer& socket, UdpPeer& member) {
        return speech->addEndpoint(key, loopbackAddress(), member.port(),
                                   static_cast<unsigned>(socket.fd()), nullptr);
    };
    const auto addVideo = [&](uint32_t key, UdpPeer& socket, UdpPeer& member) {
        return video->addEndpoint(key, static_cast<uint32_t>(socket.fd()),
                                  static_cast<int32_t>(loopbackAddress()), member.port(), nullptr,
                                  kPane, true);
    };
    ASSERT_TRUE(addSpeech(7, speechSocket7, speechTo7));
    ASSERT_TRUE(addSpeech(8, speechSocket8, speechTo8));
    ASSERT_TRUE(addVideo(7, videoSocket7, videoTo7));
    ASSERT_TRUE(addVideo(8, videoSocket8, videoTo8));
    ASSERT_TRUE(speech->openMicrophone(0, 10001, nullptr));
    ASSERT_TRUE(video->initCapture(nullptr, kPane, 1));
    video->startTransmission(10001);
    ASSERT_TRUE(speechTo7.receives(10s));
    ASSERT_TRUE(videoTo7.receives(10s));

    // The speech engine's Pause: member 7 hears nothing while member 8 hears on, and video
    // still goes to member 7.
    speech->pause(7, true);
    speechTo7.countDuring(300ms);  // what was under way
    EXPECT_EQ(countWhileOtherReceives(speechTo7, speechTo8, 10, 15s), 0);
    EXPECT_TRUE(videoTo7.receives(5s));
    speech->pause(7, false);
    EXPECT_TRUE(speechTo7.receives(10s));

    // The video engine's Pause: member 7 sees nothing while member 8 sees on, and speech still
    // goes to member 7; Continue sends to him again.
    video->pause(7);
    videoTo7.countDuring(300ms);
    EXPECT_EQ(countWhileOtherReceives(videoTo7, videoTo8, 20, 15s), 0);
    speechTo7.countDuring(100ms);
    EXPECT_TRUE(speechTo7.receives(10s));
    video->resume(7);
    EXPECT_TRUE(videoTo7.receives(10s));

    video->stopTransmission();
    video->releaseAll();
    video->unloadCapture();
    speech->removeAllEndpoints();
    speech->closeMicrophone();
    ::unsetenv("JOV_CAMERA");
    ::unsetenv("JOV_AUDIO_INPUT");
    std::filesystem::remove(voice);
}

TEST(EngineBindings, ALibraryThatCannotBeBoundIsOneMessageAndTheNullForm) {
    struct Case {
        const char* name;
        bool speech;  // the speech binding, or the video binding
        const char* file;
        std::vector<std::string> said;  // parts of the one message
    };
    const Case cases[] = {
        {"no speech library",
         true,
         "libwvnospeech.so",
         {"speech engine off: libwvnospeech.so is not at ", "cannot open shared object file"}},
        {"no video library",
         false,
         "libwvnovideo.so",
         {"video engine off: libwvnovideo.so is not at ", "cannot open shared object file"}},
        // Each engine's library lacks the other's exports (dlsym is exact: AddEndPoint is not
        // AddEndpoint).
        {"speech bound to the video library",
         true,
         "libwvvideo.so",
         {"speech engine off: ", "/lib/libwvvideo.so: no export OpenSpk: "}},
        {"video bound to the speech library",
         false,
         "libwvspeech.so",
         {"video engine off: ", "/lib/libwvspeech.so: no export AddEndpoint: "}},
    };
    UdpPeer socket;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Problems problems;
        if (c.speech) {
            const auto engine = bindSpeechEngine(problems.report(), c.file);
            EXPECT_NE(dynamic_cast<NullSpeechEngine*>(engine.get()), nullptr);
            EXPECT_FALSE(engine->openSpeaker(0));
            EXPECT_FALSE(engine->addEndpoint(7, loopbackAddress(), socket.port(),
                                             static_cast<unsigned>(socket.fd()), nullptr));
            engine->pause(7, true);
        } else {
            const auto engine = bindVideoEngine(problems.report(), c.file);
            EXPECT_NE(dynamic_cast<NullVideoEngine*>(engine.get()), nullptr);
            EXPECT_FALSE(engine->initCapture(nullptr, kPane, 1));
            EXPECT_FALSE(engine->addEndpoint(7, static_cast<uint32_t>(socket.fd()),
                                             static_cast<int32_t>(loopbackAddress()), socket.port(),
                                             nullptr, kPane, true));
            engine->pause(7);
        }
        ASSERT_EQ(problems.said.size(), 1u);
        for (const std::string& part : c.said) EXPECT_THAT(problems.said[0], HasSubstr(part));
    }
}

// The components that are not built yet have only their null form: whatever could fail says
// so, for a caller that handles the answer as it would the real component's.
TEST(EngineBindings, NullFormsOfTheComponentsNotBuiltYetRefuse) {
    NullAudioConference conference;
    AudioConference& audio = conference;
    EXPECT_FALSE(audio.startMeeting(10001, 3));
    EXPECT_FALSE(audio.addSession(7, loopbackAddress(), 6000, 3));
    EXPECT_FALSE(audio.removeSession(7));
    EXPECT_FALSE(audio.stopMeeting());

    NullRecorder nullRecorder;
    Recorder& recorder = nullRecorder;
    EXPECT_FALSE(recorder.openLocalRecord("/tmp", nullptr));
    EXPECT_FALSE(recorder.openRemoteRecord(7));
    recorder.closeRemoteRecord(7);
    recorder.closeLocalRecord();
}

}  // namespace
}  // namespace jov::client::link
