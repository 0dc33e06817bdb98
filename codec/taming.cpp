// The excitation-error memory of the taming procedure.
#include "codec/taming.h"

#include <algorithm>

#include "codec/codec_tables.h"

namespace jov::codec {

// A delay with fraction +1/3 is rounded up. The zones from (t1 - 50) / 40 to (t1 + 8) / 40 cover
// the interpolation reach: {100, 1} gives t1 = 101 and zones 1 and 2.
bool ExcitationErrorMemory::needsTaming(PitchDelay delay) const {
    const int t1 = delay.fraction > 0 ? delay.integer + 1 : delay.integer;
    const int low = std::max(0, t1 - 50) / kSubframeSize;
    const int high = (t1 + 8) / kSubframeSize;
    double largest = -1;
    for (int zone = low; zone <= high; ++zone) largest = std::max(largest, error_[zone]);
    return largest > tables::kThreshErr;
}

void ExcitationErrorMemory::update(int integerDelay, double pitchGain) {
    double newest;
    // A delay shorter than the subframe repeats the new excitation within it, so the error
    // compounds twice. Otherwise the worst zone the delay spans counts: delay 60 spans zones 0 and
    // 1.
    if (integerDelay < kSubframeSize) {
        const double a = 1 + pitchGain * error_[0];
        const double b = 1 + pitchGain * a;
        newest = std::max(a, b);
    } else {
        const int low = (integerDelay - kSubframeSize) / kSubframeSize;
        const int high = (integerDelay - 1) / kSubframeSize;
        newest = -1;
        for (int zone = low; zone <= high; ++zone)
            newest = std::max(newest, 1 + pitchGain * error_[zone]);
    }
    for (int k = 3; k > 0; --k) error_[k] = error_[k - 1];
    error_[0] = newest;
}

}  // namespace jov::codec
