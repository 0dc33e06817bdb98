// Progress arithmetic of one file's transfer: the speed over the last few seconds, the time
// left at that speed, and their texts for a progress row.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>

namespace jov::filexfer {

class RateMeter {
  public:
    explicit RateMeter(std::chrono::milliseconds window = std::chrono::seconds(3))
        : window_(window) {}

    // `bytesDone` so far at time `at` (any steady clock's milliseconds, never going back).
    void record(std::chrono::milliseconds at, uint64_t bytesDone);
    // Bytes per second over the window; 0 until two samples span some time.
    double bytesPerSecond() const;

  private:
    std::chrono::milliseconds window_;
    std::deque<std::pair<std::chrono::milliseconds, uint64_t>> samples_;
};

// Whole seconds left for the bytes still to come, rounded up; nothing at no speed.
std::optional<uint64_t> secondsLeft(uint64_t done, uint64_t total, double bytesPerSecond);

// "512 B", "1.5 KB", "12.3 MB", "2.00 GB" (units of 1024).
std::string formatBytes(uint64_t bytes);
// formatBytes of the speed followed by "/s".
std::string formatSpeed(double bytesPerSecond);
// "0:07", "12:34", "1:02:03"; "--:--" when unknown.
std::string formatDuration(std::optional<uint64_t> seconds);

}  // namespace jov::filexfer
