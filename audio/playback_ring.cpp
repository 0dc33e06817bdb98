// The looping ring and its notifications.
#include "audio/playback_ring.h"

#include <algorithm>

namespace jov::wvaudio {

void PlaybackRing::play() {
    std::lock_guard lock(mutex_);
    playing_ = true;
}

void PlaybackRing::stop() {
    std::lock_guard lock(mutex_);
    playing_ = false;
}

bool PlaybackRing::playing() const {
    std::lock_guard lock(mutex_);
    return playing_;
}

int PlaybackRing::position() const {
    std::lock_guard lock(mutex_);
    return position_;
}

void PlaybackRing::writeSegment(int segment, std::span<const int16_t> samples) {
    // An index outside 0..2 is ignored before locking.
    if (segment < 0 || segment >= kRingSegments) return;
    std::lock_guard lock(mutex_);
    auto& target = segments_[static_cast<size_t>(segment)];
    // At most 320 samples are copied.
    std::copy_n(samples.begin(), std::min(samples.size(), target.size()), target.begin());
}

std::optional<int> PlaybackRing::waitForNotification(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The predicate covers spurious wakes and notifications that were already pending before the
    // wait began.
    wake_.wait_for(lock, timeout, [this] { return interrupted_ || pending_ != 0; });
    // Interruption wins even when notifications are pending.
    if (interrupted_ || pending_ == 0) return std::nullopt;
    // Lowest bit first: with pending 0b110 the result is 1, leaving 0b100.
    for (int k = 0; k < kRingSegments; ++k) {
        if (pending_ & (1u << k)) {
            pending_ &= ~(1u << k);
            return k;
        }
    }
    return std::nullopt;
}

void PlaybackRing::interrupt() {
    {
        // The flag is set under the mutex so that a waiter between its predicate check and its
        // sleep cannot miss it. The notify comes after unlocking.
        std::lock_guard lock(mutex_);
        interrupted_ = true;
    }
    wake_.notify_all();
}

}  // namespace jov::wvaudio
