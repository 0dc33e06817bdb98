// Scaling samples by a volume.
#include "platform/audio/sample_gain.h"

#include <algorithm>
#include <limits>

namespace jov::audio {

void applyGain(std::span<int16_t> samples, unsigned percent) {
    // Unity gain returns before the loop, so samples at 100 percent are never read or rewritten.
    if (percent == kUnityGainPercent) return;
    const int32_t gain = static_cast<int32_t>(std::min(percent, kMaxGainPercent));
    for (int16_t& sample : samples) {
        // The product is taken in 32 bits, so it cannot overflow: at most 32768 * 400 =
        // 13,107,200. Division truncates toward zero, so -1001 at 50 gives -500.
        const int32_t scaled = int32_t{sample} * gain / 100;
        // Clamping keeps loud samples at the limits instead of letting them wrap: 20000 at 200
        // gives 40000, which is stored as 32767.
        sample = static_cast<int16_t>(std::clamp<int32_t>(
            scaled, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
    }
}

}  // namespace jov::audio
