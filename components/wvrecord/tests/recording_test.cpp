// A recording's tracks and parts, driven frame by frame with chosen times (no threads, no
// clock), written to real files and read back with libavformat and libavcodec.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "pattern_frames.h"
#include "recorded_file.h"
#include "recording.h"

namespace {

using namespace jov::wvrecord;
using namespace jov::wvrecord::testing;

// A member's source id; 10007 % 7 is 4, so run sends this member's frames 4 ms after each step
// time.
constexpr SourceId kMember = 10007;
// About 15 frames per second. The expectations below multiply by it: the 60th frame goes at 59 ×
// 66 = 3894 ms.
constexpr int64_t kStepMs = 66;

// Sources with their encoders; every frame goes to the recording at the given time.
class Meeting {
  public:
    // Keeps a reference, so the Recording must outlive the Meeting.
    explicit Meeting(Recording& recording) : recording_(recording) {}

    // Joining an id that is already present replaces its encoder with a new one. The third test
    // changes the own picture size this way.
    void join(SourceId source, int32_t width, int32_t height, uint32_t keyEvery = 15) {
        encoders_[source] = std::make_unique<PatternEncoder>(width, height, keyEvery);
    }
    // at() throws for a source that has not joined or has already left. The format header is read
    // anew for each frame and handed over with the frame's bytes, the time and the gap flag.
    EncodedFrame send(SourceId source, int64_t ms, bool afterGap = false) {
        auto& encoder = *encoders_.at(source);
        EncodedFrame frame = encoder.next();
        recording_.add({source, readFormatHeader(encoder.format()), frame.data, ms, afterGap});
        return frame;
    }
    // Every source sends `count` frames from `fromMs`, kStepMs apart; the last time sent.
    int64_t run(int count, int64_t fromMs) {
        int64_t ms = fromMs;
        for (int i = 0; i < count; ++i, ms += kStepMs) {
            // Sources go in ascending id order, each shifted by source % 7 ms (0 to 6).
            for (auto& [source, encoder] : encoders_) send(source, ms + source % 7);
        }
        // The increment runs once more after the last round, so this is fromMs + count × kStepMs.
        // For example, run(45, 0) sends at 0 … 2904 ms and returns 2970, the time the next run
        // starts from.
        return ms;
    }
    void leave(SourceId source) { encoders_.erase(source); }

  private:
    Recording& recording_;
    std::map<SourceId, std::unique_ptr<PatternEncoder>> encoders_;
};

// Every decoded picture shows the pattern, the numbers rising one by one.
void expectUnbrokenPictures(const RecordedTrack& track) {
    // An empty track would pass both loops below, so at least one picture is required, and the
    // first packet must be a key frame.
    ASSERT_FALSE(track.numbers.empty());
    EXPECT_TRUE(track.firstPacketKey);
    for (size_t i = 0; i < track.numbers.size(); ++i) {
        ASSERT_NE(track.numbers[i], 0u) << "picture " << i << " shows no pattern";
        if (i > 0) {
            // Consecutive numbers show that no picture was lost or repeated.
            ASSERT_EQ(track.numbers[i], track.numbers[i - 1] + 1) << "picture " << i;
        }
    }
    for (size_t i = 1; i < track.timesMs.size(); ++i) {
        ASSERT_GE(track.timesMs[i], track.timesMs[i - 1]);
    }
}

// 2 << 30 is a 2 GiB cap, far above what these tests write. gatherMs is passed through: 1000 by
// default, 200 or 500 where a test asks.
RecordingSettings settingsIn(const TemporaryFolder& folder, int64_t gatherMs = 1000) {
    return {folder.path(), "会议 test", uint64_t{2} << 30, gatherMs};
}

TEST(Recording, MembersPresentAtTheStartShareOneFile) {
    TemporaryFolder folder;
    RecordingCounts counts;
    {
        Recording recording(settingsIn(folder));
        Meeting meeting(recording);
        meeting.join(kLocalSource, 176, 144);
        meeting.join(kMember, 320, 240);
        meeting.run(60, 0);
        // finish runs before the counts are read. The Recording is destroyed at the closing brace,
        // before the folder is searched for files.
        recording.finish();
        counts = recording.counts();
    }
    EXPECT_EQ(counts.files, 1u);
    EXPECT_EQ(counts.framesWritten, 120u);
    EXPECT_EQ(counts.framesSkipped, 0u);
    const auto files = recordingFiles(folder.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename(), "会议 test.mkv");
    const auto tracks = readRecording(files[0]);
    ASSERT_TRUE(tracks.has_value());
    ASSERT_EQ(tracks->size(), 2u);
    // The member's 320×240 track comes before the own 176×144 one, with the titles in the same
    // order.
    const std::pair<int32_t, int32_t> sizes[] = {{320, 240}, {176, 144}};  // by arrival
    const std::string titles[] = {"成员 10007", "本人"};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto& track = (*tracks)[i];
        EXPECT_EQ(std::pair(track.width, track.height), sizes[i]);
        EXPECT_EQ(track.title, titles[i]);
        EXPECT_EQ(track.packets, 60u);
        ASSERT_EQ(track.numbers.size(), 60u);
        EXPECT_EQ(track.numbers.front(), 1u);
        expectUnbrokenPictures(track);
        // The first frames go at 0 ms plus source % 7, so within 10 ms; the last go at 3894 ms
        // plus that offset.
        EXPECT_LE(track.timesMs.front(), 10);
        EXPECT_NEAR(static_cast<double>(track.timesMs.back()), 59.0 * kStepMs, 10);
    }
}

