// One Matroska file of H.264 video tracks through libavformat, written as the frames come (no
// interleaving buffer: the caller hands frames over in time order) and flushed after every
// frame, so that what a closed cluster holds is on disk. Clusters close at least every second
// and at a size that keeps a file under its cap.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "frame_inspection.h"

struct AVFormatContext;

namespace jov::wvrecord {

// What a track is declared with in the file header: picture size, codec data and title.
struct TrackFormat {
    PictureSize size;
    std::vector<uint8_t> parameterSets;  // Annex-B sequence and picture parameter sets
    std::string name;                    // the track's title, shown by players
};

class MatroskaWriter {
  public:
    // Begins the file at `path` (empty: in memory, for checks) with these tracks, their
    // numbers in the file being their indexes; null when libavformat refuses the header.
    // Clusters stay below `clusterBytes`.
    static std::unique_ptr<MatroskaWriter> open(const std::string& path,
                                                std::span<const TrackFormat> tracks,
                                                uint32_t clusterBytes);
    ~MatroskaWriter();
    MatroskaWriter(const MatroskaWriter&) = delete;
    MatroskaWriter& operator=(const MatroskaWriter&) = delete;

    // One compressed frame (Annex-B) of track `track` at `ms`; false when it could not be
    // written (the file is then of no further use).
    bool write(size_t track, std::span<const uint8_t> frame, int64_t ms, bool key);
    // Bytes handed to the file so far, the open cluster not counted.
    uint64_t bytesWritten() const;
    // Writes the index and closes; false when that failed. Done by the destructor otherwise.
    bool finish();

    // Only open() makes one.
    struct Key {
        explicit Key() = default;
    };
    MatroskaWriter(Key, AVFormatContext* context, bool inMemory)
        : context_(context), inMemory_(inMemory) {}

  private:
    void release();

    AVFormatContext* context_;
    bool inMemory_;
    bool finished_ = true;  // until the header is written there is nothing to finish
};

// Whether libavformat takes this track's codec data: a member's parameter sets are checked so
// before they go into a file with the others' tracks.
bool muxerAcceptsTrack(const TrackFormat& track);

}  // namespace jov::wvrecord
