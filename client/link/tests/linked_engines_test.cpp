// The core's engine calls over real bindings and real media sockets: what the speech engine
// refuses is said through onRefused, null bindings refuse and say so, and video reaches its
// engine only while the shell draws it.
#include "client/link/linked_engines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "client/link/speech_engine_binding.h"
#include "client/link/tests/udp_peer.h"
#include "client/link/video_engine_binding.h"
#include "platform/window/testing/recording_window.h"

namespace jov::client::link {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::UdpPeer;

constexpr VideoRect kPreview{465, 311, 128, 100};
constexpr VideoRect kPane{13, 45, 128, 100};

struct Fixture {
    explicit Fixture(EngineBindings bindings) : engines(sockets, std::move(bindings)) {
        ::setenv("JOV_AUDIO_INPUT", "null", 1);
        ::setenv("JOV_AUDIO_OUTPUT", "null", 1);
        sockets.bind({0, 0, {}}, [](int) { ADD_FAILURE() << "a media socket did not bind"; });
        engines.setOnRefused([this](const std::string& why) { said.push_back(why); });
    }
    std::vector<std::string> takeSaid() { return std::exchange(said, {}); }

    MediaSocketSet sockets;
    LinkedEngines engines;
    std::vector<std::string> said;
};

TEST(LinkedEngines, WhatTheSpeechEngineRefusesIsSaid) {
    std::string problem;
    EngineBindings bindings;
    bindings.speech = loadSpeechEngine(problem);
    ASSERT_TRUE(bindings.speech) << problem;
    Fixture f(std::move(bindings));
    UdpPeer member;

    f.engines.speechOpenSpeaker(0);
    f.engines.speechOpenMicrophone(0, 10001);
    f.engines.speechAddEndpoint(10002, "127.0.0.1", member.port(), 8);
    EXPECT_THAT(f.takeSaid(), IsEmpty());

    // Opened twice, the same member twice: the engine says no, and so do we.
    f.engines.speechOpenSpeaker(0);
    f.engines.speechOpenMicrophone(0, 10001);
    f.engines.speechAddEndpoint(10002, "127.0.0.1", member.port(), 9);
    EXPECT_THAT(f.takeSaid(),
                ElementsAre("the speech engine did not open the speaker (device 0)",
                            "the speech engine did not open the microphone (device 0)",
                            "member 10002: refused by the speech engine"));

    // Refused before the engine is asked.
    f.engines.speechAddEndpoint(10003, "no address", member.port(), 10);
    EXPECT_THAT(f.takeSaid(), ElementsAre("member 10003: no IPv4 address"));

    // Removed, he can be added again; the microphone reopens and keeps its mute.
    f.engines.speechRemoveEndpoint(10002);
    f.engines.speechAddEndpoint(10002, "127.0.0.1", member.port(), 8);
    f.engines.speechMuteMicrophone(true);
    EXPECT_TRUE(f.engines.reopenMicrophone(0, 10001));
    EXPECT_THAT(f.takeSaid(), IsEmpty());
    f.engines.speechRemoveAll();
    f.engines.closeDevices();
}

TEST(LinkedEngines, NullBindingsRefuseEverythingAndSaySo) {
    Fixture f(EngineBindings{});
    UdpPeer member;
    f.engines.speechOpenSpeaker(0);
    f.engines.speechAddEndpoint(10002, "127.0.0.1", member.port(), 8);
    EXPECT_FALSE(f.engines.reopenMicrophone(0, 10001));
    EXPECT_THAT(f.takeSaid(), ElementsAre("the speech engine did not open the speaker (device 0)",
                                          "member 10002: refused by the speech engine"));
    // The components that are not built yet take their calls and do nothing.
    f.engines.fileTransferInit(10001, 7100, "127.0.0.1");
    f.engines.screenCaptureInit(10001, 7200, "127.0.0.1");
    f.engines.fileTransferShow();
    f.engines.screenCaptureStartSend();
    EXPECT_EQ(f.engines.captureDriverCount(), 0);
    EXPECT_FALSE(f.engines.videoInit(kPreview));
}

TEST(LinkedEngines, VideoReachesItsEngineOnlyWhileTheShellDrawsIt) {
    ::setenv("JOV_CAMERA", "synthetic", 1);
    std::string problem;
    EngineBindings bindings;
    bindings.video = loadVideoEngine(problem);
    ASSERT_TRUE(bindings.video) << problem;
    // The same process-wide engine through a second binding, to see what reached it.
    const auto engine = loadVideoEngine(problem);
    ASSERT_TRUE(engine) << problem;
    Fixture f(std::move(bindings));
    UdpPeer member;
    std::vector<bool> meetingVideo;
    f.engines.setOnMeetingVideo([&](bool running) { meetingVideo.push_back(running); });

    // Not drawn (the headless client; jov until its panes draw): no camera for the core, and
    // nothing reaches the engine.
    EXPECT_FALSE(f.engines.videoDrawn());
    EXPECT_EQ(f.engines.captureDriverCount(), 0);
    EXPECT_FALSE(f.engines.videoInit(kPreview));
    f.engines.videoSetBaseFrames(12);
    EXPECT_EQ(f.engines.lastBaseFrames(), 12);
    f.engines.videoAddEndpoint(10002, 0, "127.0.0.1", member.port(), kPane);
    EXPECT_FALSE(engine->releaseEndpoint(10002));
    EXPECT_THAT(meetingVideo, IsEmpty());

    // Drawn: the preview reaches the shell's window where the core placed it, and members are
    // added to the engine (a second time refused, and said).
    jov::testing::RecordingWindow window;
    f.engines.setVideoDrawing(VideoDrawing{window.handle(), 1});
    EXPECT_EQ(f.engines.captureDriverCount(), 1);
    ASSERT_TRUE(f.engines.videoInit(kPreview));
    ASSERT_TRUE(window.waitFor([](const auto& w) { return w.drawCount() >= 1; }, 20s));
    const auto draw = window.draws().front();
    EXPECT_EQ((VideoRect{draw.x, draw.y, draw.width, draw.height}), kPreview);
    EXPECT_EQ(draw.pictureWidth, 176);
    f.engines.videoAddEndpoint(10002, 0, "127.0.0.1", member.port(), kPane);
    EXPECT_THAT(f.takeSaid(), IsEmpty());
    f.engines.videoAddEndpoint(10002, 1, "127.0.0.1", member.port(), kPane);
    EXPECT_THAT(f.takeSaid(), ElementsAre("member 10002: refused by the video engine"));
    EXPECT_THAT(meetingVideo, ElementsAre(true));  // from the first member taken on
    // Leaving a meeting releases its members one by one: the meeting's video ends with the
    // last of them, not before.
    f.engines.videoAddEndpoint(10003, 2, "127.0.0.1", member.port(), kPane);
    f.engines.videoReleaseEndpoint(10002);
    EXPECT_FALSE(engine->releaseEndpoint(10002));  // gone from the engine
    EXPECT_THAT(meetingVideo, ElementsAre(true));
    f.engines.videoReleaseEndpoint(10003);
    EXPECT_THAT(meetingVideo, ElementsAre(true, false));
    f.engines.videoReleaseAll();
    f.engines.videoUnload();
    EXPECT_THAT(meetingVideo, ElementsAre(true, false));
    ::unsetenv("JOV_CAMERA");
}

}  // namespace
}  // namespace jov::client::link