TEST(Recording, ATrackBeginsAtItsFirstKeyFrameAndHostileFramesAreSkipped) {
    TemporaryFolder folder;
    Recording recording(settingsIn(folder, 200));
    PatternEncoder member(176, 144, 5);
    const auto format = readFormatHeader(member.format());
    const EncodedFrame key = member.next();
    // A second encoder with the same settings yields a delta frame whose key frame the recording
    // never saw.
    PatternEncoder earlier(176, 144, 5);  // the member's stream before the recording began
    earlier.next();
    const EncodedFrame delta = earlier.next();
    struct Case {
        const char* name;
        std::optional<PictureSize> format;
        std::vector<uint8_t> data;
    };
    // Each case must only raise framesSkipped. The check below needs all five counted, and the
    // single track read back shows that none opened a track.
    const Case skipped[] = {
        {"a delta before any key frame", format, delta.data},
        {"a key frame without a format", std::nullopt, key.data},
        {"not H.264", format, {0x12, 0x34, 0x56, 0x78}},
        {"a lone start code", format, {0, 0, 0, 1}},
        {"a sequence set libavformat cannot read",
         format,
         {0, 0, 0, 1, 0x67, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 1, 0x68, 0xFF, 0, 0, 1, 0x65, 0x88}},
    };
    int64_t ms = 0;
    for (const auto& c : skipped) {
        SCOPED_TRACE(c.name);
        recording.add({kMember, c.format, c.data, ms += kStepMs, false});
    }
    EXPECT_EQ(recording.counts().framesSkipped, std::size(skipped));
    // Only now does the member's key frame arrive; it and the ten frames after it make the 11
    // written.
    recording.add({kMember, format, key.data, ms += kStepMs, false});
    for (int i = 0; i < 10; ++i) {
        recording.add({kMember, format, member.next().data, ms += kStepMs, false});
        // The own source sends a short payload with no format header beside each member frame.
        // None of it is written, so the file holds the member's track alone.
        recording.add({kLocalSource, std::nullopt, {0, 0, 1, 0x41, 1}, ms, false});
    }
    recording.finish();
    EXPECT_EQ(recording.counts().framesWritten, 11u);
    const auto files = recordingFiles(folder.path());
    ASSERT_EQ(files.size(), 1u);
    const auto tracks = readRecording(files[0]);
    ASSERT_TRUE(tracks.has_value());
    ASSERT_EQ(tracks->size(), 1u);
    EXPECT_EQ((*tracks)[0].packets, 11u);
    expectUnbrokenPictures((*tracks)[0]);
}

TEST(Recording, ALateMemberAndANewPictureSizeContinueInNewPartsThatDecodeFromTheStart) {
    TemporaryFolder folder;
    {
        Recording recording(settingsIn(folder, 500));
        Meeting meeting(recording);
        meeting.join(kLocalSource, 176, 144, 20);
        // Local frames 1 … 45 go at 0 … 2904 ms, and ms becomes 2970.
        int64_t ms = meeting.run(45, 0);  // file 1 from 0.5 s on, local alone
        meeting.join(kMember, 320, 240);
        ms = meeting.run(30, ms);  // file 2: both, local from its last key frame
        // A new encoder for the own source, so its frames arrive at 352×288 from here on.
        meeting.join(kLocalSource, 352, 288, 20);
        meeting.run(30, ms);  // file 3: the own picture at its new size
        recording.finish();
        EXPECT_EQ(recording.counts().files, 3u);
    }
    const auto files = recordingFiles(folder.path());
    ASSERT_EQ(files.size(), 3u);
    // Later parts add their number to the name; the first part keeps the plain name, as in the
    // first test.
    EXPECT_EQ(files[1].filename(), "会议 test 第2段.mkv");
    EXPECT_EQ(files[2].filename(), "会议 test 第3段.mkv");
    struct Expected {
        std::vector<std::pair<int32_t, int32_t>> sizes;
    };
    const Expected expected[] = {
        {{{176, 144}}},
        {{{176, 144}, {320, 240}}},
        {{{352, 288}, {320, 240}}},
    };
    for (size_t part = 0; part < 3; ++part) {
        SCOPED_TRACE(::testing::Message() << "part " << part + 1);
        const auto tracks = readRecording(files[part]);
        ASSERT_TRUE(tracks.has_value());
        ASSERT_EQ(tracks->size(), expected[part].sizes.size());
        for (size_t t = 0; t < tracks->size(); ++t) {
            SCOPED_TRACE(::testing::Message() << "track " << t);
            const auto& track = (*tracks)[t];
            EXPECT_EQ(std::pair(track.width, track.height), expected[part].sizes[t]);
            expectUnbrokenPictures(track);
            EXPECT_LE(track.timesMs.front(), 1400);  // replayed key frames begin each part
        }
    }
    // The second file begins the own picture at its last key frame (41) before the member came.
    const auto second = readRecording(files[1]);
    // With keyEvery 20 the key frames are 1, 21, 41 and 61, so 41 is the last key before the
    // member joined after frame 45. Frames 41 … 45 are replayed and 46 … 75 follow (45 + 30 = 75).
    EXPECT_EQ((*second)[0].numbers.front(), 41u);
    EXPECT_EQ((*second)[0].numbers.back(), 75u);
}

