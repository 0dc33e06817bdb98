// The 17-bit algebraic fixed codebook: four signed unit pulses on interleaved tracks, found by
// the depth-first tree search, and rebuilt from the 13-bit position and 4-bit sign indices.
#pragma once

#include <array>

#include "codec/codec_types.h"
#include "codec/kernels.h"

namespace jov::codec {

struct FixedCodebookChoice {
    int positionIndex = 0;                         // 13 bits
    int signIndex = 0;                             // 4 bits, bit k set when pulse k is positive
    std::array<double, kSubframeSize> code{};      // the pulses, not yet sharpened
    std::array<double, kSubframeSize> filtered{};  // the pulses through the impulse response
};

// Searches the codebook for target `target` (40 values) through the impulse response
// `impulse` (40 values, already sharpened).
FixedCodebookChoice searchFixedCodebook(const double* target, const double* impulse,
                                        const Kernels& k = kernels());

// The code vector of received indices (40 values, not yet sharpened).
void buildCodeVector(int positionIndex, int signIndex, double* code);

// Pitch sharpening, in place and in increasing order: v[n] += beta v[n - delay] for n >= delay.
inline void sharpen(double* v, int integerDelay, double beta) {
    for (int n = integerDelay; n < kSubframeSize; ++n) v[n] += beta * v[n - integerDelay];
}

}  // namespace jov::codec
