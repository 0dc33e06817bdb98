// The decoder's post-filter, one subframe at a time: formant (short-term) and harmonic
// (long-term, integer delays) emphasis, tilt compensation and adaptive gain control.
#pragma once

#include <array>

#include "codec/codec_types.h"
#include "codec/kernels.h"

namespace jov::codec {

class PostFilter {
  public:
    explicit PostFilter(const Kernels& k = kernels());
    // What a re-initialisation resets: the residual history and the synthesis memory. The tilt
    // filter's memory and the gain only take their values when the codec is loaded.
    void reset();

    // Filters one subframe of synthesized speech: `speech[0..39]` with its 10 previous values
    // at speech[-10..-1]; `a` is the subframe's LP filter, `integerDelay` its pitch delay.
    void process(const LpCoefficients& a, int integerDelay, const double* speech, double* out);

  private:
    static constexpr int kHistory = kPitchMax;
    std::array<double, kHistory + kSubframeSize> residual_;   // residual_[kHistory] is sample 0
    std::array<double, kLpOrder + kSubframeSize> synthesis_;  // 10 past outputs, then the subframe
    double tiltMemory_ = 0;
    double gain_ = 1.0;
    const Kernels& k_;
};

}  // namespace jov::codec