TEST(Recording, AfterDroppedFramesATrackWaitsForItsNextKeyFrame) {
    TemporaryFolder folder;
    Recording recording(settingsIn(folder, 200));
    Meeting meeting(recording);
    // A key frame every 10: frames 1, 11, 21 and 31.
    meeting.join(kMember, 176, 144, 10);
    int64_t ms = meeting.run(14, 0);
    // run(14, 0) sent frames 1 … 14 and returned 924, so frame 15 goes at 990 ms, marked as coming
    // after a gap.
    meeting.send(kMember, ms += kStepMs, true);  // 15, after a gap: the next key is 21
    // Frames 16 … 30 are sent from 1056 ms. Frames 16 … 20 are deltas after the gap, and 21 is the
    // next key frame.
    ms = meeting.run(15, ms + kStepMs);
    recording.finish();
    EXPECT_EQ(recording.counts().framesSkipped, 6u);  // 15..20
    const auto tracks = readRecording(recordingFiles(folder.path()).at(0));
    ASSERT_TRUE(tracks.has_value());
    const auto& numbers = (*tracks)[0].numbers;
    // 14 frames before the gap, and 21 … 30 after it.
    ASSERT_EQ(numbers.size(), 14u + 10u);
    EXPECT_EQ(numbers[13], 14u);
    EXPECT_EQ(numbers[14], 21u);
    for (uint32_t n : numbers) EXPECT_NE(n, 0u);
}

TEST(Recording, ASilentTrackIsNotCarriedIntoTheNextPart) {
    TemporaryFolder folder;
    Recording recording(settingsIn(folder, 200));
    Meeting meeting(recording);
    meeting.join(kLocalSource, 176, 144);
    meeting.join(kMember, 176, 144);
    int64_t ms = meeting.run(20, 0);
    meeting.leave(kMember);
    // kStaleMs / 66 rounds cover at least kStaleMs − 65 ms, and the ten extra rounds add 660 ms.
    // So the member stays silent for longer than kStaleMs while the own source goes on.
    ms = meeting.run(Recording::kStaleMs / kStepMs + 10, ms);
    // A new id rather than the one that left, so the second part's other track can only be the
    // newcomer's.
    meeting.join(kMember + 1, 176, 144);
    meeting.run(20, ms);
    recording.finish();
    const auto files = recordingFiles(folder.path());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(readRecording(files[0])->size(), 2u);
    EXPECT_EQ(readRecording(files[1])->size(), 2u);  // the own picture and the newcomer
}

TEST(Recording, AFileStopsShortOfItsCapAndTheRecordingEnds) {
    TemporaryFolder folder;
    // 256 << 10 is 262144 bytes.
    constexpr uint64_t kCap = 256 << 10;
    Recording recording({folder.path(), "会议 cap", kCap, 200});
    Meeting meeting(recording);
    meeting.join(kLocalSource, 352, 288, 10);
    int64_t ms = 0;
    // 3000 frames bound the loop; a run that never reaches the cap fails the assert below.
    for (int i = 0; i < 3000 && recording.stopReason() == StopReason::Running; ++i) {
        meeting.send(kLocalSource, ms += kStepMs);
    }
    ASSERT_EQ(recording.stopReason(), StopReason::SizeLimit);
    const uint32_t written = recording.counts().framesWritten;
    meeting.send(kLocalSource, ms += kStepMs);
    EXPECT_EQ(recording.counts().framesWritten, written);
    const auto files = recordingFiles(folder.path());
    ASSERT_EQ(files.size(), 1u);
    // The file stays within the cap yet holds more than half of it, 131072 bytes.
    EXPECT_LE(std::filesystem::file_size(files[0]), kCap);
    EXPECT_GT(std::filesystem::file_size(files[0]), kCap / 2);
    const auto tracks = readRecording(files[0]);
    ASSERT_TRUE(tracks.has_value());
    EXPECT_EQ((*tracks)[0].packets, written);
}

}  // namespace
