// The library's C functions as the client calls them, against the process-wide engine.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <array>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/camera/test_pattern.h"
#include "platform/window/testing/recording_window.h"
#include "udp_test_socket.h"
#include "wvvideo.h"

namespace {

using namespace std::chrono_literals;
using jov::video::testing::UdpTestSocket;

// The endpoint table holds at most 16 keys; a key freed by ReleaseEndpoint can be used again, and
// ReleaseAll empties the table.
TEST(WvvideoExports, EndpointsAreKeyedAndLimitedTo16) {
    UdpTestSocket own, peer;
    // inet_addr gives the address in network byte order; it is passed on unchanged, only cast to
    // the int32_t that AddEndpoint takes.
    const auto address = static_cast<int32_t>(inet_addr("127.0.0.1"));
    for (uint32_t key = 1; key <= 16; ++key) {
        // Every entry shares one socket and peer, so only the key tells the entries apart; 1 means
        // the endpoint was added.
        ASSERT_EQ(AddEndpoint(key, own.fd(), address, peer.port(), nullptr, 0, 0, 128, 100, 1), 1);
    }
    // With 16 keys held, a 17th is refused with 0.
    EXPECT_EQ(AddEndpoint(17, own.fd(), address, peer.port(), nullptr, 0, 0, 128, 100, 1), 0);
    // Key 5 is already held and the table is full, so this call also answers 0.
    EXPECT_EQ(AddEndpoint(5, own.fd(), address, peer.port(), nullptr, 0, 0, 128, 100, 1), 0);
    SetEndPointWindow(99, nullptr, 0, 0, 1, 1, 1);  // unknown keys: nothing happens
    Pause(99);
    Continue(99);
    // The first release finds key 5 and answers 1; the second finds nothing and answers 0.
    EXPECT_EQ(ReleaseEndpoint(5), 1);
    EXPECT_EQ(ReleaseEndpoint(5), 0);
    // Releasing key 5 left a free place, so key 17 now fits.
    EXPECT_EQ(AddEndpoint(17, own.fd(), address, peer.port(), nullptr, 0, 0, 128, 100, 1), 1);
    ReleaseAll();
    // ReleaseAll dropped key 17 as well, so there is nothing left to release.
    EXPECT_EQ(ReleaseEndpoint(17), 0);
}

// InitScreen can be called again after UnitScreen, and stop and unload calls are accepted after a
// failed init.
TEST(WvvideoExports, ScreenAndSecondFrontEndAnswerAsDocumented) {
    EXPECT_EQ(InitScreen(), 1);
    UnitScreen();
    EXPECT_EQ(InitScreen(), 1);
    // The camera is chosen from the environment; with "none" there is no camera, so DSInitVideo
    // fails with 0.
    setenv("JOV_CAMERA", "none", 1);
    EXPECT_EQ(DSInitVideo(nullptr, 0, 0, 128, 100, 1, 0), 0);
    // The engine and the environment are shared by the whole process, so the setting is removed
    // before later tests run.
    unsetenv("JOV_CAMERA");
    DSStopTrans(0);
    DSUnloadVideo();
    VFWStopTrans(0);  // without a start: closes nothing
}

// No C++ exception can leave the library: every entry is noexcept for a C++ host.
static_assert(
    noexcept(AddEndpoint(0, 0, 0, 0, nullptr, 0, 0, 0, 0, 0)) && noexcept(ReleaseEndpoint(0)) && noexcept(ReleaseAll()) && noexcept(
        SetEndPointWindow(
            0, nullptr, 0, 0, 0, 0,
            0)) && noexcept(Pause(0)) && noexcept(Continue(0)) && noexcept(SetBaseFrames(0)));
// The first front end's seven entries.
static_assert(
    noexcept(VFWInitVideo(nullptr, 0, 0, 0, 0, 0, 0)) && noexcept(VFWSetMainWnd(nullptr, 0, 0, 0, 0)) && noexcept(
        VFWShowViewWindow(
            nullptr, 0, 0, 0, 0,
            0)) && noexcept(VFWHide(0)) && noexcept(VFWStartTrans(0)) && noexcept(VFWStopTrans(0)) && noexcept(VFWUnloadVideo()));
// The second front end's seven entries.
static_assert(
    noexcept(DSInitVideo(nullptr, 0, 0, 0, 0, 0, 0)) && noexcept(DSSetMainWnd(nullptr, 0, 0, 0, 0)) && noexcept(
        DSShowViewWindow(
            nullptr, 0, 0, 0, 0,
            0)) && noexcept(DSHide(0)) && noexcept(DSStartTrans(0)) && noexcept(DSStopTrans(0)) && noexcept(DSUnloadVideo()));
// The screen entries and the log handler setter.
static_assert(noexcept(InitScreen()) && noexcept(UnitScreen()) && noexcept(
    WvVideo_SetLogHandler(nullptr, nullptr)));

// The library hands back the context pointer it was given, plus a level and a line; lines are
// gathered under a mutex, and the test reads them under the same lock.
TEST(WvvideoExports, LogLinesGoToTheHandlerTheHostSets) {
    struct Collected {
        std::mutex mutex;
        std::vector<std::pair<int, std::string>> lines;
    } collected;
    WvVideo_SetLogHandler(
        [](void* context, int level, const char* line) {
            auto* self = static_cast<Collected*>(context);
            std::lock_guard lock(self->mutex);
            self->lines.emplace_back(level, line);
        },
        &collected);
    setenv("JOV_CAMERA", "webcam", 1);  // no camera setting: said once, from the camera layer
    jov::testing::RecordingWindow window;
    // "webcam" is not a setting the camera layer accepts, so init fails with 0 after logging
    // exactly one warning.
    EXPECT_EQ(VFWInitVideo(window.handle(), 0, 0, 128, 100, 1, 0), 0);
    // The handler is cleared before `collected` leaves scope, so the library keeps no pointer to a
    // destroyed object.
    WvVideo_SetLogHandler(nullptr, nullptr);
    unsetenv("JOV_CAMERA");
    std::lock_guard lock(collected.mutex);
    ASSERT_EQ(collected.lines.size(), 1u);
    EXPECT_EQ(collected.lines[0].first, WVVIDEO_LOG_WARNING);
    EXPECT_EQ(collected.lines[0].second,
              "camera: JOV_CAMERA=\"webcam\" is not a camera setting; no camera");
}

// "none" makes init fail; "synthetic" makes it succeed and draw the test pattern until unload.
TEST(WvvideoExports, CaptureFollowsTheCameraSetting) {
    setenv("JOV_CAMERA", "none", 1);
    jov::testing::RecordingWindow window;
    EXPECT_EQ(VFWInitVideo(window.handle(), 13, 45, 128, 100, 1, 0), 0);

    setenv("JOV_CAMERA", "synthetic", 1);
    ASSERT_EQ(VFWInitVideo(window.handle(), 13, 45, 128, 100, 1, 0), 1);
    // Waits up to 20 s for at least three draws of the preview.
    ASSERT_TRUE(window.waitFor([](const auto& w) { return w.drawCount() >= 3; }, 20s));
    const auto draw = window.draws().back();
    EXPECT_EQ(draw.pictureWidth, 176);  // size code 1
    EXPECT_EQ(draw.pictureHeight, 144);
    // has_value only when the pixels carry the synthetic camera's test pattern.
    EXPECT_TRUE(jov::camera::readTestPattern(draw.pixels, 176, 144).has_value());
    VFWHide(1);
    VFWUnloadVideo();
    // The count is taken after unload, and an unchanged count 100 ms later shows that drawing has
    // stopped.
    const size_t after = window.drawCount();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(window.drawCount(), after);
    unsetenv("JOV_CAMERA");
}

// DSInitVideo's last argument picks the camera by index; the one synthetic camera is at 0, so
// index 1 fails with 0.
TEST(WvvideoExports, SecondFrontEndTakesTheCameraAtItsIndex) {
    setenv("JOV_CAMERA", "synthetic", 1);  // one camera, index 0
    jov::testing::RecordingWindow window, view;
    EXPECT_EQ(DSInitVideo(window.handle(), 13, 45, 128, 100, 4, 1), 0);
    ASSERT_EQ(DSInitVideo(window.handle(), 13, 45, 128, 100, 4, 0), 1);
    DSShowViewWindow(view.handle(), 0, 0, 64, 50, 1);
    // The view window's draws show that capture is running; the picture checked is the main
    // window's last draw.
    ASSERT_TRUE(view.waitFor([](const auto& w) { return w.drawCount() >= 3; }, 20s));
    const auto draw = window.draws().back();
    EXPECT_EQ(draw.pictureWidth, 352);  // size code 4
    EXPECT_EQ(draw.pictureHeight, 288);
    // The picture is 352x288, but it is drawn into the 128x100 rectangle at (13, 45) that was
    // given at init.
    EXPECT_EQ((std::array{draw.x, draw.y, draw.width, draw.height}),
              (std::array{13, 45, 128, 100}));
    EXPECT_TRUE(jov::camera::readTestPattern(draw.pixels, 352, 288).has_value());
    DSUnloadVideo();
    const size_t after = window.drawCount();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(window.drawCount(), after);
    unsetenv("JOV_CAMERA");
}

}  // namespace
