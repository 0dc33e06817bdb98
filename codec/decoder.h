// The speech decoder: one 10-byte frame (or a lost one) in, 80 samples out, with concealment
// of lost frames and the post-filter. All state lives in the object.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "codec/codec_types.h"
#include "codec/filters.h"
#include "codec/frame_format.h"
#include "codec/gain_quantizer.h"
#include "codec/lsp_quantizer.h"
#include "codec/post_filter.h"

namespace jov::codec {

class Decoder {
  public:
    // The state of a freshly loaded codec.
    // `k`: the version of the hot loops to run (tests compare them).
    explicit Decoder(const Kernels& k = kernels());
    // Re-initialisation: resets everything except the previous LSP vector, the gain predictor's
    // memory, the noise generator's seed and the post-filter's tilt memory and gain.
    void reset();

    void decode(std::span<const uint8_t, kCodedFrameBytes> frame, bool erased,
                std::span<int16_t, kFrameSize> samples);
    // Decodes parameters (with the parity bit as received) into the values before rounding.
    void decodeParameters(const FrameParameters& parameters, bool erased);

    // The 80 values of the last frame before rounding to samples.
    const std::array<double, kFrameSize>& output() const { return output_; }

    // The state that survives reset(), for tests.
    const LspVector& previousLsp() const { return previousLsp_; }
    const GainPredictor& gainPredictor() const { return gainPredictor_; }
    int16_t noiseSeed() const { return seed_; }

  private:
    // Excitation magnitudes beyond any real signal: a stream of maximal pitch gains would
    // otherwise grow the excitation without bound until it overflowed.
    static constexpr double kExcitationLimit = 1e8;

    void decodeSubframe(int subframe, const FrameParameters& parameters, bool erased,
                        bool parityFailed, const LpCoefficients& a);
    int nextRandom();

    const Kernels& k_;
    HighPassFilter postProcessing_;
    std::array<double, kExcitationHistory + kFrameSize> excitation_;
    std::array<double, kLpOrder + kFrameSize> speech_;  // 10 past values, then the frame
    LspVector previousLsp_;
    LsfPredictor lsfPredictor_;
    LsfVector previousLsf_;
    int previousMode_ = 0;
    GainPredictor gainPredictor_;
    int previousDelay_ = 60;
    int firstIntegerDelay_ = 60;
    int subframeDelays_[2] = {60, 60};
    double sharpening_ = 0.2;
    double previousPitchGain_ = 0;
    double previousCodeGain_ = 0;
    int16_t seed_ = 21845;
    PostFilter postFilter_;
    std::array<double, kFrameSize> output_;
};

}  // namespace jov::codec
