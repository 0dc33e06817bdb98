// Speed, time left and their texts.
#include "progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace jov::filexfer {

// Drops the front while the next sample is at least a window older than `at`. With a 2000 ms
// window and one sample a second, recording 3000 ms removes 0 ms and keeps 1000 to 3000.
void RateMeter::record(std::chrono::milliseconds at, uint64_t bytesDone) {
    samples_.emplace_back(at, bytesDone);
    // Keep one sample at or before the window's start, so the span always covers the window.
    while (samples_.size() > 2 && at - samples_[1].first >= window_) samples_.pop_front();
}

// Averages between the oldest and newest kept samples: 8,000,000 bytes at 8 s and 10,000,000 at 10
// s give 1,000,000 B/s.
double RateMeter::bytesPerSecond() const {
    if (samples_.size() < 2) return 0;
    const auto& [firstAt, firstBytes] = samples_.front();
    const auto& [lastAt, lastBytes] = samples_.back();
    const auto span = (lastAt - firstAt).count();
    // A zero span or a byte count that went down yields 0 rather than a negative speed.
    if (span <= 0 || lastBytes < firstBytes) return 0;
    return static_cast<double>(lastBytes - firstBytes) * 1000.0 / static_cast<double>(span);
}

// A finished transfer counts as 0 even at no speed, and a speed that is not positive (NaN
// included) gives nothing. Otherwise 999 of 1000 bytes at 100 B/s is 0.01 s, rounded up to 1.
std::optional<uint64_t> secondsLeft(uint64_t done, uint64_t total, double bytesPerSecond) {
    if (done >= total) return 0;
    if (!(bytesPerSecond > 0)) return std::nullopt;
    return static_cast<uint64_t>(std::ceil(static_cast<double>(total - done) / bytesPerSecond));
}

std::string formatBytes(uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " B";
    static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1024;
    size_t unit = 0;
    // Stops at TB, so anything larger shows as a big TB figure.
    while (value >= 1024 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    // Fewer decimals as the value grows: 1536 is 1.5 KB, printed "1.50 KB", and 52428800 is 50 MB,
    // printed "50.0 MB".
    std::snprintf(text, sizeof text,
                  value < 10    ? "%.2f %s"
                  : value < 100 ? "%.1f %s"
                                : "%.0f %s",
                  value, kUnits[unit]);
    return text;
}

std::string formatSpeed(double bytesPerSecond) {
    // Negative speeds show as 0 B/s, and fractions of a byte are dropped.
    return formatBytes(static_cast<uint64_t>(std::max(0.0, bytesPerSecond))) + "/s";
}

std::string formatDuration(std::optional<uint64_t> seconds) {
    if (!seconds) return "--:--";
    // 3723 s splits into 1 h, 2 min and 3 s, printed "1:02:03". Without hours, the minutes are
    // left unpadded.
    const uint64_t h = *seconds / 3600, m = *seconds / 60 % 60, s = *seconds % 60;
    char text[40];
    if (h > 0) {
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(h),
                      static_cast<unsigned long long>(m), static_cast<unsigned long long>(s));
    } else {
        std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(m),
                      static_cast<unsigned long long>(s));
    }
    return text;
}

}  // namespace jov::filexfer
