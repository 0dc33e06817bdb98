// Refilling a session's ring.
#include "audio/session_player.h"

namespace jov::wvaudio {

void SessionPlayer::onNotification(int reached) {
    // Reaching segment 0 means the last segment finished; reaching any other k means segment k − 1
    // did.
    const int segment = segmentJustPlayed(reached);
    if (auto block = queue_.takeOldest()) {
        ring_.writeSegment(segment, *block);
        last_ = std::move(*block);
    } else if (last_) {
        ring_.writeSegment(segment, *last_);
        // Integer halving: 5 becomes 2, 1, then 0, and -5 becomes -2, -1, 0, so repeated underruns
        // reach exact silence.
        for (int16_t& s : *last_) s = static_cast<int16_t>(s / 2);  // toward zero
    } else {
        ring_.stop();
    }
}

void SessionPlayer::run(const std::atomic<bool>& stop) {
    for (;;) {
        const auto reached = ring_.waitForNotification(kPlayWait);
        if (stop) return;
        if (reached) {
            onNotification(*reached);
        } else {
            onTimeout();
        }
    }
}

}  // namespace jov::wvaudio
