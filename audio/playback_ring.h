// A session's playback ring: 1920 bytes of 8 kHz 16-bit mono, three 640-byte segments that
// loop, with a notification when the play position reaches each segment's start. It stands in
// for a sound card's looping buffer: the output mixer plays it one segment per output buffer of
// the one output stream, and the session's play thread waits for the notifications and refills
// the segment that has just been played. No thread of its own.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

#include "platform/audio/audio_device.h"

namespace jov::wvaudio {

constexpr int kRingSegments = 3;
constexpr size_t kSegmentSamples = audio::kBufferSamples;  // 320 samples, 640 bytes, 40 ms
constexpr size_t kRingBytes = kRingSegments * kSegmentSamples * 2;

class PlaybackRing {
  public:
    // Starts playing, looping, from the current position (nothing when it plays already).
    void play();
    void stop();
    bool playing() const;

    // Writes a block into segment k (0, 1, 2) from its start; a longer block is cut at the
    // segment's end, a shorter one leaves the rest as it was.
    void writeSegment(int segment, std::span<const int16_t> samples);

    // The output mixer's step, one per output buffer: while playing, adds the segment under the
    // play position into `out` (with `mix`), moves on to the next segment and notifies that its
    // start was reached. Nothing while stopped.
    template <typename Mix>
    void playNext(std::span<int16_t> out, Mix&& mix) {
        {
            std::lock_guard lock(mutex_);
            if (!playing_) return;
            mix(out, std::span<const int16_t>(segments_[static_cast<size_t>(position_)]));
            position_ = (position_ + 1) % kRingSegments;
            pending_ |= 1u << position_;
        }
        wake_.notify_all();
    }

    // Waits up to `timeout` for a notification. Returns the lowest segment whose start was
    // reached (its notification is then consumed, the others stay pending), or nothing on a
    // time-out or when interrupted.
    std::optional<int> waitForNotification(std::chrono::milliseconds timeout);
    // Ends the current and every later wait at once (the session is stopping).
    void interrupt();

    int position() const;  // the segment under the play position

  private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::array<std::array<int16_t, kSegmentSamples>, kRingSegments> segments_{};
    bool playing_ = false;
    int position_ = 0;
    unsigned pending_ = 0;  // bit k: the start of segment k was reached
    bool interrupted_ = false;
};

}  // namespace jov::wvaudio
