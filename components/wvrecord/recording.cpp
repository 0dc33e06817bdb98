// The recording's tracks and parts.
#include "recording.h"

#include <algorithm>

#include "file_names.h"
#include "key_frame_check.h"

namespace jov::wvrecord {
namespace {

// These bounds clamp clusterBytesFor. The default 2 GiB cap gives an eighth of 256 MiB, which is
// lowered to 1 MiB. A 256 KiB cap gives 32 KiB, which is raised to 64 KiB.
constexpr uint64_t kLargestCluster = 1 << 20;
constexpr uint64_t kSmallestCluster = 64 << 10;

// Clusters small enough that a file stops under its cap: a cluster closes once past this
// size, so the open one holds less than twice it.
uint32_t clusterBytesFor(uint64_t maxFileBytes) {
    return static_cast<uint32_t>(std::clamp(maxFileBytes / 8, kSmallestCluster, kLargestCluster));
}

}  // namespace

std::string trackName(SourceId source) {
    // A member is titled by its key in decimal. kLocalSource lies just above every 32-bit key, so
    // no member can get the local title.
    return source == kLocalSource ? "本人" : "成员 " + std::to_string(source);
}

Recording::Recording(RecordingSettings settings)
    : settings_(std::move(settings)), clusterBytes_(clusterBytesFor(settings_.maxFileBytes)) {}

// Destroying a recording still writes what it holds, because it goes through finish.
Recording::~Recording() {
    finish();
}

Recording::Track* Recording::find(SourceId source) {
    for (auto& track : tracks_) {
        if (track.source == source) return &track;
    }
    return nullptr;
}

Recording::Track* Recording::trackFor(const IncomingFrame& frame, const FrameContents& contents,
                                      bool& beginsPart) {
    Track* track = find(frame.source);
    // newSize needs both a known track and a size from the header. A frame without a header size
    // never changes a track's size.
    const bool newSize = track && frame.size && *frame.size != track->format.size;
    // A known track keeps taking frames unless this frame could start a track and also brings a
    // new size. A non-key frame with a new size goes on below and is skipped.
    if (track && !(contents.startsTrack() && newSize)) return track;
    // A new track, or a new picture size: only at a key frame with parameter sets that
    // decodes to a picture of the header's size and whose codec data the muxer takes (a
    // member's could be anything).
    if (!contents.startsTrack() || !frame.size) return track && !newSize ? track : nullptr;
    TrackFormat format{*frame.size, contents.parameterSets, trackName(frame.source)};
    // The kMaxTracks limit applies only to new sources. A size change of a known track must still
    // decode and be taken by the muxer, but it is not counted against the limit.
    if ((!track && tracks_.size() >= kMaxTracks) || !keyFrameDecodes(frame.data, format.size) ||
        !muxerAcceptsTrack(format)) {
        return nullptr;
    }
    if (!track) {
        // A new track counts as fresh from this frame and belongs to no running part yet.
        tracks_.push_back(Track{frame.source, {}, {}, 0, false, frame.ms, std::nullopt});
        track = &tracks_.back();
    }
    // Frames held under the old format cannot go into a part with the new size, so they are let
    // go.
    track->format = std::move(format);
    track->held.clear();
    track->heldBytes = 0;
    // Before the first part, the new track simply joins the gathering. Once a part runs, its file
    // lacks this track or its new size, so add ends that part and begins the next one.
    beginsPart = writer_ != nullptr;
    return track;
}

void Recording::add(IncomingFrame frame) {
    // After stop or finish, every frame is ignored and none is counted as skipped.
    if (stopReason_ != StopReason::Running || finished_) return;
    const auto contents = inspectFrame(frame.data);
    bool beginsPart = false;
    Track* track = contents ? trackFor(frame, *contents, beginsPart) : nullptr;
    if (!track) {
        ++counts_.framesSkipped;
        return;
    }
    // Frames after a gap may refer to the dropped ones, so the track waits for a key frame and
    // lets go of what it held. When trackFor has just reset the track for this very frame, the
    // track is left as it is.
    if (frame.afterGap && !beginsPart) {
        track->waitingForKey = true;
        track->held.clear();
        track->heldBytes = 0;
    }
    const bool key = contents->idr;
    if (track->waitingForKey && !key) {
        ++counts_.framesSkipped;
        return;
    }
    track->waitingForKey = false;
    // lastMs moves only for frames that are taken, so staleness in beginPart counts from the last
    // frame kept.
    track->lastMs = frame.ms;
    // A track that was silent when the running part began is not in it: a new part again.
    if (writer_ && !track->fileTrack) {
        if (!key) {
            track->waitingForKey = true;
            ++counts_.framesSkipped;
            return;
        }
        beginsPart = true;
    }
    // While a part runs, held only has to reach back to the last key frame, since that is what the
    // next part replays.
    if (writer_ && key) {
        track->held.clear();
        track->heldBytes = 0;
    }
    hold(*track, Held{std::move(frame.data), frame.ms, key});

    if (!writer_) {
        // Gathering time counts from the first frame held, not from opening. With gatherMs 6000
        // and a first frame at 1200 ms, the part begins at the first frame at or after 7200 ms.
        if (!firstTrackMs_) firstTrackMs_ = frame.ms;
        if (frame.ms - *firstTrackMs_ >= settings_.gatherMs || gatheredBytes_ > kMaxGatheredBytes) {
            beginPart(frame.ms);
        }
    } else if (beginsPart) {
        // The new part replays this track's held frames, the current one among them, so the frame
        // is not written again here.
        endPart();
        beginPart(frame.ms);
    } else {
        // hold has just put this frame last in held, so held.back() is the live frame.
        write(*track, track->held.back());
    }
}

void Recording::hold(Track& track, Held frame) {
    const size_t bytes = frame.data.size();
    // Past the per-track cap, everything the track holds is dropped. gatheredBytes_ is lowered by
    // the same amount, clamped at zero, because frames held while a part ran were never added to
    // it.
    if (track.heldBytes + bytes > kMaxHeldBytesPerTrack) {
        // Too long since its key frame to keep: a later part begins it at its next one.
        gatheredBytes_ -= std::min(gatheredBytes_, track.heldBytes);
        track.held.clear();
        track.heldBytes = 0;
        // A non-key frame cannot begin a new run of held frames, so it is dropped as well; a key
        // frame becomes the new start.
        if (!frame.key) return;
    }
    track.heldBytes += bytes;
    if (!writer_) gatheredBytes_ += bytes;
    track.held.push_back(std::move(frame));
}

void Recording::beginPart(int64_t nowMs) {
    if (stopReason_ != StopReason::Running) return;
    std::vector<TrackFormat> formats;
    struct Replay {
        Track* track;
        const Held* frame;
    };
    std::vector<Replay> replay;
    for (auto& track : tracks_) {
        track.fileTrack.reset();
        // Only tracks heard from within kStaleMs of nowMs get a file number, assigned in tracks_
        // order. A fresh track that holds nothing must wait for a key frame.
        if (nowMs - track.lastMs > kStaleMs) continue;
        track.fileTrack = formats.size();
        formats.push_back(track.format);
        track.waitingForKey = track.held.empty();
        for (const auto& held : track.held) replay.push_back({&track, &held});
    }
    gatheredBytes_ = 0;
    // With no fresh track, no file is made and part_ stays as it was. The next frame that arrives
    // while no part runs tries again.
    if (formats.empty()) return;

    ++part_;
    std::string path;
    // An empty folder leaves the path empty, which asks MatroskaWriter for a file in memory.
    if (!settings_.folder.empty()) {
        const auto file = createPartFile(settings_.folder, settings_.stem, part_);
        if (!file) return stop(StopReason::WriteFailed);
        path = file->string();
    }
    writer_ = MatroskaWriter::open(path, formats, clusterBytes_);
    if (!writer_) return stop(StopReason::WriteFailed);
    ++counts_.files;

    // Held frames from all tracks are interleaved by time. The stable sort keeps each track's own
    // order when times tie.
    std::stable_sort(replay.begin(), replay.end(),
                     [](const Replay& a, const Replay& b) { return a.frame->ms < b.frame->ms; });
    // File times start at zero at the earliest replayed frame: frames held at 4000 and 4040 ms are
    // written at 0 and 40.
    partOriginMs_ = replay.empty() ? nowMs : replay.front().frame->ms;
    for (const auto& [track, frame] : replay) {
        // stop clears tracks_, which the replay entries point into, so the loop must end as soon
        // as the recording stops.
        if (stopReason_ != StopReason::Running) return;
        write(*track, *frame);
    }
}

void Recording::write(Track& track, const Held& frame) {
    if (!writer_->write(*track.fileTrack, frame.data, frame.ms - partOriginMs_, frame.key)) {
        return stop(StopReason::WriteFailed);
    }
    ++counts_.framesWritten;
    // The part stops while two clusters still fit under the cap, since the open cluster can hold
    // up to twice clusterBytes_. A 256 KiB cap with 64 KiB clusters stops once 128 KiB are
    // written.
    if (writer_->bytesWritten() + 2 * uint64_t{clusterBytes_} >= settings_.maxFileBytes) {
        stop(StopReason::SizeLimit);
    }
}

void Recording::endPart() {
    if (!writer_) return;
    // The writer is released even if finishing fails. The failure becomes the stop reason only
    // when none was set before.
    const bool finished = writer_->finish();
    writer_.reset();
    if (!finished && stopReason_ == StopReason::Running) stopReason_ = StopReason::WriteFailed;
}

void Recording::stop(StopReason reason) {
    // The first reason wins; a later stop only ends the part and clears the tracks.
    if (stopReason_ == StopReason::Running) stopReason_ = reason;
    endPart();
    tracks_.clear();
}

void Recording::finish() {
    // A recording shorter than the gathering time still gets its file.
    if (finished_) return;
    finished_ = true;
    if (stopReason_ == StopReason::Running && !writer_ && !tracks_.empty()) {
        int64_t lastMs = 0;
        for (const auto& track : tracks_) lastMs = std::max(lastMs, track.lastMs);
        // Beginning the part at the newest lastMs keeps every track that was fresh at the end.
        beginPart(lastMs);
    }
    endPart();
    tracks_.clear();
}

}  // namespace jov::wvrecord
