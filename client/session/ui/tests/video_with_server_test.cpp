// jov with the synthetic camera in a meeting with headless members that have cameras too, all
// against the real server: its own preview in pane 0, each member's picture in the pane of his
// slot (frames counting up, close to what his camera took), a late member getting pictures,
// enlarging and resetting a pane, a member leaving and freeing his pane, the members getting
// jov's own pictures, and jov hearing the host. Screenshots of a four-member meeting with live
// pictures and with an enlarged pane.
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "client/headless/tests/e2e/meeting_world.h"
#include "client/session/ui/client_app.h"
#include "client/session/ui/testing/test_app_settings.h"
#include "client/session/ui/testing/with_server.h"
#include "client/workspace/ui/tests/window_core.h"
#include "platform/audio/wav_format.h"
#include "platform/testing/qt/pattern_reading.h"
#include "platform/testing/qt/widget_screenshot.h"
#include "platform/text/fields.h"

namespace jov::client {
namespace {

using headless::testing::HeadlessProcess;
using headless::testing::MeetingWorld;
namespace fs = std::filesystem;

constexpr const char* kCamera = "synthetic:176x144@10";

// What a pane shows: the stamp the picture carries and how close it is to the camera's frame.
std::optional<jov::testing::PatternReading> readPane(const CConferenceWnd& window,
                                                     const VideoRect& place) {
    const auto picture = window.pictureAt(place);
    return picture ? jov::testing::readPattern(*picture) : std::nullopt;
}

// Waits until the pane at `place` has shown two pictures of the pattern, the second a later
// frame, and returns the second.
std::optional<jov::testing::PatternReading> watchPane(const CConferenceWnd& window,
                                                      const VideoRect& place) {
    std::optional<jov::testing::PatternReading> first, later;
    (void)QTest::qWaitFor(
        [&] {
            const auto now = readPane(window, place);
            if (!now) return false;
            if (!first) first = now;
            if (now->stamp.frameNumber > first->stamp.frameNumber) later = now;
            return later.has_value();
        },
        30000);
    return later;
}

// The pane of the member `id` in jov's window, once he is wired.
std::optional<VideoRect> paneOf(CClientApp& app, const std::string& id) {
    for (const MeetingMember& m : app.session().core().tables().members) {
        if (m.wired && text::trimSpaces(m.id) == id) return smallVideoWindow(m.slot + 1);
    }
    return std::nullopt;
}

// The number (0 to 7) of the small pane at `place`.
int paneNumber(const VideoRect& place) {
    for (int window = 0; window < 8; ++window) {
        if (smallVideoWindow(window) == place) return window;
    }
    return -1;
}

// Samples louder than quiet background, from `from` on.
size_t loudSamples(std::span<const int16_t> samples, size_t from = 0) {
    size_t loud = 0;
    for (size_t i = from; i < samples.size(); ++i) loud += std::abs(samples[i]) > 1000 ? 1 : 0;
    return loud;
}

// What a WAV file being written holds so far (its header is kept whole at every write).
std::vector<int16_t> samplesSoFar(const fs::path& path) {
    std::string error;
    const auto wav = audio::readWavFile(path.string(), error);
    return wav ? wav->samples : std::vector<int16_t>{};
}

// Waits for a headless member's line without stopping jov's event loop.
bool printedLater(HeadlessProcess& member, const std::string& prefix, size_t from) {
    return QTest::qWaitFor([&] { return member.printed(prefix, from); }, 30000);
}

class JovVideo : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path root = folder_.path().toStdString();
        hostHeard_ = root / "host_heard.wav";
        host_ = &world_.start("10001", {"--create", "周会", "--applications", "accept", "--camera",
                                        kCamera, "--record", hostHeard_.string()});
        // jov's microphone speaks for 40 seconds from its start.
        std::string error;
        const auto voice = audio::readWavFile(JOV_HUMAN_VOICE, error);
        ASSERT_TRUE(voice) << error;
        std::vector<int16_t> long_voice;
        while (long_voice.size() < 40 * 8000) {
            long_voice.insert(long_voice.end(), voice->samples.begin(), voice->samples.end());
        }
        const fs::path spoken = root / "spoken.wav";
        ASSERT_TRUE(audio::writeWavFile(spoken.string(), voice->format, long_voice, error));
        settings_ = testing::testAppSettings(root, world_.server().tcpPort(),
                                             world_.server().udpPort(), 0.1);
        heard_ = root / "heard.wav";
        qputenv("JOV_CAMERA", kCamera);
        qputenv("JOV_AUDIO_OUTPUT", ("wav:" + heard_.string()).c_str());
        qputenv("JOV_AUDIO_INPUT", ("wav:" + spoken.string()).c_str());
        app_.emplace(settings_);
        app_->prompts().setAnswerer([this](const ShownPrompt& prompt) {
            prompts_.push_back(prompt.text);
            return prompt.buttons == PromptButtons::YesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
        });
    }
    void TearDown() override {
        if (app_ && !app_->ended()) {
            testing::click(window(), testing::centreOf(window(), 33));
            (void)QTest::qWaitFor([&] { return app_->ended(); }, 30000);
        }
        qputenv("JOV_CAMERA", "none");
        qputenv("JOV_AUDIO_OUTPUT", "null");
        qputenv("JOV_AUDIO_INPUT", "null");
    }
    CConferenceWnd& window() { return app_->conferenceWindow(); }

