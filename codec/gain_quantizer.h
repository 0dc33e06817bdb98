// The gains of each subframe: moving-average prediction of the code gain from past energies,
// the encoder's two-stage conjugate-structure quantizer (3 + 4 bits) and the decoder's tables
// and concealment.
#pragma once

#include <array>

#include "codec/codec_types.h"

namespace jov::codec {

// The predictor's memory: the last four quantized correction factors in dB.
class GainPredictor {
  public:
    GainPredictor() { reset(); }
    void reset();

    // The predicted code gain g'c for the (sharpened) code vector of one subframe.
    double predictedCodeGain(const double* code) const;
    // Records the quantized correction factor of a received subframe.
    void update(double correction);
    // Records a lost subframe: the mean of the memory minus 4 dB, not below -14 dB.
    void updateErased();

    const std::array<double, 4>& memory() const { return past_; }

  private:
    std::array<double, 4> past_;  // past_[0] the most recent
};

// The error terms of the gain search: E = c0 gp^2 + c1 gp + c2 gc^2 + c3 gc + c4 gp gc.
struct GainCorrelations {
    double c0 = 0, c1 = 0, c2 = 0, c3 = 0, c4 = 0;
};

struct QuantizedGains {
    int index = 0;  // GA in bits 6..4, GB in bits 3..0
    double pitch = 0;
    double code = 0;
    double correction = 0;  // the quantized factor between predicted and actual code gain
};

QuantizedGains quantizeGains(const GainCorrelations& c, double predictedGain, bool taming);
QuantizedGains decodeGains(int index, double predictedGain);

}  // namespace jov::codec
