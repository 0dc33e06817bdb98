// The recorder library through its exports, as the engine and the client drive it: frames from
// two threads at once, nothing without OpenLocalRecord, the cap, members left out, bad
// arguments, and a recording process killed midway.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "pattern_frames.h"
#include "recorded_file.h"
#include "wvrecord.h"

namespace {

using namespace std::chrono_literals;
using namespace jov::wvrecord::testing;

// An arbitrary member key used by the remote-video tests.
constexpr uint32_t kMember = 10007;

// The pattern number sent.
uint32_t sendLocal(PatternEncoder& encoder) {
    const auto frame = encoder.next();
    // Every frame goes with the encoder's 40-byte format header.
    AddLocalVideo(encoder.format().data(), frame.data.data(),
                  static_cast<uint32_t>(frame.data.size()));
    return frame.number;
}

void sendRemote(PatternEncoder& encoder, uint32_t key) {
    const auto frame = encoder.next();
    AddRemoteVideo(encoder.format().data(), frame.data.data(),
                   static_cast<uint32_t>(frame.data.size()), key);
}

WvRecordOptions quickStart() {
    WvRecordOptions options{};
    // A 300 ms gathering time lets the first part begin early in a short test; the other options
    // keep their zero values.
    options.gatherMs = 300;
    return options;
}

TEST(Recorder, TwoMembersFromTheirOwnThreadsAtOnce) {
    TemporaryFolder folder;
    const auto options = quickStart();
    ASSERT_EQ(OpenLocalRecord(folder.path().c_str(), &options), 1);
    constexpr int kFrames = 30;
    auto member = [](bool local) {
        PatternEncoder encoder(local ? 176 : 320, local ? 144 : 240);
        for (int i = 0; i < kFrames; ++i) {
            if (local) {
                sendLocal(encoder);
            } else {
                sendRemote(encoder, kMember);
            }
            std::this_thread::sleep_for(40ms);
        }
    };
    // Each thread calls the exports on its own. The first frame from each encoder is a key frame,
    // and both arrive within the gathering time, so one file holds both tracks.
    std::thread capture(member, true);
    std::thread receive(member, false);
    capture.join();
    receive.join();
    WvRecordSummary summary{};
    ASSERT_EQ(CloseLocalRecord(&summary), 1);
    EXPECT_EQ(summary.files, 1u);
    EXPECT_EQ(summary.stopReason, WVRECORD_RUNNING);
    // Each frame sent must be either written or dropped at the queue; none may be skipped.
    EXPECT_EQ(summary.framesWritten + summary.framesDropped, 2u * kFrames);

    const auto files = recordingFiles(folder.path());
    ASSERT_EQ(files.size(), 1u);
    // The file name begins with the stem made from the current time.
    EXPECT_TRUE(files[0].filename().string().starts_with("会议 20"));
    const auto tracks = readRecording(files[0]);
    ASSERT_TRUE(tracks.has_value());
    ASSERT_EQ(tracks->size(), 2u);
    for (const auto& track : *tracks) {
        SCOPED_TRACE(track.width);
        EXPECT_TRUE(track.width == 176 || track.width == 320);
        // Up to a tenth of the frames may be lost to queue drops.
        EXPECT_NEAR(static_cast<double>(track.numbers.size()), kFrames, kFrames * 0.1);
        for (size_t i = 1; i < track.numbers.size(); ++i) {
            // Pictures must come out in the order sent, so pattern numbers strictly rise.
            EXPECT_GT(track.numbers[i], track.numbers[i - 1]) << "picture " << i;
        }
        // Times follow the steady clock: 29 gaps of at least 40 ms.
        EXPECT_GE(track.timesMs.back() - track.timesMs.front(), 29 * 40);
    }
}

TEST(Recorder, NothingIsWrittenUnlessARecordingIsOpen) {
    TemporaryFolder folder;
    PatternEncoder encoder(176, 144);
    // Frames sent with no recording open are ignored. Closing without one returns 0 and makes no
    // file.
    for (int i = 0; i < 20; ++i) sendLocal(encoder);
    EXPECT_EQ(CloseLocalRecord(nullptr), 0);
    EXPECT_TRUE(recordingFiles(folder.path()).empty());

    const auto options = quickStart();
    ASSERT_EQ(OpenLocalRecord(folder.path().c_str(), &options), 1);
    // A second open is refused while a recording runs.
    EXPECT_EQ(OpenLocalRecord(folder.path().c_str(), &options), 0);  // one at a time
    PatternEncoder recorded(176, 144);
    for (int i = 0; i < 10; ++i) sendLocal(recorded);
    ASSERT_EQ(CloseLocalRecord(nullptr), 1);
    const auto files = recordingFiles(folder.path());
    ASSERT_EQ(files.size(), 1u);
    const auto size = std::filesystem::file_size(files[0]);
    // Frames sent after close leave the file unchanged and make no new file.
    for (int i = 0; i < 20; ++i) sendLocal(recorded);
    EXPECT_EQ(std::filesystem::file_size(files[0]), size);
    EXPECT_EQ(recordingFiles(folder.path()).size(), 1u);
}

TEST(Recorder, UnusableFoldersAndBadArgumentsAreRefused) {
    TemporaryFolder folder;
    const auto file = folder.path() / "a file";
    std::ofstream(file) << "x";
    // A null or empty path, a path that is a regular file, and a path below a file are all
    // refused.
    EXPECT_EQ(OpenLocalRecord(nullptr, nullptr), 0);
    EXPECT_EQ(OpenLocalRecord("", nullptr), 0);
    EXPECT_EQ(OpenLocalRecord(file.c_str(), nullptr), 0);
    EXPECT_EQ(OpenLocalRecord((file / "below").c_str(), nullptr), 0);

    // A folder that is missing is made.
    const auto nested = folder.path() / "meetlog" / "inner";
    const auto options = quickStart();
    ASSERT_EQ(OpenLocalRecord(nested.c_str(), &options), 1);
    PatternEncoder encoder(176, 144);
    const std::vector<uint8_t> huge((2 << 20), 0);
    // Null data with a length, the 2 MiB frame, zero lengths and audio with bad pointers must not
    // count as written: only the five real frames below are.
    AddLocalVideo(encoder.format().data(), nullptr, 100);
    AddLocalVideo(encoder.format().data(), huge.data(), static_cast<uint32_t>(huge.size()));
    AddRemoteVideo(nullptr, huge.data(), 0, kMember);
    AddLocalAudio(nullptr, huge.data(), 100);
    AddRemoteAudio(nullptr, nullptr, 0, kMember);
    for (int i = 0; i < 5; ++i) sendLocal(encoder);
    WvRecordSummary summary{};
    ASSERT_EQ(CloseLocalRecord(&summary), 1);
    EXPECT_EQ(summary.framesWritten, 5u);
    ASSERT_EQ(recordingFiles(nested).size(), 1u);
}

TEST(Recorder, AMemberLeftOutIsNotRecorded) {
    TemporaryFolder folder;
    // The member is excluded before the recording opens, and the exclusion still applies during
    // it.
    CloseRemoteRecord(kMember + 1);
    const auto options = quickStart();
    ASSERT_EQ(OpenLocalRecord(folder.path().c_str(), &options), 1);
    PatternEncoder in(176, 144), out(176, 144);
    for (int i = 0; i < 10; ++i) {
        sendRemote(in, kMember);
        sendRemote(out, kMember + 1);
    }
    ASSERT_EQ(CloseLocalRecord(nullptr), 1);
    // This lets the member back in. The exclusion belongs to the process-wide recorder and would
    // otherwise carry into later tests.
    EXPECT_EQ(OpenRemoteRecord(kMember + 1), 1);
    const auto tracks = readRecording(recordingFiles(folder.path()).at(0));
    ASSERT_TRUE(tracks.has_value());
    EXPECT_EQ(tracks->size(), 1u);
}

// These are atomic because the stop handler may set them while the test thread polls them in its
// loop.
std::atomic<int> stops{0};
std::atomic<int> stopReason{-1};

TEST(Recorder, AtTheCapTheRecordingEndsAndSaysSo) {
    TemporaryFolder folder;
    WvRecordOptions options = quickStart();
    options.maxFileBytes = 256 << 10;
    options.onStopped = [](void*, int reason) {
        ++stops;
        stopReason = reason;
    };
    ASSERT_EQ(OpenLocalRecord(folder.path().c_str(), &options), 1);
    // Large frames with frequent key frames reach the small cap quickly. The loop gives up after
    // 60 s.
    PatternEncoder encoder(352, 288, 5);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (stops == 0 && std::chrono::steady_clock::now() < deadline) {
        sendLocal(encoder);
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(stops, 1);
    EXPECT_EQ(stopReason, WVRECORD_STOPPED_SIZE_LIMIT);
    // Frames sent after the stop neither restart the recording nor call the handler again.
    for (int i = 0; i < 10; ++i) sendLocal(encoder);
    WvRecordSummary summary{};
    ASSERT_EQ(CloseLocalRecord(&summary), 1);
    EXPECT_EQ(summary.stopReason, WVRECORD_STOPPED_SIZE_LIMIT);
    EXPECT_EQ(stops, 1);
    const auto files = recordingFiles(folder.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_LE(std::filesystem::file_size(files[0]), options.maxFileBytes);
}

// A child records its camera at 15 frames a second, telling the parent each frame's number,
// until the parent kills it; what is on disk must open and hold all but the last moments.
TEST(Recorder, AKilledRecordingLeavesAFileThatOpens) {
    TemporaryFolder folder;
    int numbers[2];
    // The pipe carries each sent frame number from the child to the parent.
    ASSERT_EQ(::pipe(numbers), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child records until it is killed. On failure, _exit ends it without running the exit
    // handlers it inherited through fork.
    if (child == 0) {
        ::close(numbers[0]);
        const auto options = quickStart();
        if (OpenLocalRecord(folder.path().c_str(), &options) != 1) ::_exit(2);
        PatternEncoder encoder(320, 240);
        while (true) {
            const uint32_t sent = sendLocal(encoder);
            // A failed write, as when the parent has closed its end, ends the child.
            if (::write(numbers[1], &sent, sizeof sent) != sizeof sent) ::_exit(3);
            std::this_thread::sleep_for(66ms);
        }
    }
    ::close(numbers[1]);
    uint32_t sent = 0;
    // The parent reads until the last number sent reaches 45, about three seconds at 66 ms a
    // frame, or until the pipe ends.
    while (sent < 45 && ::read(numbers[0], &sent, sizeof sent) == sizeof sent) {
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(numbers[0]);
    // The child must have been killed by the signal, not have exited by itself.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;

    const auto files = recordingFiles(folder.path());
    ASSERT_EQ(files.size(), 1u);
    const auto tracks = readRecording(files[0]);
    ASSERT_TRUE(tracks.has_value());
    ASSERT_EQ(tracks->size(), 1u);
    size_t showing = 0;
    // Pictures whose pattern cannot be read are 0 and are not counted.
    for (uint32_t number : (*tracks)[0].numbers) showing += number != 0;
    // Lost: the gathering time and about the last second, a little more on a loaded machine.
    EXPECT_GE(showing, sent / 2) << "of " << sent << " frames sent";
    // The readable pictures must come first and be consecutive, each one more than the one before.
    for (size_t i = 1; i < showing; ++i) {
        EXPECT_EQ((*tracks)[0].numbers[i], (*tracks)[0].numbers[i - 1] + 1) << "picture " << i;
    }
    ::testing::Test::RecordProperty("frames_kept", std::to_string(showing));
    ::testing::Test::RecordProperty("frames_sent", std::to_string(sent));
}

}  // namespace
