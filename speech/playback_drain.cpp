// The rule that brings a playback queue back to its floor.
#include "speech/playback_drain.h"

#include <algorithm>

namespace jov::speech {

size_t PlaybackDrain::atTake(size_t depth) {
    const size_t left = depth > 0 ? depth - 1 : 0;
    if (left == 0) {
        reset();
        return 0;
    }
    fewestLeft_ = takes_ == 0 ? left : std::min(fewestLeft_, left);
    if (++takes_ < kDrainAfterTakes) return 0;
    const size_t surplus = fewestLeft_;
    reset();
    return surplus;
}

void PlaybackDrain::reset() {
    takes_ = 0;
    fewestLeft_ = 0;
}

}  // namespace jov::speech
