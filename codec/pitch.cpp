// Pitch analysis and the adaptive codebook.
#include "codec/pitch.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include "codec/codec_tables.h"
#include "codec/dot_product.h"

namespace jov::codec {
namespace {

// Correlations of the open-loop search use every second sample of the frame.
double decimatedCorrelation(const double* w, int delay) {
    return dotProduct(w, w - delay, kFrameSize / 2, 2);
}

double decimatedEnergy(const double* w, int delay) {
    return 0.01 + dotProduct(w - delay, w - delay, kFrameSize / 2, 2);
}

struct SectionBest {
    int delay = 0;
    double correlation = -1e38;
};

SectionBest searchSection(const double* w, int from, int to, int step) {
    SectionBest best;
    for (int t = from; t <= to; t += step) {
        const double r = decimatedCorrelation(w, t);
        if (r > best.correlation) {
            best.correlation = r;
            best.delay = t;
        }
    }
    return best;
}

double normalized(const double* w, const SectionBest& best) {
    return best.correlation / std::sqrt(decimatedEnergy(w, best.delay));
}

double dot40(const double* a, const double* b) {
    return dotProduct(a, b, kSubframeSize);
}

}  // namespace

int openLoopPitch(const double* w) {
    const SectionBest first = searchSection(w, 20, 39, 1);
    const SectionBest second = searchSection(w, 40, 79, 1);
    SectionBest third = searchSection(w, 80, 142, 2);
    const int evenBest = third.delay;
    const double above = decimatedCorrelation(w, evenBest + 1);
    if (above > third.correlation) third = {evenBest + 1, above};
    const double below = decimatedCorrelation(w, evenBest - 1);
    if (below > third.correlation) third = {evenBest - 1, below};

    double m1 = normalized(w, first);
    double m2 = normalized(w, second);
    const double m3 = normalized(w, third);
    const int t1 = first.delay, t2 = second.delay, t3 = third.delay;

    // Favour sub-multiples of the longer delays, which are the usual octave errors.
    if (std::abs(2 * t2 - t3) < 5) m2 += 0.25 * m3;
    if (std::abs(3 * t2 - t3) < 7) m2 += 0.25 * m3;
    if (std::abs(2 * t1 - t2) < 5) m1 += 0.2 * m2;
    if (std::abs(3 * t1 - t2) < 7) m1 += 0.2 * m2;

    double bestValue = m1;
    int bestDelay = t1;
    if (bestValue < m2) {
        bestValue = m2;
        bestDelay = t2;
    }
    if (bestValue < m3) bestDelay = t3;
    return bestDelay;
}

DelayRange firstSubframeRange(int openLoopDelay) {
    DelayRange range{openLoopDelay - 3, 0};
    if (range.min < kPitchMin) range.min = kPitchMin;
    range.max = range.min + 6;
    if (range.max > kPitchMax) {
        range.max = kPitchMax;
        range.min = kPitchMax - 6;
    }
    return range;
}

DelayRange secondSubframeRange(int firstIntegerDelay) {
    DelayRange range{firstIntegerDelay - 5, 0};
    if (range.min < kPitchMin) range.min = kPitchMin;
    range.max = range.min + 9;
    if (range.max > kPitchMax) {
        range.max = kPitchMax;
        range.min = kPitchMax - 9;
    }
    return range;
}

int encodeFirstDelay(PitchDelay delay) {
    if (delay.integer <= 85) return 3 * delay.integer - 58 + delay.fraction;
    return delay.integer + 112;
}

PitchDelay decodeFirstDelay(int index) {
    if (index < 197) {
        const int integer = (index + 2) / 3 + 19;
        return {integer, index - 3 * integer + 58};
    }
    return {index - 112, 0};
}

int encodeSecondDelay(PitchDelay delay, DelayRange range) {
    return 3 * (delay.integer - range.min) + 2 + delay.fraction;
}

PitchDelay decodeSecondDelay(int index, int firstIntegerDelay) {
    const DelayRange range = secondSubframeRange(firstIntegerDelay);
    const int i = (index + 2) / 3 - 1;
    return {range.min + i, index - 2 - 3 * i};
}

void adaptiveVector(double* excitation, PitchDelay delay) {
    int phase = -delay.fraction;
    int base = delay.integer;
    if (phase < 0) {
        phase += 3;
        base += 1;
    }
    // Two 10-tap halves of the interpolation filter, one reaching into the past of the delayed
    // sample, one into its future.
    std::array<double, 10> past{}, future{};
    for (int i = 0; i < 10; ++i) {
        past[i] = tables::kInter3l[phase + 3 * i];
        future[i] = tables::kInter3l[3 - phase + 3 * i];
    }
    for (int n = 0; n < kSubframeSize; ++n) {
        const double* x = excitation + n - base;
        double sum = 0;
        for (int i = 0; i < 10; ++i) sum += x[-i] * past[i] + x[1 + i] * future[i];
        excitation[n] = sum;
    }
}

PitchDelay closedLoopPitch(const double* correlation, double* excitation, DelayRange range,
                           bool firstSubframe) {
    PitchDelay best{range.min, 0};
    double bestValue = -1e38;
    for (int t = range.min; t <= range.max; ++t) {
        const double value = dot40(correlation, excitation - t);
        if (value > bestValue) {
            bestValue = value;
            best.integer = t;
        }
    }

    adaptiveVector(excitation, best);
    if (firstSubframe && best.integer > 84) return best;

    std::array<double, kSubframeSize> chosen;
    for (int n = 0; n < kSubframeSize; ++n) chosen[n] = excitation[n];
    bestValue = dot40(correlation, chosen.data());
    for (int fraction : {-1, 1}) {
        const PitchDelay candidate{best.integer, fraction};
        adaptiveVector(excitation, candidate);
        const double value = dot40(correlation, excitation);
        if (value > bestValue) {
            bestValue = value;
            best = candidate;
            for (int n = 0; n < kSubframeSize; ++n) chosen[n] = excitation[n];
        }
    }
    for (int n = 0; n < kSubframeSize; ++n) excitation[n] = chosen[n];
    return best;
}

}  // namespace jov::codec
