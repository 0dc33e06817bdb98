// LSP quantization with switched moving-average prediction (18 bits): the encoder's search,
// the reconstruction that encoder and decoder share, the concealment of a lost frame and the
// stability step with its two warnings.
#pragma once

#include <array>

#include "codec/codec_types.h"
#include "codec/kernels.h"

namespace jov::codec {

struct LspIndices {
    int mode = 0;        // L0: which predictor
    int first = 0;       // L1: first-stage entry (0..127)
    int secondLow = 0;   // L2: second stage, lower five (0..31)
    int secondHigh = 0;  // L3: second stage, upper five (0..31)

    int firstParameter() const { return (mode << 7) | first; }
    int secondParameter() const { return (secondLow << 5) | secondHigh; }
    static LspIndices fromParameters(int firstParameter, int secondParameter) {
        return {(firstParameter >> 7) & 1, firstParameter & 0x7F, (secondParameter >> 5) & 0x1F,
                secondParameter & 0x1F};
    }
};

// What the stability step had to correct at the two ends of the range.
struct StabilityCorrections {
    bool raisedLowest = false;
    bool loweredHighest = false;
};

// The stability step on a quantized LSF vector, in place.
StabilityCorrections stabilizeLsf(LsfVector& lsf);
// Writes "warning LSP Low \n" / "warning LSP High \n" to the standard output for what was
// corrected.
void reportStability(const StabilityCorrections& corrections);

LsfVector lspToLsf(const LspVector& lsp);
LspVector lsfToLsp(const LsfVector& lsf);

// The predictor memory (the last four codebook vectors) and the operations on it.
class LsfPredictor {
  public:
    LsfPredictor() { reset(); }
    void reset();

    // The indices that quantize `lsf` best against the current memory (the memory is unchanged).
    LspIndices search(const LsfVector& lsf, const Kernels& k = kernels()) const;
    // The quantized, stabilized LSF vector of `indices`; the memory advances by one frame.
    LsfVector reconstruct(const LspIndices& indices, StabilityCorrections& corrections);
    // After a lost frame: advance the memory as if `previousLsf` had come with `previousMode`.
    void conceal(const LsfVector& previousLsf, int previousMode);

  private:
    void push(const LsfVector& codeVector);
    std::array<LsfVector, 4> past_;  // past_[0] is the most recent frame
};

}  // namespace jov::codec
