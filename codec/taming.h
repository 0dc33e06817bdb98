// Taming: the encoder's estimate of how far the pitch predictor's error could build up over the
// past excitation, which limits the pitch gain when the decoder's filter risks instability.
#pragma once

#include <array>

#include "codec/pitch.h"

namespace jov::codec {

class ExcitationErrorMemory {
  public:
    ExcitationErrorMemory() { reset(); }
    void reset() { error_.fill(1.0); }

    // True when the error over the span that `delay` reaches exceeds the threshold.
    bool needsTaming(PitchDelay delay) const;
    // Advances the memory by one subframe with the quantized pitch gain.
    void update(int integerDelay, double pitchGain);

  private:
    std::array<double, 4> error_;  // one value per 40-sample zone, error_[0] the most recent
};

}  // namespace jov::codec
