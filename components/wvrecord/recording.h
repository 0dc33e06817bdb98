// One recording on the writer thread: the members' tracks, when a file (part) begins and ends,
// and what goes into it. Frames arrive in time order, each already stamped; nothing here
// touches a thread or a clock.
//
// A track is taken in at its first key frame that carries parameter sets (and that the muxer
// accepts). The first part is begun once the first track has been held `gatherMs` (or the held
// frames grow too large); a new track, or a track whose picture changes size, ends the part and
// begins the next one. Each track keeps its frames since its last key frame, so that a new
// part begins every track with a decodable picture. A track without a frame for a while is not
// carried into the next part.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "frame_inspection.h"
#include "matroska_writer.h"

namespace jov::wvrecord {

// A member's key, or kLocalSource for the own picture.
using SourceId = uint64_t;
constexpr SourceId kLocalSource = SourceId{1} << 32;

// The title of a source's track: "本人" for the own picture, "成员 <key>" for a member.
std::string trackName(SourceId source);

struct IncomingFrame {
    SourceId source = kLocalSource;
    std::optional<PictureSize> size;  // from the format header; none when it had none
    std::vector<uint8_t> data;
    int64_t ms = 0;         // since the recording began
    bool afterGap = false;  // frames of this source were dropped just before it
};

struct RecordingSettings {
    std::filesystem::path folder;  // empty: the files are made in memory (checks, fuzzing)
    std::string stem;              // the files' name without part, copy and extension
    uint64_t maxFileBytes = uint64_t{2} << 30;
    int64_t gatherMs = 6000;
};

enum class StopReason { Running = 0, SizeLimit = 1, WriteFailed = 2 };

struct RecordingCounts {
    uint32_t files = 0;
    uint32_t framesWritten = 0;
    uint32_t framesSkipped = 0;
};

class Recording {
  public:
    // Tracks beyond this many are not taken in.
    static constexpr size_t kMaxTracks = 17;
    // A track's held frames beyond this are let go; it then waits for its next key frame.
    static constexpr size_t kMaxHeldBytesPerTrack = 8 << 20;
    // All held frames before the first part beyond this begin the part at once.
    static constexpr size_t kMaxGatheredBytes = 32 << 20;
    // A track silent this long is not carried into the next part.
    static constexpr int64_t kStaleMs = 10000;

    explicit Recording(RecordingSettings settings);
    ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    void add(IncomingFrame frame);
    // Writes what is held and finishes the file; frames after it are not taken.
    void finish();

    StopReason stopReason() const { return stopReason_; }
    const RecordingCounts& counts() const { return counts_; }

  private:
    struct Held {
        std::vector<uint8_t> data;
        int64_t ms;
        bool key;
    };
    struct Track {
        SourceId source;
        TrackFormat format;
        std::vector<Held> held;  // since its first key frame, or its last once a part runs
        size_t heldBytes = 0;
        bool waitingForKey = false;
        int64_t lastMs = 0;
        std::optional<size_t> fileTrack;  // its number in the running part
    };

    Track* find(SourceId source);
    // The track for a frame that may begin or change one; null when the frame is skipped.
    // Sets `beginsPart` when the running part cannot take it.
    Track* trackFor(const IncomingFrame& frame, const FrameContents& contents, bool& beginsPart);
    void hold(Track& track, Held frame);
    void beginPart(int64_t nowMs);
    void endPart();
    void write(Track& track, const Held& frame);
    void stop(StopReason reason);

    RecordingSettings settings_;
    uint32_t clusterBytes_;
    std::vector<Track> tracks_;
    std::optional<int64_t> firstTrackMs_;
    size_t gatheredBytes_ = 0;
    std::unique_ptr<MatroskaWriter> writer_;
    int64_t partOriginMs_ = 0;
    int part_ = 0;
    StopReason stopReason_ = StopReason::Running;
    bool finished_ = false;
    RecordingCounts counts_;
};

}  // namespace jov::wvrecord
