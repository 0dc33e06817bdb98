// The pitch (adaptive-codebook) stage: open-loop estimate, closed-loop search at one-third
// resolution, the interpolated adaptive vector, and the coding of delays into P1 and P2.
#pragma once

#include "codec/codec_types.h"
#include "codec/kernels.h"

namespace jov::codec {

// A delay of integer + fraction / 3 samples, fraction in {-1, 0, 1}; 47 2/3 is {48, -1}.
struct PitchDelay {
    int integer = 0;
    int fraction = 0;
    bool operator==(const PitchDelay&) const = default;
};

struct DelayRange {
    int min = 0;
    int max = 0;
};

// The open-loop delay of a frame from the weighted speech w[0..79] (w[-143..-1] must be valid).
int openLoopPitch(const double* weighted, const Kernels& k = kernels());

DelayRange firstSubframeRange(int openLoopDelay);
DelayRange secondSubframeRange(int firstIntegerDelay);

int encodeFirstDelay(PitchDelay delay);
PitchDelay decodeFirstDelay(int index);
int encodeSecondDelay(PitchDelay delay, DelayRange range);
PitchDelay decodeSecondDelay(int index, int firstIntegerDelay);

// Writes the adaptive vector for `delay` into excitation[0..39], in place and in increasing
// order, so that delays shorter than the subframe repeat the new vector itself.
// excitation[-154..-1] is the past excitation.
void adaptiveVector(double* excitation, PitchDelay delay, const Kernels& k = kernels());

// The closed-loop search of one subframe: the best integer delay in `range` against the
// backward-filtered target `correlation` (40 values), then the fractions -1/3 and +1/3 (not in
// the first subframe above 84). Leaves the chosen adaptive vector in excitation[0..39], whose
// current-subframe part must hold the LP residual on entry.
PitchDelay closedLoopPitch(const double* correlation, double* excitation, DelayRange range,
                           bool firstSubframe, const Kernels& k = kernels());

}  // namespace jov::codec
