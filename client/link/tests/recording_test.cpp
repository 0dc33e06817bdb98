// Recording from the client's side: the recorder bound from its library receives the frames of
// the video engine bound beside it (the loader hands both the same copy), and the switch that
// begins and ends the meeting's recording from the user's setting and the meeting's media.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "client/link/recorder_binding.h"
#include "client/link/recording_switch.h"
#include "client/link/tests/udp_peer.h"
#include "client/link/video_engine_binding.h"
#include "recorded_file.h"

namespace jov::client::link {
namespace {

using namespace std::chrono_literals;
using testing::loopbackAddress;
using testing::UdpPeer;
using wvrecord::testing::readRecording;
using wvrecord::testing::recordingFiles;
using wvrecord::testing::TemporaryFolder;

// The variable is set before the engines are bound and cleared only after the capture is unloaded,
// so the whole run sees it.
TEST(RecorderBinding, TheEnginesFramesGoIntoTheRecordingTheClientOpens) {
    ::setenv("JOV_CAMERA", "synthetic", 1);
    std::vector<std::string> problems;
    const auto report = [&](const std::string& problem) { problems.push_back(problem); };
    const auto recorder = bindRecorder(report);
    const auto video = bindVideoEngine(report);
    // The streamed message is built only when the assertion fails, so front() is read only when
    // `problems` holds an entry.
    ASSERT_TRUE(problems.empty()) << problems.front();

    TemporaryFolder folder;
    ASSERT_TRUE(recorder->openLocalRecord(folder.path().string(), nullptr));
    // A second open while a recording is open is expected to be refused.
    EXPECT_FALSE(recorder->openLocalRecord(folder.path().string(), nullptr));
    UdpPeer socket, member;
    // Key 7, the descriptor of the test's own socket, the loopback address and the member's port,
    // drawn at (13, 45) and shown.
    ASSERT_TRUE(video->addEndpoint(7, static_cast<uint32_t>(socket.fd()),
                                   static_cast<int32_t>(loopbackAddress()), member.port(), nullptr,
                                   {13, 45, 128, 100}, true));
    // Size code 1 is 176x144.
    ASSERT_TRUE(video->initCapture(nullptr, {13, 45, 128, 100}, 1));
    video->setBaseFrames(15);
    video->startTransmission(10001);
    // At 15 frames per second, the member must receive at least 10 datagrams within the 2 seconds.
    EXPECT_GE(member.countDuring(2s), 10);
    video->stopTransmission();
    // The recording is closed before the endpoints are released and the capture is unloaded.
    recorder->closeLocalRecord();
    video->releaseAll();
    video->unloadCapture();
    ::unsetenv("JOV_CAMERA");

    const auto files = recordingFiles(folder.path());
    ASSERT_EQ(files.size(), 1u);
    const auto tracks = readRecording(files[0]);
    ASSERT_TRUE(tracks.has_value());
    ASSERT_EQ(tracks->size(), 1u);  // the own picture
    const auto& numbers = (*tracks)[0].numbers;
    EXPECT_GE(numbers.size(), 10u);
    // Frame numbers in the recording must rise strictly, with no repeats and no going back.
    for (size_t i = 1; i < numbers.size(); ++i) EXPECT_GT(numbers[i], numbers[i - 1]);
}

TEST(RecorderBinding, WithoutItsLibraryNothingIsRecorded) {
    std::vector<std::string> problems;
    // A library name that cannot be bound yields exactly one reported problem and a recorder whose
    // every open fails.
    const auto recorder = bindRecorder(
        [&](const std::string& problem) { problems.push_back(problem); }, "libno-recorder.so");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("recording off"), std::string::npos);
    EXPECT_FALSE(recorder->openLocalRecord("/tmp", nullptr));
}

// Says what it was asked, refuses an open when told to, and reports a stop on request.
class ScriptedRecorder final : public Recorder {
  public:
    // The handler is kept so that stopByItself can report a stop later. The result is whatever
    // `opens` is set to.
    bool openLocalRecord(const std::string& folder, StopHandler stopped) override {
        calls.push_back("open " + folder);
        stopped_ = std::move(stopped);
        return opens;
    }
    void closeLocalRecord() override { calls.push_back("close"); }
    bool openRemoteRecord(uint32_t) override { return true; }
    void closeRemoteRecord(uint32_t) override {}
    void stopByItself() { stopped_(1); }

