// jov records a meeting: with the recording setting on in the window's bottom strip, jov joins
// a headless host's meeting over the real server; while the meeting's video runs, the window
// shows "● 录制中", and when jov leaves, the meeting-log folder holds a Matroska file with one
// track per member, each decoding to the member's camera pictures in order.
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "client/headless/tests/e2e/meeting_world.h"
#include "client/session/ui/client_app.h"
#include "client/session/ui/testing/test_app_settings.h"
#include "client/session/ui/testing/with_server.h"
#include "client/workspace/ui/tests/window_core.h"
#include "platform/text/fields.h"
#include "recorded_file.h"

namespace jov::client {
namespace {

using headless::testing::MeetingWorld;
namespace fs = std::filesystem;

constexpr const char* kCamera = "synthetic:176x144@10";

// Whether the pane of member `id` in jov's window shows a picture yet.
bool showsPictureOf(CClientApp& app, const std::string& id) {
    for (const MeetingMember& m : app.session().core().tables().members) {
        if (m.wired && text::trimSpaces(m.id) == id) {
            return app.conferenceWindow().pictureAt(smallVideoWindow(m.slot + 1)).has_value();
        }
    }
    return false;
}

TEST(JovRecording, AMeetingIsRecordedOneTrackPerMemberIntoTheMeetingLogFolder) {
    MeetingWorld world;
    world.start("10001", {"--create", "周会", "--applications", "accept", "--camera", kCamera});
    QTemporaryDir folder;
    const ClientAppSettings settings = testing::testAppSettings(
        folder.path().toStdString(), world.server().tcpPort(), world.server().udpPort(), 0.1);
    qputenv("JOV_CAMERA", kCamera);
    std::optional<CClientApp> app(std::in_place, settings);
    app->prompts().setAnswerer([](const ShownPrompt& prompt) {
        return prompt.buttons == PromptButtons::YesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
    });
    ASSERT_TRUE(app->InitInstance());
    testing::pressLogin(*app, QStringLiteral("10003"), QStringLiteral("demo"));
    CConferenceWnd& window = app->conferenceWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 30000));

    // The setting before the meeting: nothing is recorded yet.
    RecordingStrip& strip = window.recordingStrip();
    testing::click(strip.setting(), QPoint(8, strip.setting().height() / 2));
    EXPECT_TRUE(app->localSettings().recordMeetings());
    EXPECT_FALSE(strip.indicator().isVisible());

    // Join the host's meeting: the recording begins with the meeting's video.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.buttonEnabled(23); }, 30000));
    testing::click(window, testing::centreOf(window, 17));
    window.roomList().selectAndShow(0);
    testing::click(window, testing::centreOf(window, 23));
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip.indicator().isVisible(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsPictureOf(*app, "10001"); }, 30000));
    QTest::qWait(8000);  // past the recorder's gathering time, with both members' pictures

    // Leaving the meeting ends the recording; the setting stays for the next meeting.
    testing::click(window, testing::centreOf(window, 24));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !strip.indicator().isVisible(); }, 30000));
    EXPECT_TRUE(strip.setting().isChecked());

    const auto files = wvrecord::testing::recordingFiles(settings.paths.meetingLogDirectory());
    ASSERT_FALSE(files.empty());
    EXPECT_TRUE(files.front().filename().string().starts_with("会议 "));
    const auto tracks = wvrecord::testing::readRecording(files.back());
    ASSERT_TRUE(tracks.has_value());
    ASSERT_EQ(tracks->size(), 2u) << "the own picture and the host's";
    for (const auto& track : *tracks) {
        EXPECT_EQ(track.width, 176);
        ASSERT_GE(track.numbers.size(), 10u);
        for (size_t i = 1; i < track.numbers.size(); ++i) {
            ASSERT_NE(track.numbers[i], 0u) << "picture " << i;
            ASSERT_GT(track.numbers[i], track.numbers[i - 1]) << "picture " << i;
        }
    }

    testing::click(window, testing::centreOf(window, 33));
    (void)QTest::qWaitFor([&] { return app->ended(); }, 30000);
    app.reset();
    qputenv("JOV_CAMERA", "none");
}

}  // namespace
}  // namespace jov::client
