// The conference window's start-up, the keep-alive, the one teardown and the buttons that reach
// the engines.
#include <gtest/gtest.h>

#include <cerrno>

#include "client/testing/recording_outside.h"

namespace jov::client {
namespace {

using namespace testing;

// The login reply is dispatched first so the session has its own name, which then appears as the
// first label. Start-up sends one request, starts every engine and three timers. The create button
// stays disabled for six StartupLock ticks, and pressing it meanwhile never runs the create
// dialog.
TEST(ClientCore, StartUpAsksForUsersStartsEnginesAndLocksCreateAndApplyForSixTicks) {
    CoreFixture f;
    f.core.setLogin(10003, "meet.example", "");
    f.dispatch("11/    王小明/ 0");
    f.core.startConferenceWindow();
    EXPECT_EQ(f.takeSent(), (std::vector<std::string>{withZeros("21/ 1", 2)}));
    EXPECT_EQ(f.view.title, G("未在会议中"));
    EXPECT_EQ(f.view.labels[0], G("王小明"));
    EXPECT_EQ(f.engines.take(), (std::vector<std::string>{
                                    "fileTransferInit 10003 7100 meet.example",
                                    "screenCaptureInit 10003 7200 meet.example",
                                    "videoInit 13,45 128x100",
                                    "videoSetBaseFrames 5",
                                    "speechOpenSpeaker 0",
                                    "speechOpenMicrophone 0 10003",
                                }));
    // Each timer is recorded with the interval it was started with: the lock ticks at 1000,
    // invitations count down at 2000 and the keep-alive runs at 18000.
    EXPECT_EQ(f.timers.running, (std::map<TimerId, int>{{TimerId::StartupLock, 1000},
                                                        {TimerId::InvitationCountdown, 2000},
                                                        {TimerId::KeepAlive, 18000}}));
    // The press comes before each tick, so the check covers the state after ticks 0 to 5.
    // Streaming `tick` names the failing round.
    for (int tick = 1; tick <= 6; ++tick) {
        EXPECT_FALSE(f.enabled(SkinButton::CreateMeeting)) << tick;
        f.core.pressButton(SkinButton::CreateMeeting);
        EXPECT_EQ(f.dialogs.createRuns, 0);
        f.core.onTimer(TimerId::StartupLock);
    }
    // Only after the sixth tick are create and apply enabled and the lock timer stopped.
    EXPECT_TRUE(f.enabled(SkinButton::CreateMeeting));
    EXPECT_TRUE(f.enabled(SkinButton::Apply));
    EXPECT_FALSE(f.timers.isRunning(TimerId::StartupLock));
}

// Two separate fixtures. With zero drivers the session marks video as unavailable, and wiring a
// member starts no transmission. When video initialisation fails instead, start-up shows the
// no-video prompt.
TEST(ClientCore, WithoutACameraTheUserIsToldAndVideoNeverStarts) {
    CoreFixture f;
    f.engines.drivers = 0;
    f.openWindow();
    EXPECT_FALSE(f.core.session().videoDeviceAvailable);
    f.becomeMember({{"10007", "李四"}});
    // An endpoint list of one. With a camera, it would wire member 10007.
    f.dispatch("87 1/   10007/    192.168.1.7/    6101/ 1/    6109/    7100/    7200");
    for (const auto& call : f.engines.take()) {
        EXPECT_EQ(call.find("videoStartTransmission"), std::string::npos);
    }

    CoreFixture failing;
    failing.engines.videoInitResult = false;
    failing.core.startConferenceWindow();
    EXPECT_EQ(failing.promptTexts(), (std::vector<std::string>{G("没有视频设备，请检查")}));
}

// Only link errors end the program: reset, broken pipe and network down. EAGAIN and ENOBUFS leave
// it running. In every case the keep-alive bytes are still recorded as sent.
TEST(ClientCore, KeepAliveFailureRunsTheTeardownOnlyForLinkErrors) {
    struct Case {
        int error;
        bool tornDown;
    };
    for (const auto& c : {Case{ECONNRESET, true}, Case{EPIPE, true}, Case{ENETDOWN, true},
                          Case{EAGAIN, false}, Case{ENOBUFS, false}}) {
        CoreFixture f;
        f.openWindow();
        // The fake's next send fails with this case's errno.
        f.server.nextResult = SendResult{false, c.error};
        f.core.onTimer(TimerId::KeepAlive);
        EXPECT_EQ(f.takeSent(), (std::vector<std::string>{withZeros("x", 1)}));
        EXPECT_EQ(f.program.ends, c.tornDown ? 1 : 0) << c.error;
    }
}

// Leaving closes the link once, ends the program once and shows the disconnect prompt. It then
// stops and releases video before removing speech, in that order.
TEST(ClientCore, TeardownRunsOnceAndReleasesTheEngines) {
    CoreFixture f;
    f.openWindow();
    f.becomeMember({{"10007", "李四"}});
    f.dispatch("87 1/   10007/    192.168.1.7/    6101/ 1/    6109/    7100/    7200");
    // Clears the engine log so that only the teardown's calls are compared below.
    f.engines.take();
    f.core.userExit();
    EXPECT_EQ(f.program.closes, 1);
    EXPECT_EQ(f.program.ends, 1);
    EXPECT_EQ(f.promptTexts(), (std::vector<std::string>{G("您已与服务器断开连接,请重新连接")}));
    EXPECT_EQ(f.engines.take(),
              (std::vector<std::string>{"videoStopTransmission 10003", "videoReleaseAll",
                                        "videoUnload", "speechRemoveAll"}));
    EXPECT_FALSE(f.core.conferenceWindowOpen());
    // A second way out (the close event) finds the link closed and does nothing.
    f.core.teardown();
    EXPECT_EQ(f.program.ends, 1);
    EXPECT_EQ(f.prompts.shown.size(), 1u);
}

TEST(ClientCore, EngineButtons) {
    CoreFixture f;
    f.openWindow();
    // Outside a meeting file transfer and screen capture do nothing.
    f.core.pressButton(SkinButton::SendFile);
    f.core.pressButton(SkinButton::ScreenCapture);
    EXPECT_TRUE(f.engines.take().empty());

    f.becomeMember({{"10007", "李四"}});
    f.core.pressButton(SkinButton::SendFile);
    // At colour depth 16, screen capture shows a prompt and makes no engine call. At 24 it starts
    // sending. The speaker press only changes the view's mute mark. The two microphone presses
    // toggle the mute to 1 and back to 0.
    f.view.colourDepth = 16;
    f.core.pressButton(SkinButton::ScreenCapture);
    f.view.colourDepth = 24;
    f.core.pressButton(SkinButton::ScreenCapture);
    f.core.pressButton(SkinButton::Microphone);
    f.core.pressButton(SkinButton::Speaker);
    f.core.pressButton(SkinButton::Microphone);
    EXPECT_EQ(f.engines.take(),
              (std::vector<std::string>{"fileTransferShow", "screenCaptureStartSend",
                                        "speechMuteMicrophone 1", "speechMuteMicrophone 0"}));
    EXPECT_EQ(f.promptTexts(),
              (std::vector<std::string>{G("屏幕取景要求屏幕颜色为24位以上，请设置您的屏幕颜色")}));
    EXPECT_TRUE(f.view.muted[SkinButton::Speaker]);
    EXPECT_FALSE(f.view.muted[SkinButton::Microphone]);
}

}  // namespace
}  // namespace jov::client