    MeetingWorld world_;
    HeadlessProcess* host_ = nullptr;
    QTemporaryDir folder_;
    ClientAppSettings settings_;
    fs::path heard_, hostHeard_;
    std::optional<CClientApp> app_;
    std::vector<QString> prompts_;
};

TEST_F(JovVideo, MembersSeeAndHearEachOtherInThePanesOfTheirSlots) {
    ASSERT_TRUE(app_->InitInstance());
    testing::pressLogin(*app_, QStringLiteral("10003"), QStringLiteral("demo"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().isVisible(); }, 30000));
    EXPECT_TRUE(prompts_.empty()) << prompts_.front().toStdString();  // a camera: no complaint

    // The own camera in pane 0.
    const auto preview = watchPane(window(), kPreviewRect);
    ASSERT_TRUE(preview) << "no preview";
    EXPECT_GE(preview->psnr, 30.0);

    // Apply to 张伟's meeting; he lets jov in and shows in the pane of his slot.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().buttonEnabled(23); }, 30000));
    testing::click(window(), testing::centreOf(window(), 17));
    window().roomList().selectAndShow(0);
    const size_t hostFrom = host_->mark();
    testing::click(window(), testing::centreOf(window(), 23));
    std::optional<VideoRect> hostPane;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (hostPane = paneOf(*app_, "10001")).has_value(); }, 30000))
        << host_->transcript();
    const auto hostPicture = watchPane(window(), *hostPane);
    ASSERT_TRUE(hostPicture) << host_->transcript();
    EXPECT_GE(hostPicture->psnr, 30.0);
    EXPECT_TRUE(printedLater(*host_, "video first picture 10003", hostFrom)) << host_->transcript();

    // 张伟 hears jov's microphone until its button mutes it.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return loudSamples(samplesSoFar(hostHeard_)) > 4000; }, 30000))
        << "张伟 heard nothing of jov";
    testing::click(window(), testing::centreOf(window(), 31));
    QTest::qWait(1000);  // what was under way plays out
    const size_t mutedFrom = samplesSoFar(hostHeard_).size();
    QTest::qWait(3000);
    const auto afterMute = samplesSoFar(hostHeard_);
    EXPECT_GT(afterMute.size(), mutedFrom + 8000);
    EXPECT_EQ(loudSamples(afterMute, mutedFrom), 0u) << "muted, jov was still heard";
    testing::click(window(), testing::centreOf(window(), 31));

    // Two more members join late: everyone's picture reaches jov.
    HeadlessProcess& wang = world_.start("10002", {"--apply", "10001", "--camera", kCamera});
    HeadlessProcess& liu = world_.start("10004", {"--apply", "10001", "--camera", kCamera});
    std::optional<VideoRect> wangPane, liuPane;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            wangPane = paneOf(*app_, "10002");
            liuPane = paneOf(*app_, "10004");
            return wangPane && liuPane;
        },
        30000))
        << wang.transcript() << liu.transcript();
    for (const auto& [who, pane] : {std::pair{"王芳", *wangPane}, std::pair{"刘洋", *liuPane}}) {
        const auto picture = watchPane(window(), pane);
        ASSERT_TRUE(picture) << who;
        EXPECT_GE(picture->psnr, 30.0) << who;
    }
    EXPECT_TRUE(printedLater(wang, "video first picture 10003", 0)) << wang.transcript();
    testing::settle();
    jov::testing::saveScreenshot(window(), QStringLiteral("conference_window_four_members"));

    // 王芳's pane enlarged into the left place, then back.
    const int wangWindow = paneNumber(*wangPane);
    int choice = static_cast<int>(PaneCommand::Enlarge);
    window().setMenuRunner([&](jovmenu::JMenu&, const QPoint&) { return choice; });
    testing::click(window(), testing::centreOf(window(), wangWindow));
    ASSERT_TRUE(watchPane(window(), kLeftLargePane)) << "nothing in the enlarged pane";
    testing::settle();
    jov::testing::saveScreenshot(window(), QStringLiteral("conference_window_enlarged"));
    choice = static_cast<int>(PaneCommand::Reset);
    testing::click(window(), testing::centreOf(window(), wangWindow));
    ASSERT_TRUE(watchPane(window(), *wangPane)) << "nothing back in the small pane";

    // 刘洋 leaves: his pane and its label are empty again.
    liu.send("leave");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !paneOf(*app_, "10004") && !window().pictureAt(*liuPane); }, 30000));
    EXPECT_TRUE(window().videoLabel(paneNumber(*liuPane)).empty());

    // 张伟 speaks: jov's speaker plays it.
    std::string error;
    const auto voice = audio::readWavFile(JOV_HUMAN_VOICE, error);
    ASSERT_TRUE(voice) << error;
    const size_t before = host_->mark();
    host_->send(std::string("speak ") + JOV_HUMAN_VOICE);
    ASSERT_TRUE(printedLater(*host_, "spoken", before)) << host_->transcript();
    QTest::qWait(1500);  // the speaker writes in real time: the tail of the voice
    app_->engines().closeDevices();
    const auto heard = audio::readWavFile(heard_.string(), error);
    ASSERT_TRUE(heard) << error;
    EXPECT_GT(loudSamples(heard->samples), voice->samples.size() / 20)
        << "jov heard nothing of the host";
}

}  // namespace
}  // namespace jov::client
