// Pitch analysis and the adaptive codebook.
#include "codec/pitch.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include "codec/codec_tables.h"

namespace jov::codec {
namespace {

constexpr int kDecimated = kFrameSize / 2;

// The open-loop search correlates every second sample of the frame. The weighted speech split
// into its even and odd samples makes each correlation a contiguous dot product.
class DecimatedSpeech {
  public:
    // w[-143..79] must be valid.
    explicit DecimatedSpeech(const double* w) {
        even_[0] = 0;  // w[-144] lies before the history and no delay reaches it
        for (int j = 1 - kHistory; j < kDecimated; ++j) even_[kHistory + j] = w[2 * j];
        for (int j = -kHistory; j < kDecimated; ++j) odd_[kHistory + j] = w[2 * j + 1];
    }
    // w[2m] for m = 0..39.
    const double* frame() const { return even_.data() + kHistory; }
    // w[2m - delay] for m = 0..39, delay 1..143.
    const double* delayed(int delay) const {
        return delay % 2 == 0 ? even_.data() + kHistory - delay / 2
                              : odd_.data() + kHistory - (delay + 1) / 2;
    }

  private:
    static constexpr int kHistory = (kPitchMax + 1) / 2;
    std::array<double, kHistory + kDecimated> even_, odd_;
};

struct SectionBest {
    int delay = 0;
    double correlation = -1e38;
};

class OpenLoopSearch {
  public:
    OpenLoopSearch(const double* w, const Kernels& k) : speech_(w), k_(k) {}

    double correlation(int delay) const {
        return k_.dotProduct(speech_.frame(), speech_.delayed(delay), kDecimated);
    }
    double energy(int delay) const {
        const double* delayed = speech_.delayed(delay);
        return 0.01 + k_.dotProduct(delayed, delayed, kDecimated);
    }
    // The best delay of from, from + step, ... to (step 1 or 2), the first of equals winning.
    SectionBest section(int from, int to, int step) const {
        // Delays two apart are one sample apart in the same half of the speech, so the delays
        // of each parity form one run of the correlations kernel: runs[p][l] is the correlation
        // at from + p + 2l.
        std::array<std::array<double, 32>, 2> runs;
        const int parities = step == 1 ? 2 : 1;
        for (int p = 0; p < parities; ++p) {
            k_.correlations(speech_.frame(), speech_.delayed(from + p), kDecimated,
                            (to - from - p) / 2 + 1, runs[p].data());
        }
        SectionBest best;
        for (int t = from; t <= to; t += step) {
            const int p = (t - from) % 2;
            const double value = runs[p][(t - from - p) / 2];
            if (value > best.correlation) {
                best.correlation = value;
                best.delay = t;
            }
        }
        return best;
    }
    double normalized(const SectionBest& best) const {
        return best.correlation / std::sqrt(energy(best.delay));
    }

  private:
    DecimatedSpeech speech_;
    const Kernels& k_;
};

}  // namespace

int openLoopPitch(const double* w, const Kernels& k) {
    const OpenLoopSearch search(w, k);
    const SectionBest first = search.section(20, 39, 1);
    const SectionBest second = search.section(40, 79, 1);
    SectionBest third = search.section(80, 142, 2);
    const int evenBest = third.delay;
    const double above = search.correlation(evenBest + 1);
    if (above > third.correlation) third = {evenBest + 1, above};
    const double below = search.correlation(evenBest - 1);
    if (below > third.correlation) third = {evenBest - 1, below};

    double m1 = search.normalized(first);
    double m2 = search.normalized(second);
    const double m3 = search.normalized(third);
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

void adaptiveVector(double* excitation, PitchDelay delay, const Kernels& k) {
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
    k.interpolate(excitation, base, past.data(), future.data());
}

PitchDelay closedLoopPitch(const double* correlation, double* excitation, DelayRange range,
                           bool firstSubframe, const Kernels& k) {
    // Ranges span 7 or 10 delays.
    std::array<double, 10> values;
    k.correlations(correlation, excitation - range.min, kSubframeSize, range.max - range.min + 1,
                   values.data());
    PitchDelay best{range.min, 0};
    double bestValue = -1e38;
    for (int t = range.min; t <= range.max; ++t) {
        if (values[t - range.min] > bestValue) {
            bestValue = values[t - range.min];
            best.integer = t;
        }
    }

    adaptiveVector(excitation, best, k);
    if (firstSubframe && best.integer > 84) return best;

    std::array<double, kSubframeSize> chosen;
    for (int n = 0; n < kSubframeSize; ++n) chosen[n] = excitation[n];
    bestValue = k.dotProduct(correlation, chosen.data(), kSubframeSize);
    for (int fraction : {-1, 1}) {
        const PitchDelay candidate{best.integer, fraction};
        adaptiveVector(excitation, candidate, k);
        const double value = k.dotProduct(correlation, excitation, kSubframeSize);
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
