// What each video pane of the headless client shows, written out for scripts and tests in other
// processes. Per member (the own preview under the own number): <ID>.txt gets a line per picture
// with the frame number and capture time read back from the synthetic camera's pattern and the
// time it was shown, both on the system-wide monotonic millisecond clock; <ID>.png holds the last
// picture, replaced whole (never seen half written) at most twice a second and when it is flushed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "client/link/picture_hand_over.h"
#include "platform/camera/test_pattern.h"

namespace jov::headless {

// "frame N captured MS shown MS", or "frame ? shown MS" for a picture of something else.
std::string paneLine(const std::optional<camera::PatternStamp>& stamp, uint32_t shownMs);

class PaneRecord {
  public:
    // The folder is made when missing; `problem` is set when it cannot be.
    PaneRecord(std::filesystem::path folder, std::string& problem);

    void picture(uint32_t id, const client::link::HandedPicture& picture, uint32_t shownMs);
    // Writes the member's last picture now if it is not written yet.
    void flush(uint32_t id);
    void flushAll();

    static constexpr uint32_t kPictureFileIntervalMs = 500;

  private:
    struct Member {
        std::ofstream lines;
        client::link::HandedPicture last;
        bool lastWritten = true;
        std::optional<uint32_t> writtenMs;
    };
    void writePicture(uint32_t id, Member& member, uint32_t nowMs);

    std::filesystem::path folder_;
    std::map<uint32_t, Member> members_;
};

}  // namespace jov::headless
