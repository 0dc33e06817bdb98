// Reading a recording back the way a player does: libavformat opens the file, libavcodec
// decodes every track, and the pattern's reader tells which frame each picture shows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace jov::wvrecord::testing {

struct RecordedTrack {
    int32_t width = 0;
    int32_t height = 0;
    std::string title;
    size_t packets = 0;
    bool firstPacketKey = false;
    std::vector<int64_t> timesMs;  // of the packets, in file order
    // The pattern number of every decoded picture; 0 for one that shows no pattern.
    std::vector<uint32_t> numbers;
};

// Nothing when libavformat cannot open the file or find its tracks.
std::optional<std::vector<RecordedTrack>> readRecording(const std::filesystem::path& file);

// The .mkv files in `folder`, in the order of their parts.
std::vector<std::filesystem::path> recordingFiles(const std::filesystem::path& folder);

// A fresh empty folder under the system's temporary folder, removed by the destructor.
class TemporaryFolder {
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace jov::wvrecord::testing
