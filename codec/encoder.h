// The speech encoder: 80 samples in, one 10-byte frame out. All state lives in the object, so
// any number of encoders can run side by side.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "codec/codec_types.h"
#include "codec/filters.h"
#include "codec/frame_format.h"
#include "codec/gain_quantizer.h"
#include "codec/lsp_quantizer.h"
#include "codec/taming.h"

namespace jov::codec {

class Encoder {
  public:
    // The state of a freshly loaded codec.
    // `k`: the version of the hot loops to run (tests compare them).
    explicit Encoder(const Kernels& k = kernels());
    // Re-initialisation: resets everything except the previous LSP vector and the gain
    // predictor's memory, which take their values only at construction.
    void reset();

    void encode(std::span<const int16_t, kFrameSize> samples,
                std::span<uint8_t, kCodedFrameBytes> frame);
    FrameParameters encodeParameters(std::span<const int16_t, kFrameSize> samples);

    // The state that survives reset(), for tests.
    const LspVector& previousLsp() const { return previousLsp_; }
    const GainPredictor& gainPredictor() const { return gainPredictor_; }

  private:
    static constexpr int kSpeechHistory = 240;
    static constexpr int kNewSpeech = kSpeechHistory - kFrameSize;  // where each frame is written
    static constexpr int kCurrentFrame = kNewSpeech - 40;           // 40 samples of look-ahead
    static constexpr int kWeightedHistory = kPitchMax;

    void encodeSubframe(int subframe, const LpCoefficients& a, FrameParameters& parameters);

    const Kernels& k_;
    HighPassFilter preProcessing_;
    std::array<double, kSpeechHistory> speech_;
    std::array<double, kWeightedHistory + kFrameSize> weighted_;
    std::array<double, kExcitationHistory + kFrameSize> excitation_;
    std::array<double, kFrameSize> residual_;
    std::array<double, kLpOrder> targetMemory_;  // weighted error of the previous subframe's end
    LspVector previousLsp_;           // unquantized; kept when the analysis finds no ten roots
    LspVector previousQuantizedLsp_;  // for interpolation
    LsfPredictor lsfPredictor_;
    GainPredictor gainPredictor_;
    ExcitationErrorMemory taming_;
    double sharpening_ = 0.2;
    DelayRange nextRange_;  // the closed-loop range of the subframe being coded
};

}  // namespace jov::codec
