// The play side of one session: on each notification of its ring, the segment that has just
// been played is refilled with the next decoded block; on an underrun the last block is repeated
// at half its level each time, down to silence; with nothing ever played the ring is stopped
// until the next 45 ms time-out starts it again. The thread is a thin loop around these steps.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "audio/playback_ring.h"
#include "speech/playback_queue.h"

namespace jov::wvaudio {

constexpr std::chrono::milliseconds kPlayWait{45};

// The segment whose playing ended when the play position reached the start of segment k.
constexpr int segmentJustPlayed(int reached) {
    return (reached + kRingSegments - 1) % kRingSegments;
}

class SessionPlayer {
  public:
    SessionPlayer(PlaybackRing& ring, speech::PlaybackQueue& queue) : ring_(ring), queue_(queue) {}

    // The steps (the play thread; public for tests).
    void onNotification(int reached);
    void onTimeout() { ring_.play(); }

    // Until `stop` is seen after a wait.
    void run(const std::atomic<bool>& stop);

    const std::optional<std::vector<int16_t>>& lastBlock() const { return last_; }

  private:
    PlaybackRing& ring_;
    speech::PlaybackQueue& queue_;
    std::optional<std::vector<int16_t>> last_;
};

}  // namespace jov::wvaudio