    bool opens = true;
    std::vector<std::string> calls;

  private:
    StopHandler stopped_;
};

TEST(RecordingSwitch, RecordsWhileTheSettingIsOnAndTheMeetingsMediaRun) {
    enum Step { wantOn, wantOff, mediaOn, mediaOff };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> calls;
        bool recording;
    };
    // A recording opens only while the setting is on and the meeting's media run. Each change of
    // either input can open or close it. Repeating an input that is already in force makes no
    // call, as the "on twice" case shows.
    const Case cases[] = {
        {"setting alone", {wantOn}, {}, false},
        {"media alone", {mediaOn}, {}, false},
        {"setting, then media", {wantOn, mediaOn}, {"open /m"}, true},
        {"turned on during the meeting", {mediaOn, wantOn}, {"open /m"}, true},
        {"turned off during the meeting", {mediaOn, wantOn, wantOff}, {"open /m", "close"}, false},
        {"meeting ends", {wantOn, mediaOn, mediaOff}, {"open /m", "close"}, false},
        {"next meeting",
         {wantOn, mediaOn, mediaOff, mediaOn},
         {"open /m", "close", "open /m"},
         true},
        {"on twice", {wantOn, mediaOn, wantOn}, {"open /m"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRecorder recorder;
        std::vector<bool> shown;
        // The posting function runs the task at once, so every effect is visible right after each
        // step.
        RecordingSwitch recording(
            recorder, "/m", [](std::function<void()> f) { f(); },
            [&](bool on) { shown.push_back(on); });
        for (const Step step : c.steps) {
            if (step == wantOn || step == wantOff) recording.setWanted(step == wantOn);
            if (step == mediaOn || step == mediaOff) recording.setMeetingMedia(step == mediaOn);
        }
        EXPECT_EQ(recorder.calls, c.calls);
        EXPECT_EQ(recording.recording(), c.recording);
        // The window is told once per open or close, never for a step that changes nothing.
        EXPECT_EQ(shown.size(), c.calls.size());  // the window follows every change
    }
}

TEST(RecordingSwitch, ARefusedOpenOrAStopByItselfLeavesItOff) {
    ScriptedRecorder recorder;
    recorder.opens = false;
    std::vector<bool> shown;
    std::vector<std::function<void()>> posted;
    // Posted tasks are queued instead of run, which keeps the stop report pending until the test
    // runs it.
    RecordingSwitch recording(
        recorder, "/m", [&](std::function<void()> f) { posted.push_back(std::move(f)); },
        [&](bool on) { shown.push_back(on); });
    recording.setMeetingMedia(true);
    recording.setWanted(true);
    EXPECT_FALSE(recording.recording());
    // A refused open leaves recording off and tells the window nothing.
    EXPECT_TRUE(shown.empty());

    recorder.opens = true;
    recording.setWanted(true);
    ASSERT_TRUE(recording.recording());
    // The recorder's stop handler only posts a task, so state stays as it was until posted[0]
    // runs.
    recorder.stopByItself();
    EXPECT_TRUE(recording.recording());  // not before the window's thread takes it up
    ASSERT_EQ(posted.size(), 1u);
    // Running the posted task turns recording off, clears the setting and closes the recorder. The
    // window then sees false after the earlier true.
    posted[0]();
    EXPECT_FALSE(recording.recording());
    EXPECT_FALSE(recording.wanted());
    EXPECT_EQ(shown, (std::vector<bool>{true, false}));
    EXPECT_EQ(recorder.calls.back(), "close");
}

}  // namespace
}  // namespace jov::client::link
